#!/bin/sh
# The README's first command as a new user runs it: scripts/run-sample.sh
# must exit 0, and the PNG it wrote must hold the sample's pixels, which the
# sample test knows from the picture's recipe. SAMPLE_BUILD_DIR is
# run-sample's build (default build-sample); BUILD_DIR the test build
# (default build, configured as scripts/test-linux.sh does, so that after it
# nothing is rebuilt).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${SAMPLE_BUILD_DIR:-}" scripts/run-sample.sh
scripts/install-deps.sh linux tools
build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target pict2png_tests >/dev/null
log="$build/test-sample.log"
PICT2PNG_SAMPLE_PNG="$(pwd)/out/sunset.png" "$build/pict2png/tests/pict2png_tests" \
  --gtest_filter='SamplePictureTest.RunSampleScriptWroteTheSamplePixels' >"$log" 2>&1 || true
# Passed, not skipped: a skip would mean the check never ran.
if ! grep -q '^\[  PASSED  \] 1 test\.' "$log" || grep -q 'SKIPPED' "$log"; then
  cat "$log" >&2
  echo "test-sample: out/sunset.png does not hold the sample's pixels" >&2
  exit 1
fi
echo "test-sample: run-sample.sh exited 0 and out/sunset.png holds the sample's pixels"

# run-sample's pict2png draws every QuickTime image of the corpus: no
# picture that holds one may warn (a codec left out warns by name).
corpus=${PICTFILTER_CORPUS_DIR:-../shared/corpus}
if [ ! -f "$corpus/real/SOURCES.tsv" ]; then
  echo "test-sample: corpus not found at $corpus: the QuickTime codec check skipped"
  exit 0
fi
sample_pict2png="${SAMPLE_BUILD_DIR:-build-sample}/pict2png/pict2png"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
checked=0 bad=0
for f in "$corpus"/real/*; do
  [ "$(basename "$f")" = SOURCES.tsv ] && continue
  count=$("$sample_pict2png" --info --json "$f" 2>/dev/null | sed -n 's/.*"quickTime":\([0-9]*\).*/\1/p')
  [ "${count:-0}" -gt 0 ] || continue
  checked=$((checked + 1))
  if ! "$sample_pict2png" -o "$tmp/out.png" "$f" 2>"$tmp/err" || [ -s "$tmp/err" ]; then
    bad=$((bad + 1))
    echo "test-sample: $(basename "$f") ($count QuickTime images) did not draw cleanly:" >&2
    cat "$tmp/err" >&2
  fi
done
if [ "$bad" -ne 0 ] || [ "$checked" -eq 0 ]; then
  echo "test-sample: $bad of $checked corpus pictures with QuickTime images warned or failed" >&2
  exit 1
fi
echo "test-sample: all $checked corpus pictures with QuickTime images drawn with no warning"
