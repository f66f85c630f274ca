#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# The print tests run a CUPS scheduler of their own in a temporary folder. The machine's printing
# must come out as it went in: its configuration files byte for byte, and its default printer.
cupsState() {
  find /etc/cups -printf '%p %M %u %g\n' 2>/dev/null | sort
  find /etc/cups -type f -print0 2>/dev/null | sort -z | xargs -0r sha256sum
  env -u CUPS_SERVER -u LPDEST -u PRINTER lpstat -d 2>&1 || true
}
cupsBefore=$(cupsState)
checkCups() {
  local status=$?
  if ! diff <(echo "$cupsBefore") <(cupsState) >&2; then
    echo "test.sh: the tests changed the system's CUPS configuration or default printer" >&2
    status=1
  fi
  exit "$status"
}
trap checkCups EXIT

cmake --preset dev
cmake --build --preset dev
ctest --preset dev --no-tests=error
scripts/clang-tidy.sh

# The optimised build (-O3) with warnings as errors.
cmake --preset release
cmake --build --preset release

# The whole suite again under the address and undefined-behaviour sanitizers.
cmake --preset asan
cmake --build --preset asan
ctest --preset asan --no-tests=error

# Each fuzz target for a short while, from the seeds and the kept regression inputs.
for target in fuzz_dbf fuzz_paradox fuzz_open_report fuzz_check fuzz_container \
    fuzz_paradox_companions fuzz_xbase_index; do
  scripts/fuzz.sh "$target" "${TABULIX_FUZZ_SECONDS:-60}"
done
