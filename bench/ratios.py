#!/usr/bin/env python3
"""Runs a Google Benchmark executable with repetitions in random order and reports each
benchmark's wall and CPU time as min / median, and each pair's ratio as min / median over
the repetitions of the same run (repetition i of one divided by repetition i of the other).

  bench/ratios.py BENCH [--repetitions N] [--filter REGEX] [--min-time S]
                  [--pair NAME:REFERENCE ...] [--json FILE]

NAME and REFERENCE are benchmark names as the executable prints them (BM_AddCard/32767).
"""
import argparse
import json
import statistics
import subprocess
import sys
import tempfile


def run(bench, repetitions, regex, min_time, extra):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        cmd = [
            bench,
            f"--benchmark_repetitions={repetitions}",
            "--benchmark_enable_random_interleaving=true",
            "--benchmark_report_aggregates_only=false",
            f"--benchmark_out={out.name}",
            "--benchmark_out_format=json",
            "--benchmark_format=console",
        ]
        if regex:
            cmd.append(f"--benchmark_filter={regex}")
        if min_time:
            cmd.append(f"--benchmark_min_time={min_time}")
        cmd += extra
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        with open(out.name) as f:
            return json.load(f)


def times(report):
    """name -> {'real': [...], 'cpu': [...]} in repetition order, in nanoseconds."""
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    out = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b["run_name"]
        k = scale[b.get("time_unit", "ns")]
        entry = out.setdefault(name, {"real": {}, "cpu": {}})
        rep = b.get("repetition_index", 0)
        entry["real"][rep] = b["real_time"] * k
        entry["cpu"][rep] = b["cpu_time"] * k
    return out


def fmt(ns):
    for unit, k in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= k:
            return f"{ns / k:.3g} {unit}"
    return f"{ns:.3g} ns"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("bench")
    p.add_argument("--repetitions", type=int, default=9)
    p.add_argument("--filter", default="")
    p.add_argument("--min-time", default="")
    p.add_argument("--pair", action="append", default=[])
    p.add_argument("--json", default="")
    args, extra = p.parse_known_args()

    report = run(args.bench, args.repetitions, args.filter, args.min_time, extra)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)
    t = times(report)
    print(f"{'benchmark':44} {'wall min / median':>24} {'CPU min / median':>24}")
    for name, e in t.items():
        real, cpu = list(e["real"].values()), list(e["cpu"].values())
        print(f"{name:44} {fmt(min(real)):>11} / {fmt(statistics.median(real)):<10}"
              f" {fmt(min(cpu)):>11} / {fmt(statistics.median(cpu)):<10}")
    status = 0
    if args.pair:
        print(f"\n{'ratio (same repetition)':44} {'wall min / median':>24} {'CPU min / median':>24}")
    for pair in args.pair:
        name, ref = pair.split(":")
        if name not in t or ref not in t:
            print(f"{pair}: not measured", file=sys.stderr)
            status = 1
            continue
        row = []
        for kind in ("real", "cpu"):
            a, b = t[name][kind], t[ref][kind]
            ratios = [a[i] / b[i] for i in a if i in b and b[i] > 0]
            row.append(f"{min(ratios):.2f}x / {statistics.median(ratios):.2f}x")
        print(f"{name + ' / ' + ref:44} {row[0]:>24} {row[1]:>24}")
    return status


if __name__ == "__main__":
    sys.exit(main())
