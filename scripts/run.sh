#!/usr/bin/env bash
# Installs what is missing, builds Tabulix and starts it in the sample tables' folder; without
# a display it prints the sample tables' structure instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev

samples=build/dev/samples
if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  program=$PWD/build/dev/src/tabulix
  # The program browses from the folder it starts in.
  if [[ -d $samples ]]; then cd "$samples"; fi
  exec "$program"
fi

echo "No display: printing the sample tables' structure with tabulix-report instead."
for table in "$samples"/*; do
  case "${table,,}" in *.dbf|*.db) build/dev/src/cli/tabulix-report "$table" || true ;; esac
done
