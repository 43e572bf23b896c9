#!/usr/bin/env bash
# Makes the Debian package: installs the packages that building and packaging
# need, builds the plug-ins and the renderer in build/ (as scripts/demo.sh does)
# and writes out/quillfern_VERSION_amd64.deb. Extra arguments go to CMake, e.g.
#   scripts/package.sh -DQUILLFERN_WEB_HOST=www.example-vendor.com
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${QUILLFERN_BUILD_DIR:-build}"
scripts/setup.sh package
scripts/build.sh --plugins "$@"
cpack --config "$build_dir/CPackConfig.cmake" -B out
rm -rf out/_CPack_Packages
ls -l out/*.deb
echo "Install it with: sudo apt install ./$(ls out/quillfern_*_amd64.deb | tail -1)"
