#!/usr/bin/env bash
# The trade's validators on the modules of the test build: the VST3 SDK's
# validator (-e) on the VST3 bundle, and pluginval at strictness 10 on the
# VST3 bundle, the VST 2 module and the LV2 bundle (CTest label "validators";
# each tool's whole output is kept in build-tests/tests/validators/logs/), side
# by side, one per core.
#
# The tools come from ../shared/validators. Where that folder is missing, the
# step says so and exits 77 (skipped), but under CI (CI=true) it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${QUILLFERN_BUILD_DIR:-build-tests}"
tools="$(pwd)/../shared/validators"

if [ ! -x "$tools/vst3-validator" ] || [ ! -x "$tools/pluginval" ]; then
  if [ "${CI:-}" = true ]; then
    echo "validators: not found in $tools; under CI this fails the run"
    exit 1
  fi
  echo "validators: skipped, not found in $tools"
  exit 77
fi
ctest --test-dir "$build_dir" -L validators --output-on-failure --no-tests=error -j "$(nproc 2>/dev/null || echo 2)"
