#!/usr/bin/env bash
# Installs from Debian's packages whatever building, running and testing Tabulix needs.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libcups2-dev
  # run and test the windows without a display, look at them
  xvfb xauth openbox x11-apps x11-utils imagemagick fonts-dejavu-core xdotool
  # what a screen reader sees of the windows, on a private session bus
  at-spi2-core dbus-daemon python3-pyatspi
  # printing through a real CUPS queue that writes PDF
  cups cups-client cups-bsd cups-filters poppler-utils
  # checks
  desktop-file-utils python3 time clang-tidy
  # an independent reader of xBase rows, to compare the row export with
  python3-dbfread
  # locale sources, from which a test builds a locale of its own with a decimal comma
  locales
  # the Debian package and the MIME types: build, check, query
  dpkg-dev lintian xdg-utils libfile-mimeinfo-perl shared-mime-info
  # table facts: code page detection, JSON; the JSON Schema check and the SQL loads
  libuchardet-dev nlohmann-json3-dev python3-jsonschema sqlite3 postgresql
  # the rows: SQLite through its library
  libsqlite3-dev
  # benchmark only: the established PostgreSQL converter that bench-export.py compares with
  pgdbf
  # Parquet: zstd for the writer's pages, SHA-256 for the export's manifest; Node.js runs the
  # readers that read the files back
  libzstd-dev nettle-dev nodejs
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Parquet tests' readers (DuckDB, hyparquet) from npm, pinned by their package-lock.json and
# installed beside it, never globally; the program itself never needs them. Debian's own nodejs
# comes without npm.
command -v npm >/dev/null || apt-get install -y -qq --no-install-recommends npm
npm ci --prefix "$(dirname "$0")/../tests/parquet" --no-audit --no-fund --loglevel=error
