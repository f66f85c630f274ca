#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it without installing it: lintian
# has nothing to say above an info (nor of hardening, for a hardened build), its files are the
# expected ones, its dependencies were computed, name each package once and hold nothing of the
# build or test side, and the programs extracted from it run and carry no library search path.
# Usage: check-package.sh BUILD_DIR SAMPLE_TABLE
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$1
sample=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/tabulix_*.deb)
[[ -f ${debs[0]} ]] || { echo "FAIL: no package written"; cat "$work/cpack.log"; exit 1; }
deb=${debs[0]}
echo "package: ${deb##*/}"

# lintian warns once that it runs as root; its findings go to standard output.
lintian --fail-on error,warning "$deb" 2>/dev/null || fail "lintian found errors or warnings"
# A build made with Debian's hardening flags (the package preset) leaves lintian nothing to say
# of them even among its pedantic and informational tags.
if grep -q '^TABULIX_HARDENING:BOOL=ON$' "$build/CMakeCache.txt"; then
  hardening=$(lintian --pedantic -I "$deb" 2>/dev/null | grep -E '[: ]hardening-' || true)
  [[ -z $hardening ]] || fail "lintian has hardening tags: $hardening"
fi

dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort >"$work/files"
if ! diff -u <(sort "$here/expected-files.txt") "$work/files"; then
  fail "the package's files differ from expected-files.txt (- expected, + packaged)"
fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[[ $depends == *libqt6widgets6* && $depends == *libc6* ]] ||
  fail "Depends was not computed from the programs' libraries"
[[ $depends == *qt6-qpa-plugins* ]] || fail "Depends misses the display plugins the window needs"
twice=$(sed 's/, /\n/g' <<<"$depends" | sed 's/ .*//' | sort | uniq -d)
[[ -z $twice ]] || fail "Depends names a package more than once: $twice"
[[ $depends != *test* && $depends != *gtest* && $depends != *benchmark* && $depends != *-dev* ]] ||
  fail "Depends holds a build or test package"

dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin
for program in "$bin"/*; do
  if readelf -d "$program" | grep -Eq '\((RUNPATH|RPATH)\)'; then
    fail "${program##*/} carries a library search path: $(readelf -d "$program" | grep PATH)"
  fi
done
report=$(cd "$work" && "$bin/tabulix-report" "$sample") || fail "the extracted tabulix-report failed"
[[ $report == "The fields of table "* ]] || fail "the extracted tabulix-report printed: $report"
version=$(cd "$work" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work timeout 30 \
          "$bin/tabulix" --version 2>/dev/null) || fail "the extracted tabulix did not start"
[[ $version == "tabulix "[0-9]* ]] || fail "the extracted tabulix --version printed: $version"

((status == 0)) && echo "ok: package built, lintian-clean, files and Depends as expected, programs run"
exit "$status"
