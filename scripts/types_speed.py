#!/usr/bin/env python3
"""Side-by-side speed of the built-in escape-time types: one frame of each
type drawn by zoomreel-render (exact and fast mode, all cores) and, when it
is installed, by FRACTINT's optimised Unix port on the same view (every
pixel computed: passes=1 periodicity=0), in the same run.

    python3 scripts/types_speed.py build/gcc-release/rendertool/zoomreel-render
        [--port /work/fractint-port/bin/fractint-curses] [--size 1024x768]
        [--repeats 3] [--only manzp,quat]

Each figure is the median wall time of --repeats runs. Both programs are
also timed on a 4x4 picture of the same entry (their start-up: reading the
file, setting up, writing the picture); the ratio is of the times with the
start-up taken off, so it is about the pixels. The load average is printed
beside each row: on a shared machine the figures of one run compare with
each other, not with another run's. Without the port (CI machines) its
columns are left empty, with a message.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# One view a type: the type's default window, enough iterations that the
# pixels, not the start-up, take the time.
ENTRIES = [
    ("manzp", "type=manzpower params=0/0/3/0 maxiter=500"),
    ("julzp", "type=julzpower params=0.3/0.6/2/0 maxiter=500"),
    ("mand4", "type=mandel4 maxiter=500"),
    ("lamb", "type=lambda maxiter=500"),
    ("mfn", "type=mandelfn function=sin maxiter=500"),
    ("jfnfn", "type=julia(fn||fn) function=sin/sqr maxiter=500"),
    ("magm1", "type=magnet1m maxiter=500"),
    ("phoenix", "type=phoenix maxiter=500"),
    ("marksm", "type=marksmandel maxiter=500"),
    ("spider", "type=spider maxiter=500"),
    ("manowar", "type=manowar maxiter=500"),
    ("newton", "type=newton maxiter=500"),
    ("barnm1", "type=barnsleym1 maxiter=500"),
    ("quat", "type=quat maxiter=500"),
    ("halley", "type=halley maxiter=500"),
]


def write_par(folder):
    path = os.path.join(folder, "SPEED.PAR")
    with open(path, "w", encoding="ascii") as out:
        for name, keys in ENTRIES:
            out.write(f"{name} {{\n  reset=2004 {keys} inside=0 float=y\n}}\n")
    return path


def timed(argv, cwd):
    start = time.perf_counter()
    done = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, check=False)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(argv)}\n"
                 f"{done.stderr.decode(errors='replace')}")
    return seconds


def median_time(argv, cwd, repeats):
    return statistics.median(timed(argv, cwd) for _ in range(repeats))


def ours(tool, par, name, size, fast, out):
    argv = [tool, f"{par}/{name}", "--size", size, "-o", out]
    if fast:
        argv.append("--fast")
    return argv


def port(binary, par, name, size):
    # The port rounds the size down to a multiple of 4 and writes into its
    # current folder (out.gif, stopmsg.txt when it could not do the entry).
    w, h = size.split("x")
    return ["env", "-u", "DISPLAY", "TERM=dumb", "timeout", "600", binary,
            "-disk", "-geometry", f"{w}x{h}", f"@{par}/{name}", "curdir=yes",
            "batch=yes", "sound=off", "overwrite=yes", "passes=1",
            "periodicity=0", "savename=out"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tool", help="the zoomreel-render program")
    parser.add_argument("--port",
                        default="/work/fractint-port/bin/fractint-curses")
    parser.add_argument("--size", default="1024x768")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--only", default="",
                        help="comma-separated entry names (default: all)")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    have_port = os.access(args.port, os.X_OK)
    if not have_port:
        print(f"FRACTINT's port not found at {args.port}: its columns are "
              "left empty")
    wanted = [n for n in args.only.split(",") if n]
    names = [n for n, _ in ENTRIES if not wanted or n in wanted]
    tiny = "4x4"
    with tempfile.TemporaryDirectory(prefix="types_speed.") as folder:
        par = write_par(folder)
        out = os.path.join(folder, "ours.png")
        print(f"size {args.size}, medians of {args.repeats} wall times in "
              "seconds; 'start' is the 4x4 picture's time, taken off before "
              "the ratio")
        print(f"{'entry':8} {'port':>7} {'start':>6} {'exact':>7} "
              f"{'fast':>7} {'start':>6} {'x exact':>8} {'x fast':>7} "
              "load")
        ratios_exact = []
        ratios_fast = []
        for name in names:
            p = ps = None
            if have_port:
                p = median_time(port(args.port, par, name, args.size),
                                folder, args.repeats)
                ps = median_time(port(args.port, par, name, tiny), folder,
                                 args.repeats)
                if os.path.exists(os.path.join(folder, "stopmsg.txt")):
                    msg = open(os.path.join(folder, "stopmsg.txt"),
                               errors="replace").read().strip()
                    sys.exit(f"the port could not draw {name}: {msg}")
            e = median_time(ours(tool, par, name, args.size, False, out),
                            folder, args.repeats)
            f = median_time(ours(tool, par, name, args.size, True, out),
                            folder, args.repeats)
            s = median_time(ours(tool, par, name, tiny, False, out), folder,
                            args.repeats)
            row = f"{name:8} "
            if have_port:
                pixels = max(p - ps, 1e-3)
                xe = pixels / max(e - s, 1e-3)
                xf = pixels / max(f - s, 1e-3)
                ratios_exact.append(xe)
                ratios_fast.append(xf)
                row += (f"{p:7.3f} {ps:6.3f} {e:7.3f} {f:7.3f} {s:6.3f} "
                        f"{xe:8.1f} {xf:7.1f}")
            else:
                row += (f"{'':7} {'':6} {e:7.3f} {f:7.3f} {s:6.3f} "
                        f"{'':8} {'':7}")
            load = " ".join(f"{v:.0f}" for v in os.getloadavg())
            print(f"{row} {load}", flush=True)
        if ratios_exact:
            print(f"median ratio to the port: exact "
                  f"{statistics.median(ratios_exact):.1f}x, fast "
                  f"{statistics.median(ratios_fast):.1f}x; least: exact "
                  f"{min(ratios_exact):.1f}x")
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
