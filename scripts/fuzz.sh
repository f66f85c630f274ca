#!/usr/bin/env bash
# Runs one libFuzzer target for a while: scripts/fuzz.sh TARGET SECONDS
# (TARGET: one of the names in fuzz/CMakeLists.txt's TABULIX_FUZZ_TARGETS). Starts from the seeds
# the dev build writes (build/dev/fuzz-seeds/TARGET: the sample tables and the real tables of
# tests/data) and the kept regression inputs; builds the fuzz preset. New inputs collect in
# build/fuzz/corpus/TARGET; a crash is written to build/fuzz/crashes/ — keep it as a named file
# in fuzz/regressions/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?target}
seconds=${2:-60}

if ! grep -qE "^[[:space:]]+$target:" fuzz/CMakeLists.txt; then
  echo "fuzz.sh: no fuzz target named $target in fuzz/CMakeLists.txt" >&2
  exit 2
fi
seeds=build/dev/fuzz-seeds/$target
if [[ ! -d $seeds || -z $(ls -A "$seeds" 2>/dev/null) ]]; then
  if [[ ! -f build/dev/CMakeCache.txt ]]; then
    reason="the dev build is not there (cmake --preset dev)"
  elif [[ ! -d build/dev/fuzz-seeds ]]; then
    reason="the dev build has not written the sample tables yet"
  else
    reason="the dev build has not written this target's seeds yet"
  fi
  echo "fuzz.sh: no seeds for $target: $reason; 'cmake --build --preset dev" \
    "--target ${target}_replay' writes them. Starting from the regression inputs alone." >&2
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "$target" >/dev/null
corpus=build/fuzz/corpus/$target
mkdir -p "$corpus" build/fuzz/crashes
if [[ -d $seeds ]]; then
  cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
fi
# Headers live in the first 64 KiB; nothing the readers do needs more than a few MiB.
log=build/fuzz/$target.log
status=0
build/fuzz/fuzz/"$target" "$corpus" fuzz/regressions/"$target" \
  -max_total_time="$seconds" -max_len=70000 -timeout=5 -rss_limit_mb=1024 -malloc_limit_mb=16 \
  -artifact_prefix=build/fuzz/crashes/"$target"- -print_final_stats=1 >"$log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|peak_rss_mb)|ERROR|SUMMARY|Test unit written' "$log" || true
exit "$status"
