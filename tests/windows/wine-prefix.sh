#!/bin/sh
# Makes the Windows test programs' Wine prefix, once, and proves it works
# before any test runs in it. Making a prefix starts Wine's own services and
# writes its registry; on a loaded machine a program started while that is
# still settling can fail without a word. So the prefix is made in a step of
# its own, Wine's output is kept, a small program must run in it, and a
# failed attempt starts again from an empty folder (up to three times).
# QUILLFERN_WINE_DPI sets the display's dots per inch (96 when unset).
#
# Wine's Direct3D runs on the display's OpenGL (Mesa under Xvfb), whose native
# code raises floating-point exceptions of its own when a window first asks
# DXGI about its display: a host that unmasks them (the check of such hosts)
# would trap inside Wine, not inside the plug-in, which draws with GDI and
# never uses Direct3D. The prefixes run without it (renderer "no3d"), so that
# the check sees what the plug-in does; every other check passes either way.
set -eu
: "${WINEPREFIX:?set WINEPREFIX}"
export WINEPREFIX WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
ready="$WINEPREFIX/.quillfern-ready-no3d"
[ -f "$ready" ] && exit 0

# Test programs that start together make it once.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9> "$WINEPREFIX.lock"
flock 9
[ -f "$ready" ] && exit 0

log="$WINEPREFIX.log"
attempt=1
while :; do
  rm -rf "$WINEPREFIX"
  if {
    "$wine" wineboot -i &&
      "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f &&
      "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "${QUILLFERN_WINE_DPI:-96}" /f &&
      "$wine" reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d no3d /f &&
      "$server" -w &&
      "$wine" cmd /c echo quillfern-prefix-works
  } > "$log" 2>&1 && grep -q quillfern-prefix-works "$log"; then
    "$server" -w
    touch "$ready"
    exit 0
  fi
  echo "Wine prefix $WINEPREFIX: attempt $attempt failed; Wine said:" >&2
  tail -n 20 "$log" >&2
  "$server" -k 2> /dev/null || true
  [ $attempt -lt 3 ] || exit 1
  attempt=$((attempt + 1))
done
