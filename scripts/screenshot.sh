#!/usr/bin/env bash
# Makes the README's pictures on a virtual display with a window manager, driving the program
# as a user would: docs/screenshot-main.png, the main window with a table's report (the About
# window closed), and docs/screenshot-error.png, the error box for a damaged table chosen by
# hand. Usage: scripts/screenshot.sh [BUILD_DIR] (default build/dev, built).
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build/dev}")
program=$build/src/tabulix
samples=$build/samples
if [[ ! -x $program || ! -f $samples/damaged.dbf ]]; then
  echo "screenshot.sh: $program or its sample tables are missing; build first" >&2
  exit 1
fi
for tool in xvfb-run openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing" >&2; exit 1; }
done
# The pictures show the tables' folder: a copy in a neutral place, not the build tree.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$samples" "$work/Tables"
samples=$work/Tables

xvfb-run -a -s "-screen 0 640x400x24" bash -euo pipefail -c '
  program=$1 samples=$2 docs=$3
  openbox --sm-disable >/dev/null 2>&1 &
  sleep 1
  cd "$samples"
  window() {
    for _ in $(seq 50); do
      xdotool search --name "$1" 2>/dev/null | head -n 1 | grep . && return
      sleep 0.2
    done
    echo "screenshot.sh: no window named $1" >&2
    return 1
  }
  # OK in the About window, by its key, as a user would close it.
  closeAbout() {
    xdotool windowactivate --sync "$(window "^ABout\$")" key --clearmodifiers alt+o
    sleep 0.5
  }
  # The main window frame stands at 30,30 and is 544 x 302 under openbox'"'"'s default theme.
  shoot() { sleep 1; import -window root -crop 556x314+24+24 +repage "$1"; }

  "$program" "$samples/ORDERS.DB" 2>/dev/null &
  pid=$!
  closeAbout
  shoot "$docs/screenshot-main.png"
  kill "$pid"
  wait "$pid" || true

  "$program" 2>/dev/null &
  pid=$!
  closeAbout
  main=$(window "^Tabulix 1")
  # The file list starts 144 px down the window; typing a name selects it there.
  xdotool mousemove --window "$main" 40 150 click 1 type damaged
  # Get Structure.
  xdotool mousemove --window "$main" 207 260 click 1
  window "^Tabulix\$" >/dev/null
  shoot "$docs/screenshot-error.png"
  kill "$pid"
  wait "$pid" || true
' screenshot "$program" "$samples" "$PWD/docs"
echo "docs/screenshot-main.png docs/screenshot-error.png"
