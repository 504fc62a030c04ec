#!/bin/sh
# Native build and the whole test suite.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux tools
build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
