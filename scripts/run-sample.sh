#!/bin/sh
# From a fresh Debian 12 machine: installs what the build needs, builds the
# filter library and pict2png, and converts the bundled sample picture
# (samples/sunset.pict, made with the project's test picture builder) to PNG.
# The facts it prints come from pict2png's --json report, meant for scripts.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux tools
build=${BUILD_DIR:-build-sample}
jobs=${JOBS:-$(nproc)}
# Configure's one line that matters to a new user: the QuickTime codecs built.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTFILTER_BUILD_TESTS=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log" >&2; exit 1; }
sed -n 's/^-- \(QuickTime image codecs.*\)/run-sample: \1/p' "$build.configure.log"
rm -f "$build.configure.log"
cmake --build "$build" --target pict2png -j"$jobs" >/dev/null
pict2png="$build/pict2png/pict2png"
mkdir -p out
"$pict2png" samples/sunset.pict out/sunset.png
report=$("$pict2png" --info --json samples/sunset.pict)
# One number or string of the report's bitmap object.
field() { printf '%s\n' "$report" | sed -n "s/.*\"bitmap\":{[^}]*\"$1\":\"\{0,1\}\([^,\"}]*\).*/\1/p"; }
width=$(field width) height=$(field height) bits=$(field pixelSize) kind=$(field kind)
colours=$(printf '%s\n' "$report" | sed -n 's/.*"palette":\([0-9]*\).*/\1/p')
if [ -z "$width" ] || [ -z "$height" ] || [ -z "$bits" ] || [ -z "$kind" ]; then
  echo "run-sample: pict2png --json reported no bitmap: $report" >&2
  exit 1
fi
bytes=$(wc -c <out/sunset.png | tr -d ' ')
echo "run-sample: converted samples/sunset.pict: $bits-bit $kind, $width x $height pixels${colours:+, $colours colours}"
echo "PNG written to $(pwd)/out/sunset.png ($bytes bytes)"
