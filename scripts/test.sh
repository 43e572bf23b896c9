#!/usr/bin/env bash
# Every test on a fresh machine: installs the Debian packages, builds, runs CTest.
#
# The test build points the plug-in modules' update check at a port on this
# machine where nothing listens, so that the modules that tests load in real
# hosts never look up or contact the maker's server.
set -euo pipefail
cd "$(dirname "$0")/.."
export QUILLFERN_BUILD_DIR="${QUILLFERN_BUILD_DIR:-build-tests}"
scripts/setup.sh
scripts/build.sh -DQUILLFERN_WEB_HOST=localhost:9
ctest --test-dir "$QUILLFERN_BUILD_DIR" --output-on-failure --timeout 600
