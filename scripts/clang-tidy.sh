#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over all of the program's own code (engine, record layer, export,
# report, companion, component layer, forms and the window's start), as the dev build compiles
# them: scripts/clang-tidy.sh [BUILD_DIR] (default build/dev, configured).
# Prints each finding and exits 1 when there is any.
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

# Each file on its own, two at a time; only the findings are shown. The GCC-only warning options
# of the build are no finding.
status=0
output=$(find src -name '*.cpp' -print0 | sort -z |
  xargs -0 -n 1 -P "${TABULIX_TIDY_JOBS:-2}" "$tidy" -p "$build" --quiet \
    --extra-arg=-Wno-unknown-warning-option 2>&1) || status=$?
grep -v -E '^[0-9]+ warnings? (generated|treated as errors?)\.$' <<<"$output" || true
if ((status != 0)); then
  echo "clang-tidy.sh: findings above" >&2
  exit 1
fi
