#!/bin/sh
# Builds ZOOMREEL and starts it on the shipped demo files, in a scratch copy
# of the demo folder (run/demo), so the repository's files stay as they are.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

sh scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZR_BENCHMARKS=OFF >/dev/null
cmake --build build/release -j "$jobs" --target zoomreel zoomreel-render

rm -rf run/demo
mkdir -p run
cp -R demo run/demo
cd run/demo
status=0
../../build/release/zoomreel "$@" || status=$?
echo "ZOOMREEL ended (exit code $status). Its files are in $(pwd):"
ls -l
exit $status
