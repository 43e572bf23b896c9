#!/usr/bin/env bash
# Configures and builds everything (plug-ins, tools, tests, benchmarks) in build/.
#   scripts/build.sh [CMAKE_ARGS...]             everything
#   scripts/build.sh --plugins [CMAKE_ARGS...]   only the plug-in formats and the renderer
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${QUILLFERN_BUILD_DIR:-build}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
# Debug line tables name the build folder; share objects across clones anyway.
export CCACHE_NOHASHDIR=1
jobs="$(nproc 2>/dev/null || echo 2)"
targets=()
if [ "${1:-}" = --plugins ]; then
  shift
  set -- -DQUILLFERN_BUILD_TESTS=OFF -DQUILLFERN_BUILD_BENCHMARKS=OFF "$@"
  for t in Quillfern_VST Quillfern_VST3 Quillfern_CLAP Quillfern_LV2 Quillfern_Standalone quillfern-render; do
    targets+=(--target "$t")
  done
fi
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${QUILLFERN_BUILD_TYPE:-Release}" "$@"
cmake --build "$build_dir" --parallel "$jobs" "${targets[@]}"
