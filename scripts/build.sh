#!/usr/bin/env bash
# Configures and builds the program, the command-line tool and the tests in ./build; with --program-only
# the program and what it needs to run, no test and no benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
tests=ON
if [ "${1:-}" = "--program-only" ]; then tests=OFF; fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} -DREELNOOK_TESTS=$tests \
  "${launcher[@]}" >/dev/null
cmake --build "$build_dir"
