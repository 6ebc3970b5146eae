#!/bin/sh
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer, leak checking) and runs each of them
#   1. once over every kept regression input (fuzz/regressions/<target>/),
#   2. over its seed corpus (fuzz/corpus/<target>/) and then on new inputs
#      for a few seconds (ZR_FUZZ_SECONDS, default 8); the targets run
#      side by side.
# Fails on the first crash, leak, hang or broken invariant. An input that
# broke a target is copied to fuzz/regressions/<target>/ so that every later
# run tries it again; fix the fault, then commit the input with the fix.
# New inputs found on the way go to a scratch folder, never into the corpus.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
seconds=${ZR_FUZZ_SECONDS:-8}
targets="numbers colors colormap language settings par pipeline view formula_parse"

# Where a target's program is built: the targets of fuzz/ there, the others
# (a *_fuzz.cpp in a layer's folder) beside their layer.
target_path() {
  case $1 in
    formula_parse) echo "formula/formula_formula_parse_fuzz" ;;
    *) echo "fuzz/fuzz_${1}_fuzz" ;;
  esac
}

build="$root/build/fuzz"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DZR_FUZZ=ON -DZR_BENCHMARKS=OFF \
      -DZR_WERROR=ON >/dev/null
names=""
for t in $targets; do names="$names $(basename "$(target_path "$t")")"; done
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $names

# The scratch folder holds new inputs, logs and the targets' working
# folders (in memory when the system has it: the targets write files).
scratchroot=/dev/shm
[ -d "$scratchroot" ] && [ -w "$scratchroot" ] || scratchroot=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratchroot/zr-fuzz-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
ZR_FUZZ_WORK=$scratch
export ZR_FUZZ_WORK

# Undefined behaviour is a finding like a crash: stop at the first report.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS UBSAN_OPTIONS

# One target's whole run; its outcome goes to $scratch/<target>.status.
run_target() {
  t=$1
  exe="$build/$(target_path "$t")"
  log="$scratch/$t.log"
  regressions="$root/fuzz/regressions/$t"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    # Named files (not a folder) are each run once.
    if ! "$exe" -timeout=5 -rss_limit_mb=2048 "$regressions"/* \
         </dev/null >"$log" 2>&1; then
      echo "a kept regression input" >"$scratch/$t.status"
      return
    fi
  fi
  mkdir -p "$scratch/$t"
  if ! "$exe" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
       -max_len=8192 -print_final_stats=0 \
       -artifact_prefix="$scratch/$t-" \
       "$scratch/$t" "$root/fuzz/corpus/$t" </dev/null >>"$log" 2>&1; then
    echo "a new input" >"$scratch/$t.status"
    return
  fi
  echo ok >"$scratch/$t.status"
}

# The targets run side by side: each is one process on one core. No target
# may wait for the terminal (a colour map named /dev/stdin, say).
for t in $targets; do
  run_target "$t" &
done
wait

failed=0
for t in $targets; do
  status=$(cat "$scratch/$t.status" 2>/dev/null || echo "no result")
  if [ "$status" = ok ]; then
    echo "-- $t: $(grep -E '^Done [0-9]+ runs' "$scratch/$t.log" || echo done)"
    continue
  fi
  failed=1
  echo "-- $t FAILED on $status:"
  tail -n 40 "$scratch/$t.log"
  regressions="$root/fuzz/regressions/$t"
  for found in "$scratch/$t"-*; do
    [ -f "$found" ] || continue
    mkdir -p "$regressions"
    cp "$found" "$regressions/"
    echo "kept $regressions/$(basename "$found")"
  done
done

if [ "$failed" -ne 0 ]; then
  echo "== fuzzing found faults"
  exit 1
fi
echo "== fuzz targets passed"
