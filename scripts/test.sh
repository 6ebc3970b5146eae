#!/bin/sh
# Builds ZOOMREEL and runs every test: the normal build (g++), the same suite
# built with AddressSanitizer and UndefinedBehaviorSanitizer (clang, leak
# checking on), a release build of every target, and the fuzz targets over
# their corpora for a bounded time. Warnings are errors in every build here
# (a user's own build only shows them: ZR_WERROR is off by default).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

sh scripts/setup.sh

echo "== build and test (g++)"
cmake -S . -B build/gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
      -DZR_WERROR=ON >/dev/null
cmake --build build/gcc -j "$jobs"
ctest --test-dir build/gcc --output-on-failure -j "$jobs"

echo "== build and test with AddressSanitizer + UndefinedBehaviorSanitizer (clang)"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
      -DZR_SANITIZE=ON -DZR_BENCHMARKS=OFF -DZR_WERROR=ON >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

# What a user builds by default (g++ at -O3), every target, warnings as
# errors: the optimiser's warnings differ from the ones above.
echo "== release build (g++)"
cmake -S . -B build/gcc-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
      -DZR_WERROR=ON >/dev/null
cmake --build build/gcc-release -j "$jobs"

echo "== the README's quick start, on a clean copy"
sh scripts/readme_quickstart_test.sh

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzz targets"
  sh scripts/fuzz.sh
fi
echo "== the render tool through a one-node Slurm cluster"
# 3 and 4 say that this machine cannot run Slurm (no root, no packages);
# that is reported, not a failure of the program.
slurm_status=0
sh scripts/test-slurm.sh || slurm_status=$?
case $slurm_status in
  0) ;;
  3|4) echo "== Slurm could not run here (exit code $slurm_status); its test was left out" ;;
  *) exit "$slurm_status" ;;
esac
echo "== all tests passed"
