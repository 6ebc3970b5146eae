#!/usr/bin/env python3
"""Measures how many pixels of deep views equal FRACTINT's: draws every entry
of a PAR file with FRACTINT's Unix port (its arbitrary precision, every pixel
computed: passes=1 periodicity=0) and with zoomreel-render in exact mode, and
prints per entry the share of equal colour indices, then the worst and the
median share.

    python3 scripts/deep_agreement.py ZOOMREEL-RENDER [FILE.PAR] [ENTRY ...]
        [--size 160x120] [--jobs 6] [--bfdigits N] [--save-fixtures DIR]
        [--port /work/fractint-port/bin/fractint-curses]

FILE.PAR defaults to deep/testdata/DEEPSET.PAR, a sample built for this
measure (its first comment says what it is and where its places come from).
--bfdigits N gives the port N digits instead of those it picks from the
magnification, to tell its own rounding from a fault of ours. The port runs
as up to --jobs processes at once, with FRACTINT's own defaults (an empty
sstools.ini: the port's installed one sets inside=0, which entries without
reset= would otherwise take). --save-fixtures writes the port's pictures as
DIR/ENTRY.png (DIR/ENTRY-bfN.png with --bfdigits). Exits 1 when an entry is below 98 % or the
median below 99.5 %.
"""

import argparse
import concurrent.futures
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from port_compare import entry_names, read_png, run_port, write_png  # noqa: E402

ENTRY_SHARE = 0.98
MEDIAN_SHARE = 0.995


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool")
    parser.add_argument("par", nargs="?",
                        default=os.path.join(root, "deep", "testdata",
                                             "DEEPSET.PAR"))
    parser.add_argument("entries", nargs="*")
    parser.add_argument("--size", default="160x120")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--bfdigits", type=int)
    parser.add_argument("--save-fixtures")
    parser.add_argument("--port", default="/work/fractint-port/bin/"
                        "fractint-curses")
    args = parser.parse_args()
    par = os.path.abspath(args.par)
    text = open(par, errors="replace").read()
    names = args.entries or entry_names(text)
    head = [line for line in text.splitlines()[:3] if line.startswith(";")]
    print(f"{os.path.basename(par)}: {len(names)} entries at {args.size}"
          + (f", the port with bfdigits={args.bfdigits}"
             if args.bfdigits else ""))
    for line in head:
        print("  " + line)
    extra = [f"bfdigits={args.bfdigits}"] if args.bfdigits else []
    shares = {}
    with tempfile.TemporaryDirectory() as scratch:
        neutral = os.path.join(scratch, "defaults")
        os.makedirs(neutral)
        with open(os.path.join(neutral, "sstools.ini"), "w") as ini:
            ini.write("[fractint]\n[xfractint]\n")
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            pictures = dict(zip(names, pool.map(
                lambda name: run_port(args.port, par, name, args.size,
                                      scratch, False, extra, neutral),
                names)))
        for name in names:
            picture, why = pictures[name]
            if picture is None:
                print(f"{name}: port refused: {why}")
                continue
            width, height, want, palette = picture
            if args.save_fixtures:
                suffix = f"-bf{args.bfdigits}" if args.bfdigits else ""
                write_png(os.path.join(args.save_fixtures,
                                       name + suffix + ".png"),
                          width, height, want, palette)
            png = os.path.join(scratch, name + ".png")
            done = subprocess.run(
                [args.tool, par + "/" + name, "--size", f"{width}x{height}",
                 "-o", png, "--quiet"],
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
            if done.returncode != 0:
                print(f"{name}: zoomreel refused: "
                      f"{done.stderr.decode(errors='replace').strip()}")
                continue
            _, _, got = read_png(png)
            same = sum(1 for a, b in zip(got, want) if a == b)
            shares[name] = same / len(want)
            print(f"{name}: {100 * shares[name]:.2f} % equal "
                  f"({len(want) - same} of {len(want)} differ)")
    if not shares:
        return 1
    worst = min(shares, key=shares.get)
    median = statistics.median(shares.values())
    print(f"worst: {worst} {100 * shares[worst]:.2f} %; "
          f"median: {100 * median:.2f} % of {len(shares)} entries")
    held = shares[worst] >= ENTRY_SHARE and median >= MEDIAN_SHARE
    print(f"98 % an entry, 99.5 % the median: {'held' if held else 'NOT held'}")
    return 0 if held and len(shares) == len(names) else 1


if __name__ == "__main__":
    sys.exit(main())
