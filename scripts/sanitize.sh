#!/usr/bin/env bash
# Builds the tests with a sanitizer and runs them.
#
#   scripts/sanitize.sh address   AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/:
#                                 every test that a sanitizer build defines
#   scripts/sanitize.sh thread    ThreadSanitizer in build-tsan/: the tests that run threads,
#                                 and the editor's and dialogs' tests
#
# A sanitizer build defines no real-host checks (tests/hosts: an instrumented
# module cannot load into the uninstrumented hosts) and no artwork generator,
# so that it builds by default exactly what its tests run. Only the VST 2
# module is built (its test loads it), and for address also the VST3 bundle,
# which its VST3 host test loads; no benchmarks. The tests run side by side,
# one per core. Set QUILLFERN_BUILD_LOCK to a file to serialise the
# builds with others on a shared machine (flock).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
kind=${1:-address}
started=$SECONDS

# Every processor starts an update-check thread; these also run the loopback
# server, many processors at once, or parameter changes from another thread.
# The editor's and the dialogs' tests run whole: the window's timer reads what
# the audio thread, the host and the update check write.
thread_programs=(ProcessorTest UpdateCheckTest StressTest EditorTest DialogTest)
thread_tests='^(Processor|UpdateCheck)\.|/ProcessorPaths\.|^Stress\.SixtyFour|(^|/)(Editor|Dialog|KnobStrip)[A-Za-z]*\.'

case $kind in
  address) build_dir=build-asan; targets=(); formats="VST;VST3" ;;
  thread) build_dir=build-tsan; targets=("${thread_programs[@]}"); formats=VST ;;
  *) echo "usage: $0 address|thread" >&2; exit 2 ;;
esac

locked() {
  if [ -n "${QUILLFERN_BUILD_LOCK:-}" ]; then flock "$QUILLFERN_BUILD_LOCK" "$@"; else "$@"; fi
}
# The test command's table shows each part's time (QUILLFERN_TIMES names its file).
part_took() { [ -z "${QUILLFERN_TIMES:-}" ] || printf '%s\t%s\n' "$1" "$2" >> "$QUILLFERN_TIMES"; }

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Debug line tables name the build folder; share objects across clones anyway.
export CCACHE_NOHASHDIR=1
jobs="$(nproc 2>/dev/null || echo 2)"
# As in the normal test build, the update check of the loaded VST 2 module
# goes to a loopback port where nothing listens.
locked cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUILLFERN_SANITIZE="$kind" \
  -DQUILLFERN_FORMATS="$formats" -DQUILLFERN_BUILD_BENCHMARKS=OFF -DQUILLFERN_WEB_HOST=localhost:9
build_args=(--build "$build_dir" --parallel "$jobs")
for t in "${targets[@]}"; do build_args+=(--target "$t"); done
locked cmake "${build_args[@]}"
part_took build $((SECONDS - started))
echo "sanitize $kind: built in $((SECONDS - started)) s"

# Stop at the first report. The one suppression is fontconfig's own
# once-per-process allocations (tests/sanitizers/lsan.supp).
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

ctest_args=(--test-dir "$build_dir" --output-on-failure --timeout 900 --no-tests=error -j "$jobs")
[ "$kind" = address ] || ctest_args+=(-R "$thread_tests")
tests_started=$SECONDS
status=0
ctest "${ctest_args[@]}" || status=$?
part_took tests $((SECONDS - tests_started))
[ $status -eq 0 ] || exit $status
echo "sanitize $kind: passed in $((SECONDS - started)) s"
