#!/usr/bin/env bash
# Makes docs/screenshot.png: the program as it starts in the sample folder, on a virtual display
# with a window manager. Usage: scripts/screenshot.sh [BUILD_DIR] (default build/dev, built).
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build/dev}")
program=$build/src/tabulix
if [[ ! -x $program ]]; then
  echo "screenshot.sh: $program is missing; build first" >&2
  exit 1
fi
samples=$build/samples
[[ -d $samples ]] || samples=$PWD

# The main window's frame stands at 30,30 and is 544 x 302 under openbox's default theme.
xvfb-run -a -s "-screen 0 640x400x24" bash -euo pipefail -c '
  program=$1 samples=$2 output=$3
  openbox --sm-disable >/dev/null 2>&1 &
  sleep 1
  cd "$samples"
  "$program" 2>/dev/null &
  pid=$!
  for _ in $(seq 50); do
    xwininfo -root -tree | grep -q "\"ABout\"" && break
    sleep 0.2
  done
  sleep 1
  import -window root -crop 556x314+24+24 +repage "$output"
  kill "$pid"
' screenshot "$program" "$samples" "$PWD/docs/screenshot.png"
echo "docs/screenshot.png"
