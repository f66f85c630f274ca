#!/usr/bin/env bash
# The code a program loads: each links the shared C library (never a copy of it), and
# tabulix-report loads no iconv converter for a table whose names are all ASCII, even where its
# header names a code page; a table whose names need one loads that one only.
# Usage: loaded-code.sh SAMPLES_FOLDER PROGRAM...  (tabulix-report among the programs)
set -euo pipefail

samples=$1
shift
status=0
report=
for program in "$@"; do
  if readelf -d "$program" | grep -q 'NEEDED.*\[libc\.so\.'; then
    echo "ok: ${program##*/} loads the shared C library"
  else
    echo "FAIL: ${program##*/} does not load the shared C library (linked in?)"
    status=1
  fi
  [[ ${program##*/} == tabulix-report ]] && report=$program
done
[[ -n $report ]] || { echo "FAIL: tabulix-report is not among the programs"; exit 1; }

# What the loader opens beyond the program's own libraries, one name a line.
loaded_at_run_time() {
  LD_DEBUG=files "$report" "$@" 2>&1 >/dev/null |
    sed -n 's/.*file=\([^ ]*\) .*dynamically loaded by.*/\1/p' | sort -u
}

# CUSTOMER.DBF: language driver Windows-1252, names in ASCII; russian866.db: names in CP866.
loaded=$(loaded_at_run_time "$samples/CUSTOMER.DBF")
if [[ -z $loaded ]]; then
  echo "ok: a code-page mark with ASCII names loads no converter"
else
  echo "FAIL: a code-page mark with ASCII names loaded: $loaded"
  status=1
fi
loaded=$(loaded_at_run_time --json "$samples/CUSTOMER.DBF" "$samples/russian866.db")
if [[ $loaded == */gconv/IBM866.so ]]; then
  echo "ok: names in CP866 load its converter only"
else
  echo "FAIL: names in CP866 loaded [$loaded], not only the CP866 converter"
  status=1
fi
exit "$status"
