#!/usr/bin/env bash
# Installs what is missing, builds the program (no test), and starts Reelnook Keeper.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh --program-only
exec "${BUILD_DIR:-build}/bin/reelnook" "$@"
