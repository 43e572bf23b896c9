#!/bin/sh
# Runs a Windows test program under wine64, headless, in the build folder's
# own Wine prefix (made and checked first, by wine-prefix.sh). Without a
# display, the null display driver still gives the framework its hidden
# message window, so timers and messages work; with one (xvfb-run), windows
# are drawn through X11. A crash ends the program instead of waiting in Wine's
# debugger.
set -eu
: "${WINEPREFIX:?the build sets WINEPREFIX}"
"$(dirname "$0")/wine-prefix.sh"
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
exec /usr/lib/wine/wine64 "$@"
