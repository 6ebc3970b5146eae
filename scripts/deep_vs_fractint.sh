#!/bin/sh
# Times one deep view with FRACTINT's arbitrary precision and with the deep
# renderer, in the same run: the seahorse-valley point
# -0.743643887037158704752191506114774/0.131825904205311970493132056385139
# at magnification 1e20, 320x240, maxiter 20000.
#   FRACTINT: the Unix port's fractint-curses, headless, every pixel
#   computed (passes=1 periodicity=0), one core; its user CPU seconds.
#   zoomreel: the deep benchmark's BM_FlightPoint on all threads and on
#   one (vector lanes), the median of five repetitions.
# Prints both, the ratios and the load average before and after. Usage:
#   sh scripts/deep_vs_fractint.sh [FRACTINT-PROGRAM [BUILD-FOLDER]]
# (defaults: fractint-curses on PATH, build/gcc-release, built if missing).
# FRACTINT takes minutes.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
fractint=${1:-fractint-curses}
build=${2:-"$root/build/gcc-release"}
bench="$build/deep/deep_deep_bench"
if [ ! -x "$bench" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ >/dev/null
  cmake --build "$build" -j 6 --target deep_deep_bench >/dev/null
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
cat >"$scratch/deep.par" <<'PAR'
deep20 {
  reset=2004 type=mandel params=0/0 float=y maxiter=20000 inside=0
  center-mag=-0.743643887037158704752191506114774/0.131825904205311970493132056385139/1e20
}
PAR
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
(
  cd "$scratch"
  env -u DISPLAY TERM=dumb /usr/bin/time -f "%U" -o fractint.time \
    "$fractint" -disk -geometry 320x240 @deep.par/deep20 curdir=yes \
    batch=yes sound=off overwrite=yes passes=1 periodicity=0 savename=out \
    >/dev/null 2>&1
  if [ -e stopmsg.txt ] || [ ! -e out.gif ]; then
    echo "FRACTINT did not draw the view:" >&2
    cat stopmsg.txt >&2 2>/dev/null || true
    exit 1
  fi
)
fractint_s=$(cat "$scratch/fractint.time")
"$bench" --benchmark_filter='FlightPoint/threads:[01]/lanes:1' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null >"$scratch/bench.csv"
median() {
  grep "threads:$1/lanes:1/real_time_median" "$scratch/bench.csv" |
    cut -d, -f3
}
all_ms=$(median 0)
one_ms=$(median 1)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v f="$fractint_s" -v a="$all_ms" -v o="$one_ms" 'BEGIN {
  printf "FRACTINT (one core, user CPU): %.1f s\n", f
  printf "zoomreel, all threads (median): %.1f ms, %.0f times faster\n", a, f * 1000 / a
  printf "zoomreel, one thread (median): %.1f ms, %.0f times faster\n", o, f * 1000 / o
}'
