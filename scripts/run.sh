#!/usr/bin/env bash
# Installs what is missing, builds Tabulix and shows the sample tables' structure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev

samples=build/dev/samples
for table in "$samples"/*; do
  case "${table,,}" in *.dbf|*.db) build/dev/src/cli/tabulix-report "$table" || true ;; esac
done
