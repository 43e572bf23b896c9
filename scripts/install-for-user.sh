#!/usr/bin/env bash
# Installs the built plug-ins and programs for the current user only, where
# hosts look without any setting: ~/.vst, ~/.vst3, ~/.clap, ~/.lv2 and ~/.local/bin.
# usage: scripts/install-for-user.sh [BUILD_DIR]   (default: build)
#
# The build's own install rules place the files in a staging prefix; each
# folder is then moved to its per-user place, replacing an earlier install of
# the same bundle so that no stale file of an older version stays behind.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-${QUILLFERN_BUILD_DIR:-build}}"
[ -f "$build_dir/cmake_install.cmake" ] || { echo "No build in '$build_dir': run scripts/demo.sh first." >&2; exit 1; }
: "${HOME:?HOME must be set}"

for var in VST2 VST3 CLAP LV2 BIN; do
  case $(sed -n "s/^QUILLFERN_${var}_INSTALL_DIR:[A-Z]*=//p" "$build_dir/CMakeCache.txt") in
    /*) echo "QUILLFERN_${var}_INSTALL_DIR is absolute; the per-user install needs the relative default." >&2; exit 1 ;;
  esac
done

stage=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cmake --install "$build_dir" --prefix "$stage" >/dev/null

# The install folders as the build configured them (relative to the prefix).
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }

place() { # FOLDER_IN_STAGE TARGET_FOLDER
  local from="$stage/$1" item
  case $1 in /*) echo "Install folder '$1' is absolute; per-user install needs relative ones." >&2; exit 1 ;; esac
  [ -d "$from" ] || return 0
  mkdir -p "$2"
  for item in "$from"/*; do
    rm -rf "${2:?}/$(basename "$item")"
    cp -R "$item" "$2/"
    echo "Installed $2/$(basename "$item")"
  done
}
place "$(cached QUILLFERN_VST2_INSTALL_DIR)" "$HOME/.vst"
place "$(cached QUILLFERN_VST3_INSTALL_DIR)" "$HOME/.vst3"
place "$(cached QUILLFERN_CLAP_INSTALL_DIR)" "$HOME/.clap"
place "$(cached QUILLFERN_LV2_INSTALL_DIR)" "$HOME/.lv2"
place "$(cached QUILLFERN_BIN_INSTALL_DIR)" "$HOME/.local/bin"
