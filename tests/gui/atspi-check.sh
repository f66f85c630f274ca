#!/bin/sh
# Tabulix as a screen reader meets it through AT-SPI: each check script starts the program on a
# private X server, window manager and session bus that this script starts and stops, and looks
# at it from there. Skipped (77) when one of them is missing.
# Usage: atspi-check.sh TABULIX CHECK.py [ARGUMENT]...
set -eu
program=$(readlink -f "$1")
check=$(readlink -f "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xdotool dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: needs $tool"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: needs python3-pyatspi"; exit 77; }

work=$(mktemp -d)
trap 'kill $(cat "$work"/pids 2>/dev/null) 2>/dev/null || true; rm -rf "$work"' EXIT
# Nothing of the user's: settings, caches and sockets go to the temporary folder.
export HOME="$work" XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config" \
       XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
chmod 700 "$work"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
echo $! >>"$work/pids"
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
openbox --sm-disable >/dev/null 2>&1 &
echo $! >>"$work/pids"

mkdir -p "$work/start"
cd "$work/start"
export TABULIX="$program" PYTHONPATH="$here"
dbus-run-session -- sh -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    launcher=$!
    sleep 1
    status=0
    /usr/bin/python3 "$@" || status=$?
    kill $launcher 2>/dev/null
    exit $status
' check "$check" "$@"
