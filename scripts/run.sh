#!/bin/sh
# Builds ZOOMREEL, installs it into the folder install/ (programs in
# install/bin, the language file and the demo in install/share/zoomreel)
# and starts it on the shipped demo files in the run folder run/demo, so
# the repository's files stay as they are. Demo files are
# copied there only where they are missing: what an earlier session stored
# or saved there stays. To start afresh, remove run/demo.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

sh scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZR_BENCHMARKS=OFF >/dev/null
cmake --build build/release -j "$jobs" --target zoomreel zoomreel-render
cmake --install build/release --prefix "$(pwd)/install" >/dev/null

sh scripts/copy_demo.sh demo run/demo
cd run/demo
status=0
../../install/bin/zoomreel "$@" || status=$?
echo "ZOOMREEL ended (exit code $status). Its files are in $(pwd):"
ls -l
exit $status
