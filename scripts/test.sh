#!/usr/bin/env bash
# Every test on a fresh machine: installs the Debian packages, builds, runs
# CTest, then the sanitizer builds, a bounded fuzzing run and the Windows
# modules under Wine. Each step is timed; every step after
# the build runs even if an earlier one fails, and any failure fails the whole.
# A step that exits 77 was skipped. The end is one table: each step's time and
# verdict, with the parts (building, testing...) that the steps report.
#
# The test build points the plug-in modules' update check at a port on this
# machine where nothing listens, so that the modules that tests load in real
# hosts never look up or contact the maker's server.
#
# On a shared machine, QUILLFERN_BUILD_LOCK names a lock file held while compiling.
set -euo pipefail
cd "$(dirname "$0")/.."
export QUILLFERN_BUILD_DIR="${QUILLFERN_BUILD_DIR:-build-tests}"
jobs="$(nproc 2>/dev/null || echo 2)"
QUILLFERN_TIMES="$(mktemp)"
export QUILLFERN_TIMES
trap 'rm -f "$QUILLFERN_TIMES"' EXIT

locked() { if [ -n "${QUILLFERN_BUILD_LOCK:-}" ]; then flock "$QUILLFERN_BUILD_LOCK" "$@"; else "$@"; fi; }
duration() { if [ "$1" -ge 60 ]; then echo "$(($1 / 60)) min $(($1 % 60)) s"; else echo "$1 s"; fi; }

rows=() failed=() skipped=()
step() { # NAME COMMAND...
  local name=$1 started=$SECONDS status=0 verdict part seconds
  shift
  echo "== $name"
  : > "$QUILLFERN_TIMES"
  "$@" || status=$?
  case $status in
    0) verdict=passed ;;
    77) verdict=skipped; skipped+=("$name") ;;
    *) verdict="FAILED ($status)"; failed+=("$name") ;;
  esac
  echo "== $name: $(duration $((SECONDS - started))), $verdict"
  rows+=("$(printf '%-34s %14s  %s' "$name" "$(duration $((SECONDS - started)))" "$verdict")")
  while IFS=$'\t' read -r part seconds; do
    rows+=("$(printf '  %-32s %14s' "$part" "$(duration "$seconds")")")
  done < "$QUILLFERN_TIMES"
  return $status
}

if step "Debian packages" scripts/setup.sh all \
  && step "build" locked scripts/build.sh -DQUILLFERN_WEB_HOST=localhost:9; then
  # Side by side, one test per core; a test that needs the machine alone says
  # so (RUN_SERIAL).
  step "CTest" ctest --test-dir "$QUILLFERN_BUILD_DIR" --output-on-failure --timeout 600 -j "$jobs" || true
  step "address sanitizer" scripts/sanitize.sh address || true
  step "thread sanitizer" scripts/sanitize.sh thread || true
  step "fuzzing" scripts/fuzz.sh 60 || true
  step "Windows" scripts/windows.sh || true
fi

echo
echo "== The test command, step by step ($jobs cores):"
printf '%-34s %14s  %s\n' step time verdict
printf '%s\n' "${rows[@]}"
printf '%-34s %14s\n' "in all" "$(duration $SECONDS)"
[ ${#skipped[@]} -eq 0 ] || echo "SKIPPED: ${skipped[*]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
