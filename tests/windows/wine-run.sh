#!/bin/sh
# Runs a Windows test program under wine64, headless, in the build folder's
# own Wine prefix (made on first use). Without a display, the null display
# driver still gives the framework its hidden message window, so timers and
# messages work; with one (xvfb-run), windows are drawn through X11. A crash
# ends the program instead of waiting in Wine's debugger.
set -eu
: "${WINEPREFIX:?the build sets WINEPREFIX}"
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/.quillfern-ready" ]; then
  "$wine" wineboot -i > /dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f > /dev/null 2>&1
  /usr/lib/wine/wineserver -w
  touch "$WINEPREFIX/.quillfern-ready"
fi
exec "$wine" "$@"
