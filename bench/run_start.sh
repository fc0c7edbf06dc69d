#!/usr/bin/env bash
# What ./run costs before the program starts when everything is built: `./run --version`
# beside `mirvo --version` started directly, taken in turns, as min / median of each and of
# the difference over the pairs.
#
#   bench/run_start.sh [RUNS]     (default 30)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-30}"
"$here/run" --version >/dev/null # builds when needed
python3 - "$here" "$runs" <<'PY'
import statistics, subprocess, sys, time
here, runs = sys.argv[1], int(sys.argv[2])
def once(cmd):
    t = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - t) * 1000
via_run, direct = [], []
for _ in range(runs):
    via_run.append(once([here + "/run", "--version"]))
    direct.append(once([here + "/build/release/mirvo", "--version"]))
diff = [a - b for a, b in zip(via_run, direct)]
for name, v in (("./run --version", via_run), ("mirvo --version", direct), ("difference", diff)):
    print(f"{name:18} min {min(v):6.1f} ms  median {statistics.median(v):6.1f} ms")
PY
