#!/usr/bin/env bash
# Fails when a built or installed program carries an empty or relative RUNPATH or RPATH entry:
# the loader reads such an entry against the current folder ($ORIGIN too is refused: nothing
# is installed beside the programs, so it could only widen the search).
# Usage: runpath.sh BUILD_DIR PROGRAM...  (the built programs; installs BUILD_DIR into a
# temporary folder for the installed ones)
set -euo pipefail

build=$1
shift
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

status=0
check() {
  local entries entry
  entries=$(readelf -d "$1" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p')
  [[ -z $entries ]] && { echo "ok: $2 has no RUNPATH"; return; }
  IFS=: read -ra parts <<<"$entries:"
  for entry in "${parts[@]}"; do
    if [[ $entry != /* ]]; then
      echo "FAIL: $2 has the search path [$entries] with an entry '$entry'"
      status=1
      return
    fi
  done
  echo "ok: $2 has only absolute entries [$entries]"
}

for program in "$@"; do check "$program" "built ${program##*/}"; done
installed=("$stage"/usr/bin/*)
((${#installed[@]} >= 2)) || { echo "FAIL: nothing installed in /usr/bin"; exit 1; }
for program in "${installed[@]}"; do check "$program" "installed ${program##*/}"; done
exit "$status"
