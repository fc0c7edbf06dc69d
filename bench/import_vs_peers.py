#!/usr/bin/env python3
"""mirvo-data import beside the programs a user would pick instead, on the same inputs
(bench/import_inputs.py writes them), in one run with the repetitions interleaved:

    bench/import_vs_peers.py [--mirvo-data build/release/mirvo-data] [--repetitions 15]
                             [--cards 32767] [--events 1000] [--keep DIR]

  vcard   mirvo-data import cards  cards.vcf   beside  abook --convert --informat vcard
  csv     mirvo-data import cards  cards.csv   beside  abook --convert --informat csv
  ics     mirvo-data import agenda weekly.ics  beside  calcurse -i weekly.ics

Needs GNU time (/usr/bin/time) for the peak resident size.
Each run starts on a fresh drive (and a fresh calcurse data folder), made before the clock
starts, in a folder of the same file system. Prints per pair the wall time and the peak
resident size (the kernel's accounting of the finished process) as min / median, and the
wall-time ratio taken repetition by repetition as min / median. A peer that is not
installed is left out. Exits 1 when a command fails.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(argv, env, scratch):
    """Wall seconds, peak resident KiB and exit status of one run. GNU time starts the
    command, so that the peak is the command's own (a child of this Python would count the
    interpreter's pages from before the exec)."""
    report = os.path.join(scratch, "time.txt")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed ({proc.returncode}): {proc.stderr.decode()}")
    with open(report) as f:
        return wall, int(f.read().split()[-1])


def fmt(values, unit):
    return f"{min(values):.3f} / {statistics.median(values):.3f} {unit}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mirvo-data", default=os.path.join(HERE, "..", "build", "release",
                                                         "mirvo-data"))
    ap.add_argument("--repetitions", type=int, default=15)
    ap.add_argument("--cards", type=int, default=32767)
    ap.add_argument("--events", type=int, default=1000)
    ap.add_argument("--keep", help="a folder for the inputs and drives (kept)")
    a = ap.parse_args()
    if not os.access("/usr/bin/time", os.X_OK):
        print("import_vs_peers: needs GNU time (/usr/bin/time) for the peak size")
        sys.exit(2)
    work = a.keep or tempfile.mkdtemp(prefix="mirvo-import-bench-")
    os.makedirs(work, exist_ok=True)
    subprocess.run([sys.executable, os.path.join(HERE, "import_inputs.py"), work, "--cards",
                    str(a.cards), "--events", str(a.events)], check=True)
    vcf, csv, ics = (os.path.join(work, n) for n in ("cards.vcf", "cards.csv", "weekly.ics"))
    env = dict(os.environ, TZ="Europe/Copenhagen", HOME=work)
    abook, calcurse = shutil.which("abook"), shutil.which("calcurse")

    def fresh(name):
        path = os.path.join(work, name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path

    # name -> (ours, peer), each a function of the run's folders giving argv
    pairs = {
        "vcard": (lambda d: [a.mirvo_data, "import", "cards", "STANDARD", vcf, "--drive", d],
                  (lambda d: [abook, "--convert", "--informat", "vcard", "--infile", vcf,
                              "--outformat", "abook", "--outfile",
                              os.path.join(d, "addressbook")]) if abook else None),
        "csv": (lambda d: [a.mirvo_data, "import", "cards", "STANDARD", csv, "--drive", d],
                (lambda d: [abook, "--convert", "--informat", "csv", "--infile", csv,
                            "--outformat", "abook", "--outfile",
                            os.path.join(d, "addressbook")]) if abook else None),
        "ics": (lambda d: [a.mirvo_data, "import", "agenda", "STANDARD", ics, "--from",
                           "2027-01", "--to", "2027-12", "--drive", d],
                (lambda d: [calcurse, "-q", "-D", d, "-i", ics]) if calcurse else None),
    }
    results = {name: {"ours": [], "peer": [], "ours_rss": [], "peer_rss": []} for name in pairs}
    for rep in range(a.repetitions + 1):  # the first round warms the caches and is not counted
        order = [(name, side) for name in pairs for side in ("ours", "peer")
                 if side == "ours" or pairs[name][1] is not None]
        random.shuffle(order)
        for name, side in order:
            folder = fresh(f"{name}-{side}")
            wall, rss = timed(pairs[name][0 if side == "ours" else 1](folder), env, work)
            if rep > 0:
                results[name][side].append(wall)
                results[name][side + "_rss"].append(rss / 1024)
    sizes = {"vcard": os.path.getsize(vcf), "csv": os.path.getsize(csv),
             "ics": os.path.getsize(ics)}
    print(f"{a.repetitions} repetitions, interleaved; inputs in {work}")
    for name, r in results.items():
        print(f"{name} ({sizes[name] / 2**20:.1f} MiB input):")
        print(f"  mirvo-data  wall {fmt(r['ours'], 's')}  peak {fmt(r['ours_rss'], 'MiB')}")
        if r["peer"]:
            peer = "abook" if name != "ics" else "calcurse"
            print(f"  {peer:10s}  wall {fmt(r['peer'], 's')}  peak {fmt(r['peer_rss'], 'MiB')}")
            ratios = [o / p for o, p in zip(r["ours"], r["peer"])]
            print(f"  ratio       {min(ratios):.2f} / {statistics.median(ratios):.2f}")
    if not a.keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
