#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, and prints how long each stage took.
# TABULIX_FUZZ_SECONDS is the time for all fuzz targets together (default 300), shared evenly
# among the targets fuzz/CMakeLists.txt lists, so that new targets do not lengthen the run.
set -euo pipefail
cd "$(dirname "$0")/.."

# The print tests run a CUPS scheduler of their own in a temporary folder. The machine's printing
# must come out as it went in: its configuration files byte for byte, and its default printer.
cupsState() {
  find /etc/cups -printf '%p %M %u %g\n' 2>/dev/null | sort
  find /etc/cups -type f -print0 2>/dev/null | sort -z | xargs -0r sha256sum
  env -u CUPS_SERVER -u LPDEST -u PRINTER lpstat -d 2>&1 || true
}

times=()
# stage NAME COMMAND...: runs a stage and notes its time.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "=== $name"
  "$@"
  times+=("$(printf '%5d s  %s' $((SECONDS - start)) "$name")")
  echo "=== $name: $((SECONDS - start)) s"
}
tidy=
finish() {
  local status=$?
  if [[ -n $tidy ]]; then kill -- -"$tidy" 2>/dev/null || true; fi
  if ! diff <(echo "$cupsBefore") <(cupsState) >&2; then
    echo "test.sh: the tests changed the system's CUPS configuration or default printer" >&2
    status=1
  fi
  echo "=== Stage times"
  printf '%s\n' "${times[@]}"
  printf '%5d s  total%s\n' "$SECONDS" "$( ((status == 0)) || echo ", failed")"
  exit "$status"
}

stage "install what is missing" scripts/install-deps.sh
cupsBefore=$(cupsState)
trap finish EXIT

stage "dev build" bash -c 'cmake --preset dev && cmake --build --preset dev'
# clang-tidy reads the dev build's compile database (nothing is built again for it) and runs,
# niced, alongside the dev tests, many of which wait on programs and servers more than they
# compute; in a process group of its own, so that a failing stage stops all of it.
setsid nice scripts/clang-tidy.sh >build/dev/clang-tidy.log 2>&1 &
tidy=$!
stage "dev tests" ctest --preset dev --no-tests=error
tidyResult() {
  local status=0
  wait "$tidy" || status=$?
  tidy=
  cat build/dev/clang-tidy.log
  return "$status"
}
stage "clang-tidy (what it took beyond the dev tests)" tidyResult

# The package's build is the optimised one (-O3, Debian's hardening flags, warnings as errors):
# the programs and their libraries only, not the tests again.
stage "package build" bash -c 'cmake --preset package && cmake --build --preset package'
stage "package check" tests/package/check-package.sh build/package "$PWD/build/dev/samples/ORDERS.DB"

# The whole suite again under the address and undefined-behaviour sanitizers.
stage "sanitizer build" bash -c 'cmake --preset asan && cmake --build --preset asan'
stage "sanitizer tests" ctest --preset asan --no-tests=error

# Each fuzz target for its share of the fuzzing time, from the seeds and the kept regression
# inputs.
mapfile -t targets < <(sed -n 's/^[[:space:]]*\(fuzz_[a-z_]*\):.*/\1/p' fuzz/CMakeLists.txt)
if ((${#targets[@]} == 0)); then
  echo "test.sh: no fuzz targets found in fuzz/CMakeLists.txt (lines like 'fuzz_name: ...')" >&2
  exit 1
fi
share=$(( ${TABULIX_FUZZ_SECONDS:-300} / ${#targets[@]} ))
((share >= 10)) || share=10
stage "fuzz build" bash -c 'cmake --preset fuzz >/dev/null && cmake --build --preset fuzz'
for target in "${targets[@]}"; do
  stage "fuzz $target (${share} s)" scripts/fuzz.sh "$target" "$share"
done
