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
