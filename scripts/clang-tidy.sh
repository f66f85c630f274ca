#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over all of the program's own code (engine, record layer, export,
# report, companion, component layer, forms and the window's start), as the dev build compiles
# them: scripts/clang-tidy.sh [BUILD_DIR] (default build/dev, configured).
# Prints each finding and exits 1 when there is any. A file found clean is not analysed again
# while what clang-tidy sees of it stays the same (scripts/tidy-keys.py): its preprocessed text,
# the configuration and clang-tidy's version; TABULIX_TIDY_FRESH=1 analyses every file.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/dev}
if [[ ! -f $build/compile_commands.json ]]; then
  echo "clang-tidy.sh: $build/compile_commands.json is missing; configure first" >&2
  exit 2
fi
tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [[ -z $tidy ]]; then
  echo "clang-tidy.sh: clang-tidy is missing (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

clean=$build/tidy-clean
if [[ ${TABULIX_TIDY_FRESH:-} == 1 ]]; then rm -rf "$clean"; fi
mkdir -p "$clean"
mapfile -d '' sources < <(find src -name '*.cpp' -print0 | sort -z)
todo=()
known=0
while read -r key file; do
  # A file the compile database does not know has no key ("-"): clang-tidy says why.
  if [[ $key != - && -e $clean/$key ]]; then
    known=$((known + 1))
  else
    todo+=("$key" "$file")
  fi
done < <(python3 scripts/tidy-keys.py "$build" "$tidy" "${sources[@]}")
echo "clang-tidy.sh: $((${#todo[@]} / 2)) files to analyse, $known unchanged since found clean" >&2

# Each file on its own, two at a time; only the findings are shown. The GCC-only warning options
# of the build are no finding. A clean file leaves its key behind.
status=0
((${#todo[@]})) || exit 0
output=$(printf '%s\0' "${todo[@]}" |
  xargs -0 -n 2 -P "${TABULIX_TIDY_JOBS:-2}" sh -c \
    '"$0" -p "$1" --quiet --extra-arg=-Wno-unknown-warning-option "$4" &&
     if [ "$3" != - ]; then touch "$2/$3"; fi' \
    "$tidy" "$build" "$clean" 2>&1) || status=$?
grep -v -E '^[0-9]+ warnings? (generated|treated as errors?)\.$' <<<"$output" || true
if ((status != 0)); then
  echo "clang-tidy.sh: findings above" >&2
  exit 1
fi
