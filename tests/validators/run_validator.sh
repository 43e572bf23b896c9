#!/usr/bin/env bash
# Runs one of the trade's validators on a built module and keeps its whole
# output in LOG. Passes only when the tool exits 0 and its own verdict says
# every test passed: the validator's "Result" line, pluginval's last word.
#
# usage: run_validator.sh LOG vst3|pluginval TOOL ARGS...
set -uo pipefail
log=$1 kind=$2
shift 2
mkdir -p "$(dirname "$log")"
"$@" > "$log" 2>&1
status=$?

case $kind in
  vst3) verdict=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$log" | tail -n 1)
        passed=$([[ $verdict =~ ,\ 0\ tests\ failed ]] && echo yes) ;;
  pluginval) verdict=$(grep -v '^[[:space:]]*$' "$log" | tail -n 1)
             passed=$([ "$verdict" = SUCCESS ] && echo yes) ;;
  *) echo "unknown validator kind '$kind'" >&2; exit 2 ;;
esac

if [ $status -eq 0 ] && [ "${passed:-}" = yes ]; then
  echo "passed: ${verdict} (output in $log)"
  exit 0
fi
# The failing tests' own words, then the whole output for the record.
grep -E 'ERROR|FAILED|Error|!!!' "$log" | head -n 40
echo "--- whole output ($log) ---"
cat "$log"
echo "FAILED: exit status $status, verdict '${verdict:-none}'"
exit 1
