#!/usr/bin/env python3
"""CPU time of the demo flight's zoom in XaoS and in zoomreel-render, side
by side in the same run, both on one core at 640x480.

    python3 scripts/xaos_side_by_side.py [build/gcc/zoomreel-render]
        [--xaos xaos] [--every-pixel] [--keep DIR] [--bench PATH]

XaoS (`sh scripts/setup.sh --bench` installs it) renders a recorded zoom,
an .xaf file this script writes: from the view of the demo's first key
frame to the view of its last one (the seahorse-valley point), as many
frames as the demo flight has (194), maxiter 4065, one thread, its own
reuse of the frame before on (`--every-pixel` also times it with
-alwaysrecalc, every frame computed afresh). zoomreel-render draws the
demo flight (e2e/expected/ANIMATIO.PAR, the animation the demo's key
frames make) in fast mode, drawing each frame from the one before
(--fast --reuse), on one thread. Both write every frame as a PNG file.
Where the flight benchmark is built (--bench, build/gcc's by default), the
renderer's own CPU time for the same flight, without files, follows.

Printed: each program's CPU seconds (user + system of the child process,
start-up included) and wall seconds, the frames it wrote, the ratio of the
CPU times and the load average before and after: on a shared machine the
figures of one run compare with each other, not with another run's.
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FPS = 25


def load():
    with open("/proc/loadavg", encoding="ascii") as f:
        return " ".join(f.read().split()[:3])


def key_frame_views(par_path):
    """(centre x, centre y, width, height) of the first and last entries'
    four-value corners= in a PAR file."""
    with open(par_path, encoding="latin-1") as f:
        text = f.read()
    found = re.findall(r"corners=([-0-9.eE+/]+)", text)
    if len(found) < 2:
        sys.exit(f"{par_path}: fewer than two key frames with corners=")
    views = []
    for corners in (found[0], found[-1]):
        values = [float(v) for v in corners.split("/")]
        if len(values) != 4:
            sys.exit(f"{par_path}: a first or last key frame with rotated "
                     "corners (six values) has no XaoS view")
        x0, x1, y0, y1 = values
        views.append(((x0 + x1) / 2, (y0 + y1) / 2, x1 - x0, y1 - y0))
    return views[0], views[1]


def write_xaf(path, start, end, frames, maxiter):
    """A zoom XaoS renders into `frames` pictures at FPS frames a second:
    the first picture is the start view, the last one the end view. XaoS
    morphs the view during the wait that follows, and draws a picture
    every 1/FPS seconds, the last one only when the animation lasts
    beyond it: half a frame of standing still ends it."""
    micros = round((frames - 1) * 1_000_000 / FPS)
    with open(path, "w", encoding="ascii") as out:
        out.write("(initstate)\n(formula 'mandel)\n")
        out.write(f"(maxiter {maxiter})\n")
        out.write("(view %.17g %.17g %.17g %.17g)\n" % start)
        out.write("(morphview %.17g %.17g %.17g %.17g)\n" % end)
        out.write(f"(usleep {micros})\n")
        out.write(f"(usleep {round(500_000 / FPS)})\n")


def children_cpu():
    usage = os.times()
    return usage.children_user + usage.children_system


def run(argv, cwd, env=None):
    """Runs argv; returns its CPU seconds (user + system) and wall seconds."""
    before = children_cpu()
    start = time.perf_counter()
    done = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, check=False)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{argv[0]} failed ({done.returncode}): "
                 f"{done.stderr.decode(errors='replace')[-2000:]}")
    return children_cpu() - before, wall


def flight_bench(bench):
    """CPU and wall seconds of the demo flight drawn from frame to frame on
    one thread by the renderer alone (no files), from the benchmark."""
    done = subprocess.run(
        [bench, "--benchmark_filter="
         "BM_Flight/w:640/h:480/fast:1/shortcuts:1/reuse:1/threads:1/",
         "--benchmark_format=csv"], capture_output=True, text=True,
        check=False)
    for line in done.stdout.splitlines():
        fields = line.split(",")
        if fields[0].startswith('"BM_Flight') and len(fields) > 3:
            # name, iterations, real time, CPU time (seconds)
            return float(fields[3]), float(fields[2])
    sys.exit(f"{bench}: no figures ({done.returncode})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("render", nargs="?",
                        default=os.path.join(ROOT, "build", "gcc",
                                             "zoomreel-render"),
                        help="the zoomreel-render program")
    parser.add_argument("--xaos", default="xaos", help="the XaoS program")
    parser.add_argument("--keys", default=os.path.join(ROOT, "demo",
                                                       "APROACH.PAR"),
                        help="the key frames whose first and last views "
                             "XaoS zooms between")
    parser.add_argument("--animation",
                        default=os.path.join(ROOT, "e2e", "expected",
                                             "ANIMATIO.PAR"),
                        help="the animation zoomreel-render draws")
    parser.add_argument("--frames", type=int, default=194)
    parser.add_argument("--maxiter", type=int, default=4065)
    parser.add_argument("--every-pixel", action="store_true",
                        help="also time XaoS computing every frame afresh")
    parser.add_argument("--keep", help="keep the pictures in this folder")
    parser.add_argument("--bench",
                        default=os.path.join(ROOT, "build", "gcc", "render",
                                             "render_flight_bench"),
                        help="the flight benchmark, for the renderer's own "
                             "CPU time without files (skipped when missing)")
    args = parser.parse_args()

    start, end = key_frame_views(args.keys)
    with tempfile.TemporaryDirectory() as scratch:
        work = os.path.abspath(args.keep) if args.keep else scratch
        os.makedirs(work, exist_ok=True)
        xaf = os.path.join(work, "zoom.xaf")
        write_xaf(xaf, start, end, args.frames, args.maxiter)
        # XaoS draws through Qt: no display, its settings in the scratch
        # folder rather than the user's.
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=scratch,
                   XDG_RUNTIME_DIR=scratch)
        env.pop("DISPLAY", None)
        print(f"load before: {load()}")
        rows = []
        modes = [("XaoS, reusing pixels", [])]
        if args.every_pixel:
            modes.append(("XaoS, every pixel", ["-alwaysrecalc"]))
        for label, extra in modes:
            folder = os.path.join(work, "xaos" + "".join(extra))
            os.makedirs(folder, exist_ok=True)
            argv = [args.xaos, "-threads", "1", *extra, "-render", xaf,
                    "-size", "640x480", "-renderframerate", str(FPS),
                    "-basename", os.path.join(folder, "frame")]
            cpu, wall = run(argv, folder, env)
            frames = len(glob.glob(os.path.join(folder, "frame*.png")))
            rows.append((label, cpu, wall, frames))
        folder = os.path.join(work, "zoomreel")
        argv = [os.path.abspath(args.render), os.path.abspath(args.animation),
                "-o", folder, "--size", "640x480", "--fast", "--reuse",
                "--threads", "1", "--force", "--quiet"]
        cpu, wall = run(argv, work)
        frames = len(glob.glob(os.path.join(folder, "*.png")))
        rows.append(("zoomreel-render --fast --reuse", cpu, wall, frames))
        if os.path.exists(args.bench):
            rows.append(("renderer alone (flight bench)",
                         *flight_bench(args.bench), args.frames))
        print(f"load after: {load()}")
    for label, cpu, wall, frames in rows:
        print(f"{label:32s} {cpu:7.2f} CPU-s {wall:7.2f} s wall "
              f"{frames:4d} frames")
    xaos = [row for row in rows if row[0].startswith("XaoS")]
    for label, cpu, _, frames in xaos:
        if frames != args.frames:
            print(f"warning: {label} wrote {frames} frames, not "
                  f"{args.frames}")
    for ours in rows[len(xaos):]:
        for label, cpu, _, _ in xaos:
            print(f"{ours[0]} / {label}: {ours[1] / cpu:.3f} of its CPU "
                  "time")


if __name__ == "__main__":
    main()
