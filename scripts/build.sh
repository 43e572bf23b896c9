#!/usr/bin/env bash
# Configures and builds everything (plug-ins, tools, tests, benchmarks) in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${QUILLFERN_BUILD_DIR:-build}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
# Debug line tables name the build folder; share objects across clones anyway.
export CCACHE_NOHASHDIR=1
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${QUILLFERN_BUILD_TYPE:-Release}" "$@"
cmake --build "$build_dir" --parallel "$jobs"
