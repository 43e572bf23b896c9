#!/bin/bash
# Opens the editor in a real host on a virtual display and checks that the
# host shows exactly the pixels of the off-screen editor at default settings.
# With QUILLFERN_DESKTOP_SCALE=2 the desktop announces 200 % over XSETTINGS
# (xsettingsd, as GNOME and other GTK desktops do), and the host must show the
# editor drawn at twice the size from the 2x pictures.
#
# usage: editor_check.sh jalv LV2_BUNDLE URI SNAPSHOT_TOOL [SCREENSHOT_OUT]
#        editor_check.sh standalone STANDALONE_APP SNAPSHOT_TOOL [SCREENSHOT_OUT]
#        editor_check.sh vst3 VST3_WINDOW_HOST VST3_BUNDLE SNAPSHOT_TOOL [SCREENSHOT_OUT]
set -euo pipefail
scale=${QUILLFERN_DESKTOP_SCALE:-1}

mode=${1:-}
case "$mode $#" in
  "jalv 4" | "jalv 5") bundle=$2; uri=$3; tool=$4; keep=${5:-} ;;
  "standalone 3" | "standalone 4") app=$2; tool=$3; keep=${4:-} ;;
  "vst3 4" | "vst3 5") app=$2; bundle=$3; tool=$4; keep=${5:-} ;;
  *) sed -n '8,10p' "$0" | cut -c3-; exit 2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-editor.XXXXXX")
pids=()
finish() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ $status -eq 0 ]; then rm -rf "$work"; else echo "FAILED; files kept in $work"; fi
}
trap finish EXIT

# A private home, display and JACK server for this run.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Xvfb takes a display number only while it is free (its lock file) and says
# so once it listens (-displayfd); a number that a check running beside this
# one took first sends it to the next. (Not from 0: programs without DISPLAY
# fall back to :0.)
display=$((100 + $$ % 400))
for _ in $(seq 20); do
  : >"$work/display"
  Xvfb ":$display" -displayfd 3 -screen 0 $((1280 * scale))x$((900 * scale))x24 -nolisten tcp \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] || ! kill -0 $xvfb 2>/dev/null && break
    sleep 0.1
  done
  [ -s "$work/display" ] && break
  kill $xvfb 2>/dev/null || true
  display=$((display + 1))
done
pids+=($xvfb)
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$display"
if [ "$scale" != 1 ]; then
  printf 'Xft/DPI %d\nGdk/WindowScalingFactor %d\nGdk/UnscaledDPI %d\n' \
    $((96 * 1024 * scale)) "$scale" $((96 * 1024)) > "$work/xsettings.conf"
  xsettingsd -c "$work/xsettings.conf" >"$work/xsettingsd.log" 2>&1 &
  pids+=($!)
  sleep 0.5
fi

# The editor shows the defaults after its first poll; give the host time to
# map its window and the poll time to run.
wait_and_find() {
  local shot=$work/screen.png
  for _ in $(seq 30); do
    sleep 1
    import -window root "$shot" 2>/dev/null || continue
    if "$tool" find "$shot" "$work/host.png" "$scale"; then
      [ -z "$keep" ] || cp "$work/host.png" "$keep"
      return 0
    fi
  done
  echo "FAIL: the host never showed the editor's pixels"
  return 1
}

case $mode in
  jalv)
    export JACK_DEFAULT_SERVER=quillfern$$ LV2_PATH=$work/lv2
    mkdir -p "$LV2_PATH"
    cp -R "$bundle" "$LV2_PATH/"
    jackd -r -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
    pids+=($!)
    sleep 2
    jalv.gtk3 "$uri" >"$work/jalv.log" 2>&1 &
    pids+=($!)
    ;;
  standalone)
    "$app" >"$work/standalone.log" 2>&1 &
    pids+=($!)
    ;;
  vst3)
    "$app" "$bundle" >"$work/vst3.log" 2>&1 &
    pids+=($!)
    ;;
esac
wait_and_find
