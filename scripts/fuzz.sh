#!/usr/bin/env bash
# Builds the two fuzzers (clang: libFuzzer + AddressSanitizer +
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs the saved-state fuzzer
# for SECONDS (default 60), then the audio-input fuzzer (the renderer's reading
# path) for AUDIO_SECONDS (default 20).
#
#   scripts/fuzz.sh [SECONDS [AUDIO_SECONDS]]
#
# Each starts from its seeds and kept regressions (the saved-state one also
# from the stored states of releases); what it learns stays in
# build-fuzz/corpus/ and build-fuzz/audio-corpus/. An input that breaks an
# invariant is written to build-fuzz/findings/ and the script fails: fix the
# fault, then keep the input in tests/fuzz/regressions/ (or
# tests/fuzz/audio-regressions/) so that every test run replays it. Set QUILLFERN_BUILD_LOCK to a file to serialise the build with
# others on a shared machine (flock).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
audio_seconds=${2:-20}
build_dir=build-fuzz
started=$SECONDS

locked() {
  if [ -n "${QUILLFERN_BUILD_LOCK:-}" ]; then flock "$QUILLFERN_BUILD_LOCK" "$@"; else "$@"; fi
}
# The test command's table shows each part's time (QUILLFERN_TIMES names its file).
part_took() { [ -z "${QUILLFERN_TIMES:-}" ] || printf '%s\t%s\n' "$1" "$2" >> "$QUILLFERN_TIMES"; }

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Debug line tables name the build folder; share objects across clones anyway.
export CCACHE_NOHASHDIR=1
jobs="$(nproc 2>/dev/null || echo 2)"
locked cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQUILLFERN_SANITIZE=fuzzer \
  -DQUILLFERN_FORMATS=VST -DQUILLFERN_BUILD_TESTS=OFF -DQUILLFERN_BUILD_BENCHMARKS=OFF -DQUILLFERN_BUILD_TOOLS=ON
locked cmake --build "$build_dir" --parallel "$jobs" --target quillfern-fuzz-saved-state quillfern-fuzz-audio-input \
  TransientEngineTest
part_took build $((SECONDS - started))
echo "fuzz: built in $((SECONDS - started)) s"

# The engine's own tests as clang builds it: the same bits on every
# instruction set whichever compiler made them.
"$build_dir/tests/fuzz/TransientEngineTest" --gtest_brief=1 > "$build_dir/engine-test.log" 2>&1 || {
  tail -n 40 "$build_dir/engine-test.log"
  echo "fuzz: the engine's tests FAILED in the clang build; log in $build_dir/engine-test.log"
  exit 1
}
grep -h "same bits\|not compared" "$build_dir/engine-test.log" | sed 's/^/fuzz: clang build: /'

corpus="$build_dir/corpus"
findings="$build_dir/findings"
rm -rf "$findings"
mkdir -p "$corpus" "$findings"
cp -n tests/fixtures/*.bin "$corpus/"
# One large state, so that mutations reach the sizes a project file can hold.
python3 - "$corpus/large-state" <<'PY'
import struct, sys
xml = '<?xml version="1.0" encoding="UTF-8"?> <MYPLUGINSETTINGS dbEnable="0" dbDepth="0.25" dbRatio="0.75">'
i = 0
while len(xml) < 250000:
    xml += '<p%d a="%d">&#x41;&amp;<![CDATA[<x>]]><!-- c --></p%d>' % (i % 7, i, i % 7)
    i += 1
xml = (xml + '</MYPLUGINSETTINGS>').encode()
open(sys.argv[1], 'wb').write(struct.pack('<II', 0x21324356, len(xml)) + xml + b'\0')
PY

log="$build_dir/fuzz.log"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
# Function names and lines in reports (Debian's llvm-14).
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
status=0
run_started=$SECONDS
# States are a few hundred bytes, but a project file can hold any size: inputs
# up to 384 KiB.
"$build_dir/tests/fuzz/quillfern-fuzz-saved-state" -max_total_time="$seconds" -timeout=10 -max_len=393216 \
  -dict=tests/fuzz/saved-state.dict -artifact_prefix="$findings/" -print_final_stats=1 \
  "$corpus" tests/fuzz/seeds tests/fuzz/regressions >"$log" 2>&1 || status=$?

report() { # NAME LOG STATUS SECONDS CORPUS
  local executions
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$2" | tail -1)
  if [ "$3" -ne 0 ]; then
    tail -n 60 "$2"
    echo "fuzz: $1 FAILED after $((SECONDS - started)) s; input(s) in $findings/, log in $2"
    exit "$3"
  fi
  echo "fuzz: $1: ${executions:-?} executions in $4 s, no failure (corpus: $(ls "$5" | wc -l) inputs)"
}
part_took "saved states" $((SECONDS - run_started))
report saved-state "$log" "$status" "$seconds" "$corpus"

# Audio files: a file is read to its end however long, so inputs stay small
# (a few KiB of compressed audio already decode to minutes), and an input that
# takes more than a few seconds is a hang. It starts from the seeds, the
# regressions and the files other programs wrote (tests/fixtures/other-tools:
# a field recorder's take, a sampler's loops, a tagged FLAC...), of which it
# reads the first 16 KiB.
audio_corpus="$build_dir/audio-corpus"
audio_log="$build_dir/fuzz-audio.log"
mkdir -p "$audio_corpus"
status=0
run_started=$SECONDS
"$build_dir/tests/fuzz/quillfern-fuzz-audio-input" -max_total_time="$audio_seconds" -timeout=5 -max_len=16384 \
  -rss_limit_mb=1024 -artifact_prefix="$findings/" -print_final_stats=1 \
  "$audio_corpus" tests/fuzz/audio-seeds tests/fuzz/audio-regressions tests/fixtures/other-tools \
  >"$audio_log" 2>&1 || status=$?
part_took "audio files" $((SECONDS - run_started))
report audio-input "$audio_log" "$status" "$audio_seconds" "$audio_corpus"
echo "fuzz: total $((SECONDS - started)) s"
