#!/bin/sh
# Builds the decode benchmarks and runs them once on small pictures, which
# checks that every picture decodes whole. The figures of such a run mean
# nothing; measure with a Release build as bench/RESULTS.md describes.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux bench
build=${BUILD_DIR:-build-bench}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPICTFILTER_BUILD_BENCH=ON \
  -DPICTFILTER_BUILD_TESTS=OFF -DPICTFILTER_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target pictfilter_bench drawing_bench
"$build/bench/pictfilter_bench" --size=64 --benchmark_min_time=0.001 >/dev/null
echo "bench: every picture decoded"
# The corpus's drawings once each (skipped without the shared corpus).
"$build/bench/drawing_bench" --benchmark_min_time=0.001 >/dev/null
echo "bench: every drawing drawn"
