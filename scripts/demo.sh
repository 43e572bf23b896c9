#!/usr/bin/env bash
# The main job on a fresh machine: installs only the Debian packages that
# building the plug-ins and the renderer needs, builds only those (the tests
# and benchmarks are scripts/test.sh's), and renders the built-in demo: dry and
# processed WAVs, a picture of both, and the measured figures.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
scripts/setup.sh build
scripts/build.sh --plugins
artefacts="$root/${QUILLFERN_BUILD_DIR:-build}/Quillfern_artefacts/Release"

mkdir -p "$root/out"
# --force: each run replaces the previous run's demo files.
(cd "$root/out" && "$root/${QUILLFERN_BUILD_DIR:-build}/tools/quillfern-render" --force)

echo
echo "Plug-ins built in $artefacts:"
for format in VST VST3 CLAP LV2 Standalone; do
  [ -e "$artefacts/$format" ] && echo "  $format: $(ls -d "$artefacts/$format"/* | head -1)"
done
echo "Rendered demo (dry, processed and quillfern-demo.png) in $root/out"
echo "Install: scripts/install-for-user.sh (for you), sudo cmake --install build (for everyone, in /usr/local), scripts/package.sh (a .deb)"
