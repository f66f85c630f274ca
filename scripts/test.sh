#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev
# The print tests need a queue that writes PDF; without a scheduler they skip and say so.
scripts/cups-test-queue.sh || echo "test.sh: could not set up the CUPS test queue" >&2
ctest --preset dev --no-tests=error

# The whole suite again under the address and undefined-behaviour sanitizers.
cmake --preset asan
cmake --build --preset asan
ctest --preset asan --no-tests=error

# Each fuzz target for a short while, from the seeds and the kept regression inputs.
for target in fuzz_dbf fuzz_paradox fuzz_open_report; do
  scripts/fuzz.sh "$target" "${TABULIX_FUZZ_SECONDS:-60}"
done
