#!/usr/bin/env bash
# Starts each program in a folder that holds a broken file under the name of every library the
# program needs (also in the loader's tls/ and x86_64/ subfolders): a program that searched its
# current folder for libraries would fail to start there.
# Usage: planted-library.sh PROGRAM...
set -euo pipefail

folder=$(mktemp -d)
errors=$(mktemp)
trap 'rm -rf "$folder" "$errors"' EXIT
mkdir -p "$folder/tls" "$folder/x86_64"

status=0
for program in "$@"; do
  program=$(realpath "$program")
  readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | while read -r library; do
    for dir in . tls x86_64; do echo 'not a library' >"$folder/$dir/$library"; done
  done
  if ! output=$(cd "$folder" && QT_QPA_PLATFORM=offscreen timeout 30 "$program" --version \
                 2>"$errors"); then
    echo "FAIL: ${program##*/} did not start in a folder with planted libraries: $(cat "$errors")"
    status=1
  elif [[ $output != "${program##*/} "[0-9]* ]]; then
    echo "FAIL: ${program##*/} --version printed: $output"
    status=1
  else
    echo "ok: ${program##*/} ignores the libraries in its current folder"
  fi
done
exit "$status"
