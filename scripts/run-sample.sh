#!/bin/sh
# From a fresh Debian 12 machine: installs what the build needs, builds the
# filter library and pict2png, and converts the bundled sample picture
# (samples/sunset.pict, made with the project's test picture builder) to PNG.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux tools
build=${BUILD_DIR:-build-sample}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTFILTER_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target pict2png -j"$(nproc)" >/dev/null
mkdir -p out
"$build/tools/pict2png" samples/sunset.pict out/sunset.png
"$build/tools/pict2png" --info samples/sunset.pict | grep -E '^(image width|image length|bits per pixel|palette entries|lines delivered):'
echo "PNG written to $(pwd)/out/sunset.png"
