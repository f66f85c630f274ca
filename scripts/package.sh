#!/usr/bin/env bash
# Installs what is missing and builds the Debian package from a release build:
# build/package/tabulix_VERSION-1_ARCH.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset package
cmake --build --preset package --target package
ls build/package/tabulix_*.deb
