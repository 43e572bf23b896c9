#!/bin/bash
# Makes the Debian package of a build with CPack, checks it with dpkg-deb and
# lintian, unpacks it into a temporary root, checks its binaries with
# hardening-check and loads the unpacked plug-ins
# there: lv2info finds the LV2 bundle and lv2_validate accepts its
# descriptions, our VST 2 and CLAP hosts run their tests against
# the VST 2 and CLAP modules, Ardour's scanners read the VST 2 and VST3 modules.
#
# usage: package_check.sh BUILD_DIR FILE_LIST VERSION MAINTAINER VST2_TEST LV2_URI NAME MAKER VST2_ID VST3_UID CLAP_TEST
# FILE_LIST names every installed file relative to the prefix /usr; VST2_TEST
# and CLAP_TEST are the VST 2 and CLAP modules' test programs; VST2_ID is the
# decimal four-character code.
set -euo pipefail
shopt -s inherit_errexit
[ $# -eq 11 ] || { sed -n '7,10p' "$0" | cut -c3-; exit 2; }
build=$(cd "$1" && pwd) list=$2 version=$3 maintainer=$4 vst2_test=$5
lv2_uri=$6 name=$7 maker=$8 vst2_id=$9 vst3_uid=${10} clap_test=${11}

work=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-package.XXXXXX")
trap 'status=$?; [ $status -eq 0 ] && rm -rf "$work" || echo "FAILED; files kept in $work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect_line() { grep -Eq -- "$1" <<<"$2" || fail "$3 (wanted /$1/)"; }

# Scanners and plug-ins keep caches in the home folder; the modules' update
# check gets no network where a namespace of its own is allowed.
export HOME=$work/home XDG_CACHE_HOME=$work/home/.cache XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY
if unshare -rn true 2>/dev/null; then offline() { unshare -rn "$@"; }; else offline() { "$@"; }; fi

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$work/out/quillfern_${version}_amd64.deb
[ -f "$deb" ] || { ls "$work/out"; fail "no $(basename "$deb")"; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
# The data packed by xz at its highest setting (cmake/DebianRecompress.cmake),
# so that the pictures every format carries are stored about once.
members=$(ar t "$deb" | tr '\n' ' ')
[ "$members" = "debian-binary control.tar.xz data.tar.xz " ] || fail "the package's members are: $members"

# The control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quillfern ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Section)" = sound ] || fail "Section is '$(field Section)'"
depends=$(field Depends)
echo "Depends: $depends"
# Computed from the binaries: the C library, and the system libraries Debian's
# JUCE links instead of its bundled copies; named by hand: the X11 libraries,
# which the framework opens at run time.
for lib in libc6 libstdc\\+\\+6 libcurl4 libflac12 libpng16-16 libx11-6 libxext6; do
  expect_line "(^|, )$lib( |,|$)" "$depends" "Depends lacks $lib"
done
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 5 ] || fail "the description has no real long part"

# Every file in its place under /usr, owned by root, with sane modes.
contents=$(dpkg-deb --contents "$deb")
diffs=$(diff <(sed 's|^|./usr/|' "$list" | LC_ALL=C sort) \
             <(awk '$1 !~ /^d/ {print $6}' <<<"$contents" | LC_ALL=C sort)) || {
  echo "$diffs"; fail "the package's files differ from the install list"; }
awk '$2 != "root/root" {print; bad=1} END {exit bad}' <<<"$contents" || fail "files not owned by root"
awk '$1 !~ /^(drwxr-xr-x|-rwxr-xr-x|-rw-r--r--)$/ {print; bad=1} END {exit bad}' <<<"$contents" || fail "unusual file modes"
echo "contents: $(wc -l <"$list") files under /usr, root-owned"

# lintian: no errors and no warnings (notes are shown).
lintian_log=$work/lintian.txt
status=0
lintian --fail-on error,warning --display-info "$deb" >"$lintian_log" 2>&1 || status=$?
cat "$lintian_log"
echo "lintian: $(grep -c '^E:' "$lintian_log" || true) errors, $(grep -c '^W:' "$lintian_log" || true) warnings, $(grep -c '^[IN]:' "$lintian_log" || true) notes"
[ $status -eq 0 ] || fail "lintian reports errors or warnings (exit $status)"

# The unpacked plug-ins, loaded where they lie.
root=$work/root
dpkg-deb -x "$deb" "$root"

# Every binary built with Debian's hardening flags. The mark of control-flow
# protection needs every object linked to carry it; Debian 12's C library
# start-up files do not, so there no program has it (not even /usr/bin/ls)
# and the check is left to systems whose start-up files do.
hardening=(hardening-check)
readelf -n "$(gcc -print-file-name=crti.o)" | grep -q 'x86 feature: IBT' || hardening+=(--nocfprotection)
for binary in "lib/vst/$name.so" "lib/vst3/$name.vst3/Contents/x86_64-linux/$name.so" "lib/clap/$name.clap" \
              "lib/lv2/$name.lv2/libQuillfern.so" "bin/$name" bin/quillfern-render; do
  "${hardening[@]}" "$root/usr/$binary" >"$work/hardening.log" 2>&1 || { cat "$work/hardening.log"; fail "hardening-check: $binary"; }
done
echo "${hardening[*]}: the four plug-in modules, the standalone app and the renderer pass"

report=$(LV2_PATH=$root/usr/lib/lv2 lv2info "$lv2_uri" || true)
expect_line "^\s*Name:\s+$name$" "$report" "lv2info: name"
expect_line "^\s*Author:\s+$maker$" "$report" "lv2info: maker"
expect_line "^\s*Bundle:\s+file://$root/usr/lib/lv2/$name.lv2/$" "$report" "lv2info: bundle found by URI"
echo "lv2info: $lv2_uri found in $root/usr/lib/lv2"
lv2_validate "$root/usr/lib/lv2/$name.lv2"/*.ttl >"$work/lv2_validate.log" 2>&1 \
  || { grep -v '^Skipping' "$work/lv2_validate.log"; fail "lv2_validate finds errors in the packaged bundle"; }
echo "lv2_validate: $(tail -n 1 "$work/lv2_validate.log")"

# Not the case that writes the build's reference render: the build's own test
# does that, and may be reading it back at this moment.
QUILLFERN_VST2_MODULE=$root/usr/lib/vst/$name.so offline "$vst2_test" --gtest_brief=1 '--gtest_filter=-Vst2Reference.*' \
  >"$work/vst2.log" 2>&1 \
  || { tail -n 30 "$work/vst2.log"; fail "the VST 2 module's tests fail on the packaged module"; }
echo "VST 2 host: $(grep -Eo '[0-9]+ tests? from [0-9]+ test suites? ran' "$work/vst2.log" | head -1) against the packaged module, all passed"

QUILLFERN_CLAP_MODULE=$root/usr/lib/clap/$name.clap offline "$clap_test" --gtest_brief=1 >"$work/clap.log" 2>&1 \
  || { tail -n 30 "$work/clap.log"; fail "the CLAP module's tests fail on the packaged module"; }
echo "CLAP host: $(grep -Eo '[0-9]+ tests? from [0-9]+ test suites? ran' "$work/clap.log" | head -1) against the packaged module, all passed"

scanners=/usr/lib/ardour7
if [ -x "$scanners/ardour-vst-scanner" ] && [ -x "$scanners/ardour-vst3-scanner" ]; then
  scan=$(LD_LIBRARY_PATH=$scanners offline "$scanners/ardour-vst-scanner" -v -f "$root/usr/lib/vst/$name.so" 2>&1 | grep -o '<VST2Info[^>]*>' || true)
  expect_line "id=\"$vst2_id\" name=\"$name\" creator=\"$maker\" .*n_inputs=\"2\" n_outputs=\"2\"" "$scan" "ardour-vst-scanner: ID, name, maker, I/O"
  scan=$(LD_LIBRARY_PATH=$scanners offline "$scanners/ardour-vst3-scanner" -v -f "$root/usr/lib/vst3/$name.vst3" 2>&1 | grep -o '<VST3Info[^>]*>' || true)
  expect_line "uid=\"$vst3_uid\" name=\"$name\" vendor=\"$maker\" .*n_inputs=\"2\" n_outputs=\"2\"" "$scan" "ardour-vst3-scanner: UID, name, maker, I/O"
  echo "Ardour's scanners: VST 2 and VST3 modules read"
else
  echo "Ardour's scanners left out: $scanners not found (install the ardour package)"
fi

mkdir "$work/run"
(cd "$work/run" && offline "$root/usr/bin/quillfern-render" >/dev/null)
[ -s "$work/run/quillfern-demo-processed.wav" ] || fail "the packaged renderer wrote no demo"
echo "packaged renderer: demo rendered"
