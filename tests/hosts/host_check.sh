#!/bin/bash
# Loads a built plug-in in real Linux hosts, headless, and checks what they
# report for it and, in Ardour, that it sounds exactly like our renderer.
#
# usage: host_check.sh ardour vst2|vst3|lv2 ARTEFACT ID NAME MAKER RENDERER
#        host_check.sh qtractor ARTEFACT HEX_ID NAME       (VST 2 module)
#        host_check.sh qtractor-clap ARTEFACT NAME         (CLAP module)
#        host_check.sh lv2info ARTEFACT URI NAME MAKER     (LV2 bundle)
# ARTEFACT is the module file or bundle folder; ID is what Ardour calls the
# plug-in by (VST 2: decimal four-character code, VST3: class UID, LV2: URI).
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")" && pwd)
usage() { sed -n '5,10p' "$0" | cut -c3-; exit 2; }
case "${1:-} $#" in
  "ardour 7" | "qtractor 4" | "qtractor-clap 3" | "lv2info 5") mode=$1; shift ;;
  *) usage ;;
esac

# The region gain in Ardour (see ardour_check.lua) and the settings made through the hosts.
gain=4
depth=0.8
snap=0.35

work=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-hosts.XXXXXX")
started=$SECONDS
finish() {
  local status=$?
  if [ $status -eq 0 ]; then rm -rf "$work"; else echo "FAILED; files kept in $work"; fi
  echo "took $((SECONDS - started)) s"
}
trap finish EXIT

# Hosts keep caches and settings in the home folder: start from an empty one.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

# Every instance starts a check for a newer version; without a network of its
# own it fails at once instead of asking a name server outside.
if unshare -rn true 2>/dev/null; then
  offline() { unshare -rn "$@"; }
  echo "network: none (own namespace)"
else
  offline() { "$@"; }
  echo "network: shared (unshare not permitted)"
fi

fail() { echo "FAIL: $*"; exit 1; }

# Copied, so that the hosts' caches can be made newer than the plug-in
# without touching the build's own files.
copy_artefact() {
  mkdir -p "$work/plugins"
  cp -R "$1" "$work/plugins/"
  find "$work/plugins" -exec touch -d '-1 min' {} +
  echo "$work/plugins/$(basename "$1")"
}

expect_line() { # PATTERN TEXT WHAT
  grep -Eq -- "$1" <<<"$2" || fail "$3 not reported as expected (wanted /$1/)"
}

