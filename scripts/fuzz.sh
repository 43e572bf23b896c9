#!/usr/bin/env bash
# Builds the saved-state fuzzer (clang: libFuzzer + AddressSanitizer +
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs it for SECONDS (default 60).
#
#   scripts/fuzz.sh [SECONDS]
#
# It starts from the seeds, the kept regressions and the stored states of
# releases; what it learns stays in build-fuzz/corpus/. An input that breaks
# an invariant is written to build-fuzz/findings/ and the script fails: fix the
# fault, then keep the input in tests/fuzz/regressions/ so that every test run
# replays it. Set QUILLFERN_BUILD_LOCK to a file to serialise the build with
# others on a shared machine (flock).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
build_dir=build-fuzz
started=$SECONDS

locked() {
  if [ -n "${QUILLFERN_BUILD_LOCK:-}" ]; then flock "$QUILLFERN_BUILD_LOCK" "$@"; else "$@"; fi
}

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Debug line tables name the build folder; share objects across clones anyway.
export CCACHE_NOHASHDIR=1
jobs="$(nproc 2>/dev/null || echo 2)"
locked cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQUILLFERN_SANITIZE=fuzzer \
  -DQUILLFERN_FORMATS=VST -DQUILLFERN_BUILD_TESTS=OFF -DQUILLFERN_BUILD_BENCHMARKS=OFF -DQUILLFERN_BUILD_TOOLS=OFF
locked cmake --build "$build_dir" --parallel "$jobs" --target quillfern-fuzz-saved-state
echo "fuzz: built in $((SECONDS - started)) s"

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
# States are a few hundred bytes, but a project file can hold any size: inputs
# up to 384 KiB.
"$build_dir/tests/fuzz/quillfern-fuzz-saved-state" -max_total_time="$seconds" -timeout=10 -max_len=393216 \
  -dict=tests/fuzz/saved-state.dict -artifact_prefix="$findings/" -print_final_stats=1 \
  "$corpus" tests/fuzz/seeds tests/fuzz/regressions >"$log" 2>&1 || status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "fuzz: FAILED after $((SECONDS - started)) s; input(s) in $findings/, log in $log"
  exit "$status"
fi
echo "fuzz: ${executions:-?} executions in ${seconds} s, no failure (corpus: $(ls "$corpus" | wc -l) inputs); total $((SECONDS - started)) s"
