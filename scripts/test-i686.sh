#!/bin/sh
# 32-bit x86 Linux build: the layout asserts hold and the suite runs as 32-bit code.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux i686
build=${BUILD_DIR:-build-i686}
jobs=${JOBS:-$(nproc)}
# pict2png links libpng, which has no 32-bit development package here.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTFILTER_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" -j"$jobs"
readelf -h "$build/libpictfilter.so" | grep -q "ELF32" || { echo "not a 32-bit build" >&2; exit 1; }
ctest --test-dir "$build" --output-on-failure -j"$jobs"
