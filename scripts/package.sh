#!/usr/bin/env bash
# Builds the program and its Debian package, written to build/ (reelnook_<version>_<arch>.deb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh --program-only
build_dir=${BUILD_DIR:-build}
cd "$build_dir"
cpack -G DEB
ls -1 "$PWD"/*.deb
