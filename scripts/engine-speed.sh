#!/usr/bin/env bash
# The engine's cost per frame on Linux and on Windows (the cross-built
# benchmarks under wine64) in one run, side by side, on each instruction set
# its vector maths can pick; then, on Linux, the processor against the peer
# plug-in. Runs the benchmarks that scripts/test.sh and scripts/windows.sh
# build, in build-tests/ and build-windows/, building them if missing.
#   scripts/engine-speed.sh [ROUNDS]   (3 by default; the median of each is shown)
#
# On a shared machine, QUILLFERN_BUILD_LOCK names a lock file held while compiling.
set -euo pipefail
cd "$(dirname "$0")/.."
linux_dir="${QUILLFERN_BUILD_DIR:-build-tests}"
windows_dir="${QUILLFERN_WINDOWS_BUILD_DIR:-build-windows}"
rounds="${1:-3}"
filter='^Engine/StereoDrums(/(sse2|avx2|avx512))?$'

locked() { if [ -n "${QUILLFERN_BUILD_LOCK:-}" ]; then flock "$QUILLFERN_BUILD_LOCK" "$@"; else "$@"; fi; }
for dir in "$linux_dir" "$windows_dir"; do
  [ -f "$dir/CMakeCache.txt" ] || { echo "engine-speed: $dir is not configured (scripts/test.sh, scripts/windows.sh)" >&2; exit 1; }
  locked cmake --build "$dir" --target quillfern-bench --parallel 2 > /dev/null
done

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# Taken in turn, so that whatever else the machine does weighs on both alike.
for round in $(seq "$rounds"); do
  "$linux_dir/bench/quillfern-bench" --benchmark_filter="$filter" > "$out/linux-$round.txt" 2> /dev/null
  WINEPREFIX="$(pwd)/$windows_dir/wine-prefix" tests/windows/wine-run.sh \
    "$windows_dir/bench/quillfern-bench.exe" --benchmark_filter="$filter" > "$out/windows-$round.txt" 2> /dev/null
done
WINEPREFIX="$(pwd)/$windows_dir/wine-prefix" /usr/lib/wine/wineserver -k 2> /dev/null || true

python3 - "$out" "$rounds" <<'PY'
import re, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])

def table(path):
    # The ratio reporter's table: case, ns/frame, realtime x, vs copy.
    rows = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        m = re.match(r"^(Engine/\S+)\s+([0-9.]+)\s+[0-9.]+\s+[0-9.]+\s*$", line)
        if m:
            rows[m.group(1)] = float(m.group(2))
    return rows

runs = {side: [table(f"{out}/{side}-{r}.txt") for r in range(1, rounds + 1)] for side in ("linux", "windows")}
cases = sorted({c for side in runs.values() for run in side for c in run}, key=lambda c: (c.count("/"), c))
print(f"\n{'case (ns per stereo frame, median of ' + str(rounds) + ')':<48} {'Linux':>9} {'Windows':>9} {'Win/Linux':>10}")
for case in cases:
    med = {s: statistics.median([r[case] for r in runs[s] if case in r]) if any(case in r for r in runs[s]) else None
           for s in runs}
    if med["linux"] is None or med["windows"] is None:
        continue
    print(f"{case:<48} {med['linux']:>9.2f} {med['windows']:>9.2f} {med['windows'] / med['linux']:>9.2f}x")
PY

echo
"$linux_dir/bench/quillfern-bench" --benchmark_filter='^Compare/OursAndPeerInTurn' 2> /dev/null | grep '^ours / peer' \
  || echo "engine-speed: no peer comparison (the peer plug-in is not installed or could not run)"
