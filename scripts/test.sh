#!/usr/bin/env bash
# Every test on a fresh machine: installs the Debian packages, builds, runs CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
ctest --test-dir "${QUILLFERN_BUILD_DIR:-build}" --output-on-failure --timeout 600
