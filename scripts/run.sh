#!/usr/bin/env bash
# Installs what is missing, builds Tabulix, its companion and the sample tables (nothing else)
# and starts it in the sample tables' folder; without a display it prints the sample tables'
# structure instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target tabulix tabulix-report tabulix_samples

samples=build/dev/samples
if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  program=$PWD/build/dev/src/tabulix
  # The program browses from the folder it starts in.
  if [[ -d $samples ]]; then cd "$samples"; fi
  exec "$program"
fi

echo "No display: printing the sample tables' structure with tabulix-report instead."
tables=()
for table in "$samples"/*; do
  case "${table,,}" in *.dbf|*.db) tables+=("$table") ;; esac
done
# The password of the encrypted sample is known (README): given, it is never asked for. The
# damaged samples fail on purpose, so the status is not the script's.
printf 'tabulix\n' | build/dev/src/cli/tabulix-report --password-file - -- "${tables[@]}" || true
