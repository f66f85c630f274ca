#!/usr/bin/env bash
# Installs the build into a temporary prefix (which refreshes its MIME database there) and asks
# xdg-mime, with that prefix as XDG_DATA_HOME, what real Paradox tables, a Paradox index named
# .db, a SQLite file named .db and a dBASE table are.
# Usage: mime-types.sh BUILD_DIR SAMPLES_DIR
set -euo pipefail

build=$1
samples=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/usr" >/dev/null 2>&1
export XDG_DATA_HOME=$prefix/usr/share XDG_DATA_DIRS=/usr/share
[[ -f $XDG_DATA_HOME/mime/mime.cache ]] || { echo "FAIL: installing did not update the MIME database"; exit 1; }

python3 -I -c 'import sqlite3, sys; sqlite3.connect(sys.argv[1]).execute("create table t (x)")' \
  "$prefix/contacts.db"

status=0
# expect FILE TYPE, or expect FILE '!' TYPE for any type but that one.
expect() {
  local type
  type=$(xdg-mime query filetype "$1")
  if [[ $2 == '!' && $type != "$3" || $2 != '!' && $type == "$2" ]]; then
    echo "ok: ${1##*/} is $type"
  else
    echo "FAIL: ${1##*/} is $type, expected ${*:2}"
    status=1
  fi
}
for table in ORDERS.DB allkinds.db legacy30.db russian866.db encrypted.db; do
  expect "$samples/$table" application/x-paradox-table
done
expect "$samples/index.db" ! application/x-paradox-table
expect "$prefix/contacts.db" application/vnd.sqlite3
expect "$samples/CUSTOMER.DBF" application/x-dbf
exit "$status"
