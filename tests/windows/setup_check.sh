#!/usr/bin/env bash
# The Windows setup program in a fresh Wine prefix, as an administrator would
# run it: silent installs (default folders, the folder hosts register, /D=),
# the test hosts loading the modules (VST3, VST 2, CLAP) from where they were installed, a second
# install over the first, and a silent uninstall that takes away exactly what
# was installed. Another maker's plug-ins are in both plug-in folders before
# the first install, and must come through unchanged.
#
# usage: setup_check.sh SETUP.exe PREFIX VST3_HOST.exe VST2_HOST.exe CLAP_HOST.exe
set -uo pipefail
setup=$1 prefix=$2 vst3_host=$3 vst2_host=$4 clap_host=$5
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
passed=0 failed=0

check() { # what, command...
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}
win() { "$wine" "$@" < /dev/null; "$server" -w; }
c=$prefix/drive_c
programs="$c/Program Files"
vst3="$programs/Common Files/VST3/Quillfern.vst3/Contents/x86_64-win/Quillfern.vst3"
clap="$programs/Common Files/CLAP/Quillfern.clap"
uninstaller="$programs/KORVIN-AUDIO/Quillfern/Uninstall Quillfern.exe"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern'
reg_value() { "$wine" reg query "$key" /v "$1" /reg:64 < /dev/null 2> /dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
winepath_of() { echo "Z:${1//\//\\}"; }
count_named() { find "$c" -iname "$1" -type f | wc -l; }
# Every file and folder under drive C, but for Wine's own and the user's.
snapshot() { (cd "$c" && find . -path ./windows -prune -o -path ./users -prune -o -print | LC_ALL=C sort); }

# 0. The setup program's own version resource.
resource=$(x86_64-w64-mingw32-windres --input-format=coff -i "$setup" -O rc 2> /dev/null)
for value in '"CompanyName", "KORVIN-AUDIO"' '"ProductName", "Quillfern"' '"FileVersion", "1.0.1"' '"ProductVersion", "1.0.1"'; do
  check "version resource: $value" grep -qF "VALUE $value" <<< "$resource"
done

rm -rf "$prefix" "$prefix.lock" "$prefix.log"
"$here/wine-prefix.sh" || exit 1

# Another maker's VST3 bundle in the VST3 folder, which the setup program did
# not make and must not take away.
others="$programs/Common Files/VST3/Other Maker.vst3"
mkdir -p "$others/Contents/x86_64-win" "$others/Contents/Resources"
echo "another maker's module" > "$others/Contents/x86_64-win/Other Maker.vst3"
echo "another maker's picture" > "$others/Contents/Resources/knob.png"
others_sum() { (cd "$others" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum); }
others_before=$(others_sum)
before=$(snapshot)

# 1. Silent install into a prefix without a registered VST 2 folder.
win "$setup" /S
check "the VST3 module in Common Files\\VST3" test -f "$vst3"
check "the CLAP module in Common Files\\CLAP" test -f "$clap"
check "the VST 2 module in Program Files\\VSTPlugins" test -f "$programs/VSTPlugins/Quillfern.dll"
check "the uninstaller" test -f "$uninstaller"
check "display name" test "$(reg_value DisplayName)" = "Quillfern 1.0.1"
check "display version" test "$(reg_value DisplayVersion)" = "1.0.1"
check "publisher" test "$(reg_value Publisher)" = "KORVIN-AUDIO"
check "uninstall string" test "$(reg_value UninstallString)" = '"C:\Program Files\KORVIN-AUDIO\Quillfern\Uninstall Quillfern.exe"'
size=$(reg_value EstimatedSize)
check "estimated size in KB ($size)" test $((size)) -gt 1000

# 2. The test hosts load the modules from where they were installed.
check "the VST3 host loads the installed bundle" env QUILLFERN_VST3_BUNDLE='C:\Program Files\Common Files\VST3\Quillfern.vst3' \
  "$wine" "$vst3_host" --gtest_brief=1 '--gtest_filter=Vst3Module.*-*Editor*'
check "the VST 2 host loads the installed module" env QUILLFERN_VST2_MODULE='C:\Program Files\VSTPlugins\Quillfern.dll' \
  "$wine" "$vst2_host" --gtest_brief=1 '--gtest_filter=Vst2Table.*:WindowsModule.SoundsLike*'
check "the CLAP host loads the installed module" env QUILLFERN_CLAP_MODULE='C:\Program Files\Common Files\CLAP\Quillfern.clap' \
  "$wine" "$clap_host" --gtest_brief=1 '--gtest_filter=ClapModuleTest.*:ClapProcessTest.SoundsLike*'
"$server" -w
check "the other maker's VST3 bundle untouched by the install" test "$(others_sum)" = "$others_before"

# 3. Installing again leaves one copy of each file.
win "$setup" /S
check "one VST3 module" test "$(count_named Quillfern.vst3)" -eq 1
check "one VST 2 module" test "$(count_named Quillfern.dll)" -eq 1
check "one CLAP module" test "$(count_named Quillfern.clap)" -eq 1
check "one uninstaller" test "$(count_named 'Uninstall Quillfern.exe')" -eq 1

# 4. /D= moves the VST 2 module; the folder made for it before goes, being empty.
# As typed at a command prompt: /D= comes last, unquoted even with spaces.
win cmd /c "$(winepath_of "$setup") /S /D=C:\Studio Plug-ins\VST2"
check "the VST 2 module in the /D= folder" test -f "$c/Studio Plug-ins/VST2/Quillfern.dll"
check "the earlier folder gone" test ! -e "$programs/VSTPlugins"
check "one VST 2 module after /D=" test "$(count_named Quillfern.dll)" -eq 1

# 5. The folder that hosts register is the default, and a user's file there stays.
"$wine" reg add 'HKLM\SOFTWARE\VST' /v VSTPluginsPath /d 'C:\Hosts\VST Plug-ins' /f /reg:64 > /dev/null 2>&1 < /dev/null
mkdir -p "$c/Hosts/VST Plug-ins"
echo "someone else's plug-in" > "$c/Hosts/VST Plug-ins/Other.dll"
win "$setup" /S
check "the VST 2 module in the registered folder" test -f "$c/Hosts/VST Plug-ins/Quillfern.dll"
check "one VST 2 module in the end" test "$(count_named Quillfern.dll)" -eq 1
check "the /D= folders gone" test ! -e "$c/Studio Plug-ins"

# 6. Silent uninstall: our files, the folders we made and the key go; the user's file stays.
win "$uninstaller" /S
check "the VST3 module removed" test ! -e "$vst3"
check "the CLAP module and the CLAP folder made for it removed" test ! -e "$programs/Common Files/CLAP"
check "the VST 2 module removed" test ! -e "$c/Hosts/VST Plug-ins/Quillfern.dll"
check "the user's file kept" test -f "$c/Hosts/VST Plug-ins/Other.dll"
check "the other maker's VST3 bundle untouched by the uninstall" test "$(others_sum)" = "$others_before"
check "the VST3 folder kept, holding it" test -d "$programs/Common Files/VST3"
check "the uninstall key removed" test -z "$(reg_value DisplayName)"
rm -rf "$c/Hosts"
after=$(snapshot)
check "nothing else left or taken: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')" test "$before" = "$after"

"$server" -k 2> /dev/null
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
