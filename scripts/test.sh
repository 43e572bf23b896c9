#!/usr/bin/env bash
# Every test on a fresh machine: installs the Debian packages, builds, runs CTest.
#
# The test build points the plug-in modules' update check at a port on this
# machine where nothing listens, so that the modules that tests load in real
# hosts never look up or contact the maker's server.
set -euo pipefail
cd "$(dirname "$0")/.."
export QUILLFERN_BUILD_DIR="${QUILLFERN_BUILD_DIR:-build-tests}"
scripts/setup.sh all
scripts/build.sh -DQUILLFERN_WEB_HOST=localhost:9
ctest --test-dir "$QUILLFERN_BUILD_DIR" --output-on-failure --timeout 600 -LE validators

# Then the trade's validators, the sanitizer builds, a bounded fuzzing run and
# the Windows module under Wine, each timed; every one runs even if an earlier
# one fails, and any failure fails the whole. A step that exits 77 was skipped.
failed=() skipped=()
for step in "scripts/validate.sh" "scripts/sanitize.sh address" "scripts/sanitize.sh thread" "scripts/fuzz.sh 60" \
  "scripts/windows.sh"; do
  started=$SECONDS
  status=0
  $step || status=$?
  case $status in
    0) verdict=passed ;;
    77) verdict=skipped; skipped+=("$step") ;;
    *) verdict="FAILED ($status)"; failed+=("$step") ;;
  esac
  echo "== $step: $((SECONDS - started)) s, $verdict"
done
[ ${#skipped[@]} -eq 0 ] || echo "SKIPPED: ${skipped[*]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