ardour() {
  local format=$1 artefact=$2 id=$3 name=$4 maker=$5 renderer=$6 type plugin
  plugin=$(copy_artefact "$artefact")
  case $format in
    vst2) type=LXVST; export LXVST_PATH=$work/plugins ;;
    vst3) type=VST3; export VST3_PATH=$work/plugins ;;
    lv2) type=LV2; export LV2_PATH=$work/plugins ;;
    *) fail "unknown format $format" ;;
  esac

  # Headless Ardour reads only its plug-in caches, which the scanners write.
  local scan
  case $format in
    vst2)
      scan=$(LD_LIBRARY_PATH=/usr/lib/ardour7 offline /usr/lib/ardour7/ardour-vst-scanner -v -f "$plugin" 2>&1 | grep -o '<VST2Info[^>]*>' || true)
      echo "$scan"
      expect_line "id=\"$id\" name=\"$name\" creator=\"$maker\" .*n_inputs=\"2\" n_outputs=\"2\"" "$scan" "ardour-vst-scanner: ID, name, maker, I/O" ;;
    vst3)
      scan=$(LD_LIBRARY_PATH=/usr/lib/ardour7 offline /usr/lib/ardour7/ardour-vst3-scanner -v -f "$plugin" 2>&1 | grep -o '<VST3Info[^>]*>' || true)
      echo "$scan"
      expect_line "uid=\"$id\" name=\"$name\" vendor=\"$maker\" .*n_inputs=\"2\" n_outputs=\"2\"" "$scan" "ardour-vst3-scanner: UID, name, maker, I/O" ;;
  esac

  local log=$work/ardour.log status=0
  offline timeout 150 stdbuf -oL ardour7-lua "$here/ardour_check.lua" "$work/session" "$type" "$id" \
    "$gain" "Depth=$depth" "Snap=$snap" >"$log" 2>&1 || status=$?
  local report
  report=$(grep -E '^(PLUGIN|IO|REGION| ?PARAM| ?PROPERTY|RELOADED|SET) ' "$log" || true)
  echo "$report"
  [ $status -eq 0 ] || { tail -n 20 "$log"; fail "ardour7-lua exited with $status"; }
  expect_line "^PLUGIN type=[^ ]+ name=\"$name\" maker=\"$maker\" unique_id=$id " "$report" "Ardour: name, maker, ID"
  expect_line '^IO natural in=2 out=2 configured in=2 out=2 ' "$report" "Ardour: 2 in, 2 out"

  # What Ardour played into the plug-in: the recording, at the region's gain.
  local files
  mapfile -t files < <(grep '^SOURCE ' "$log" | cut -d' ' -f2-)
  [ ${#files[@]} -eq 2 ] || fail "expected 2 recorded channels, got ${#files[@]}"
  python3 "$here/wavtool.py" join "$work/input.wav" "$gain" "${files[@]}"
  offline "$renderer" "$work/input.wav" "$work/expected-defaults.wav" >/dev/null
  offline "$renderer" --depth "$depth" --snap "$snap" "$work/input.wav" "$work/expected-set.wav" >/dev/null

  local ok=1 render reference
  for render in defaults set reloaded; do
    mapfile -t files < <(grep "^OUTPUT $render " "$log" | cut -d' ' -f3-)
    python3 "$here/wavtool.py" join "$work/$render.wav" 1 "${files[@]}"
    reference=set
    [ $render = defaults ] && reference=defaults
    echo "$format in Ardour, render '$render' vs our renderer at $reference:"
    python3 "$here/wavtool.py" cmp "$work/expected-$reference.wav" "$work/$render.wav" "$work/input.wav" || ok=0
  done
  [ $ok -eq 1 ] || fail "Ardour's $format renders differ from ours"
}

qtractor() {
  local artefact=$1 id=$2 name=$3 plugin report
  plugin=$(copy_artefact "$artefact")
  report=$(echo "VST:$plugin" | offline /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan 2>&1 | grep '^VST|' || true)
  echo "$report"
  # type|name|audio in:out|midi in:out|controls in:out|flags|file|index|unique ID
  expect_line "^VST\|$name\|2:2\|0:0\|[0-9]+:[0-9]+\|[^|]*\|$plugin\|0\|$id$" "$report" "qtractor: name, 2:2 audio, ID"
}

# The scanner reads the descriptor and an instance: 2:2 audio, no MIDI, three
# parameters in, none out, an editor, state and realtime processing.
qtractor_clap() {
  local artefact=$1 name=$2 plugin report
  plugin=$(copy_artefact "$artefact")
  report=$(echo "CLAP:$plugin" | offline /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan 2>&1 | grep '^CLAP|' || true)
  echo "$report"
  expect_line "^CLAP\|$name\|2:2\|0:0\|3:0\|GUI,EXT,RT\|$plugin\|0\|0x[0-9a-f]+$" "$report" "qtractor: CLAP name, 2:2 audio, 3 parameters, editor"
}

lv2info_check() {
  local artefact=$1 uri=$2 name=$3 maker=$4 bundle report
  bundle=$(copy_artefact "$artefact")
  report=$(LV2_PATH=$work/plugins lv2info "$uri" || true)
  grep -P '^\t(Name|Author|Bundle|Binary):' <<<"$report" | sed -E 's/\s+/ /g' || true
  echo "Ports: $(grep -oP '^\t\tSymbol:\s+\K\S+' <<<"$report" | paste -sd' ')"
  expect_line "^\s*Name:\s+$name$" "$report" "lv2info: name"
  expect_line "^\s*Author:\s+$maker$" "$report" "lv2info: maker"
  expect_line "^\s*Bundle:\s+file://$bundle/$" "$report" "lv2info: bundle found by URI"
  local inputs outputs
  inputs=$(grep -A1 'lv2core#AudioPort' <<<"$report" | grep -c 'lv2core#InputPort' || true)
  outputs=$(grep -A1 'lv2core#AudioPort' <<<"$report" | grep -c 'lv2core#OutputPort' || true)
  echo "audio ports: $inputs in, $outputs out"
  [ "$inputs:$outputs" = 2:2 ] || fail "lv2info: expected 2 audio inputs and 2 outputs"
}

case $mode in
  ardour) ardour "$@" ;;
  qtractor) qtractor "$@" ;;
  qtractor-clap) qtractor_clap "$@" ;;
  lv2info) lv2info_check "$@" ;;
esac
