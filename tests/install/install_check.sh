#!/bin/bash
# Installs a build three ways and checks that every file lands in its place
# and nowhere else: into a prefix, into DESTDIR with the prefix /usr, and for
# one user (scripts/install-for-user.sh) into a home folder.
#
# usage: install_check.sh BUILD_DIR SOURCE_DIR FILE_LIST
# FILE_LIST names every installed file relative to the prefix.
set -euo pipefail
shopt -s inherit_errexit
[ $# -eq 3 ] || { sed -n '6,7p' "$0" | cut -c3-; exit 2; }
build=$(cd "$1" && pwd) source=$2 list=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-install.XXXXXX")
trap 'status=$?; [ $status -eq 0 ] && rm -rf "$work" || echo "FAILED; files kept in $work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

files_under() { (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort); }
expect_files() { # ROOT EXPECTED WHAT
  local diffs
  diffs=$(diff <(LC_ALL=C sort <<<"$2") <(files_under "$1")) || {
    echo "$diffs" | sed 's/^</  missing:/; s/^>/  unexpected:/' | grep '^  '
    fail "$3: files not where they belong"
  }
  echo "$3: $(wc -l <<<"$2") files in place"
}
expected=$(grep -v '^$' "$list")

# An explicit prefix.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
expect_files "$work/prefix" "$expected" "--prefix"

# A packager's install: the prefix below DESTDIR, nothing outside it.
DESTDIR="$work/dest" cmake --install "$build" --prefix /usr >/dev/null
expect_files "$work/dest" "$(sed 's|^|usr/|' <<<"$expected")" "DESTDIR + --prefix /usr"

# Installed programs run from their place, without the build folder.
if objdump -p "$work/prefix/bin/quillfern-render" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
  fail "the installed renderer still looks for libraries in the build folder"
fi
for exe in bin/Quillfern bin/quillfern-render; do
  [ -x "$work/prefix/$exe" ] || fail "$exe is not executable"
done
mkdir "$work/run"
(cd "$work/run" && "$work/prefix/bin/quillfern-render" >/dev/null)
[ -s "$work/run/quillfern-demo-processed.wav" ] || fail "installed renderer wrote no demo"
echo "installed renderer: demo rendered"

# One user: where hosts look without settings; the documentation and the
# manual page stay out.
per_user=$(grep -v '^share/' <<<"$expected" | sed -E 's|^lib/vst/|.vst/|; s|^lib/vst3/|.vst3/|; s|^lib/clap/|.clap/|; s|^lib/lv2/|.lv2/|; s|^bin/|.local/bin/|')
mkdir "$work/home"
HOME="$work/home" "$source/scripts/install-for-user.sh" "$build" >/dev/null
expect_files "$work/home" "$per_user" "per-user"

# Installing again replaces a bundle whole: a file an older version left
# behind goes, and nothing is doubled.
touch "$work/home/.lv2/Quillfern.lv2/from-an-older-version.ttl"
HOME="$work/home" "$source/scripts/install-for-user.sh" "$build" >/dev/null
expect_files "$work/home" "$per_user" "per-user, installed again"
