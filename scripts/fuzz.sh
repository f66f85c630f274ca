#!/usr/bin/env bash
# Runs one libFuzzer target for a while: scripts/fuzz.sh TARGET SECONDS
# (TARGET: fuzz_dbf, fuzz_paradox, fuzz_open_report, fuzz_check, fuzz_container,
# fuzz_paradox_companions or fuzz_xbase_index). Needs the dev build's seeds; builds the fuzz
# preset. New inputs collect in build/fuzz/corpus/TARGET; a crash is written to
# build/fuzz/crashes/ — keep it as a named file in fuzz/regressions/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?target}
seconds=${2:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "$target" >/dev/null
corpus=build/fuzz/corpus/$target
mkdir -p "$corpus" build/fuzz/crashes
# The seeds are written by the dev preset's build (tests/support); without them the run starts
# from the kept regression inputs alone.
seeds=build/dev/fuzz-seeds/$target
# The check starts from the sample tables kept beside the project.
if [[ $target == fuzz_check ]]; then
  seeds=../shared/corpus
  find "$seeds" -type f \( -iname '*.dbf' -o -iname '*.db' \) -size -70k \
    -exec cp -n {} "$corpus"/ \; 2>/dev/null || true
elif [[ -d $seeds ]]; then
  cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
else
  echo "fuzz.sh: no seeds in $seeds (build the dev preset first)" >&2
fi
# Headers live in the first 64 KiB; nothing the readers do needs more than a few MiB.
log=build/fuzz/$target.log
status=0
build/fuzz/fuzz/"$target" "$corpus" fuzz/regressions/"$target" \
  -max_total_time="$seconds" -max_len=70000 -timeout=5 -rss_limit_mb=1024 -malloc_limit_mb=16 \
  -artifact_prefix=build/fuzz/crashes/"$target"- -print_final_stats=1 >"$log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|peak_rss_mb)|ERROR|SUMMARY|Test unit written' "$log" || true
exit "$status"
