#!/bin/sh
# Bounded fuzz run for CI, in two stages.
#
# 1. Replay (decides the run): builds the libFuzzer harnesses (the filter's,
#    the differential one that checks pict2png's picture scan against the
#    filter, the container reader's, the document readers' three and the
#    renderer's three) and replays every committed finding (fuzz/regressions,
#    containers/fuzz/regressions, containers/fuzz/document-regressions, named
#    TARGET-..., fuzz/render-regressions). Any of them failing again fails the run.
# 2. Fresh fuzzing (reported, never decides): FUZZ_SECONDS (default 120) in
#    all on the filter (half), the scan against the filter (a quarter) and
#    the containers (a quarter), then the renderer (bytes to a canvas), its
#    vector writer (bytes to SVG and PDF) and its picture model for
#    FUZZ_SECONDS each, and the document readers (RTF,
#    compound files, their streams' records) for a third of it each. What it finds is new by chance,
#    so it is reported (the input left in $build/fuzz-findings, with how to
#    minimize it) and the run still passes: the finding goes, minimized and
#    fixed, into the regressions before the next submission. FUZZ_STRICT=1
#    makes a finding fail the run (for campaigns and local checks).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux fuzz
build=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-120}
jobs=${JOBS:-$(nproc)}
corpus=${PICTFILTER_CORPUS_DIR:-${CORPUS_DIR:-../shared/corpus}}/real
if [ ! -f "$corpus/SOURCES.tsv" ]; then
  echo "test-fuzz: corpus not found at $corpus (set PICTFILTER_CORPUS_DIR); seeds from the builder only"
  corpus=""
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPICTFILTER_BUILD_FUZZERS=ON -DPICTFILTER_BUILD_TESTS=OFF -DPICTFILTER_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target pict_fuzzer pict_make_seeds scan_fuzzer container_fuzzer \
  container_make_seeds render_fuzzer vector_fuzzer render_model_fuzzer render_make_seeds \
  rtf_fuzzer compound_file_fuzzer stream_records_fuzzer document_make_seeds

fuzzer="$build/fuzz/pict_fuzzer"
scanner="$build/fuzz/scan_fuzzer"
containers="$build/containers/fuzz/container_fuzzer"
pict_seconds=$((seconds / 2))
scan_seconds=$((seconds / 4))
container_seconds=$((seconds - pict_seconds - scan_seconds))
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

# The committed crashers first: each must run clean.
set -- fuzz/regressions/*
if [ -e "$1" ]; then
  for f in "$@"; do
    case "$f" in *.md) continue ;; esac
    "$fuzzer" "$f" >/dev/null 2>&1 || { echo "test-fuzz: regression $f fails again" >&2; "$fuzzer" "$f"; exit 1; }
    # The scan must describe each of them as the filter reads it, too.
    "$scanner" "$f" >/dev/null 2>&1 || { echo "test-fuzz: scan and filter disagree on $f" >&2; "$scanner" "$f"; exit 1; }
  done
fi
set -- containers/fuzz/regressions/*
if [ -e "$1" ]; then
  for f in "$@"; do
    case "$f" in *.md) continue ;; esac
    "$containers" "$f" >/dev/null 2>&1 || { echo "test-fuzz: regression $f fails again" >&2; "$containers" "$f"; exit 1; }
  done
fi

rm -rf "$build/fuzz-seeds" "$build/container-seeds"
# shellcheck disable=SC2086
"$build/fuzz/pict_make_seeds" "$build/fuzz-seeds" ${corpus:+"$corpus" 131072}
mkdir -p "$build/fuzz-corpus" "$build/fuzz-findings"
"$build/containers/fuzz/container_make_seeds" "$build/container-seeds"
mkdir -p "$build/container-corpus"
# The renderer's committed findings.
set -- fuzz/render-regressions/*
if [ -e "$1" ]; then
  for f in "$@"; do
    case "$f" in *.md) continue ;; esac
    for target in render_fuzzer vector_fuzzer; do
      "$build/fuzz/$target" -timeout=10 -rss_limit_mb=2048 "$f" >/dev/null 2>&1 ||
        { echo "test-fuzz: regression $f fails again ($target)" >&2; "$build/fuzz/$target" -timeout=10 -rss_limit_mb=2048 "$f"; exit 1; }
    done
  done
fi
# The document readers' committed findings, each named for its harness.
set -- containers/fuzz/document-regressions/*
if [ -e "$1" ]; then
  for f in "$@"; do
    case "$f" in *.md) continue ;; esac
    harness="$build/containers/fuzz/$(basename "$f" | sed 's/-.*//')_fuzzer"
    "$harness" "$f" >/dev/null 2>&1 || { echo "test-fuzz: regression $f fails again" >&2; "$harness" "$f"; exit 1; }
  done
fi
echo "test-fuzz: every committed finding runs clean"

# Stage 2: fresh fuzzing, reported.
strict=${FUZZ_STRICT:-0}
findings=0
found() {
  findings=$((findings + 1))
  echo "test-fuzz: FINDING ($1) in $build/fuzz-findings; minimize it with" >&2
  echo "  $2 -minimize_crash=1 -runs=10000 FILE, then add it to $3 and fix it" >&2
}
echo "test-fuzz: fuzzing the filter for ${pict_seconds}s"
if ! "$fuzzer" -max_total_time="$pict_seconds" -timeout=10 -max_len=131072 \
    -dict=fuzz/pict.dict -artifact_prefix="$build/fuzz-findings/" -print_final_stats=1 \
    "$build/fuzz-corpus" "$build/fuzz-seeds"; then
  found filter "$fuzzer" fuzz/regressions
fi
echo "test-fuzz: fuzzing the scan against the filter for ${scan_seconds}s"
mkdir -p "$build/scan-corpus"
if ! "$scanner" -max_total_time="$scan_seconds" -timeout=10 -max_len=131072 \
    -dict=fuzz/pict.dict -artifact_prefix="$build/fuzz-findings/scan-" -print_final_stats=1 \
    "$build/scan-corpus" "$build/fuzz-seeds"; then
  found scan "$scanner" fuzz/regressions
fi
echo "test-fuzz: fuzzing the container reader for ${container_seconds}s"
if ! "$containers" -max_total_time="$container_seconds" -timeout=10 -max_len=131072 \
    -dict=containers/fuzz/container.dict -artifact_prefix="$build/fuzz-findings/container-" -print_final_stats=1 \
    "$build/container-corpus" "$build/container-seeds"; then
  found containers "$containers" containers/fuzz/regressions
fi

# The renderer (bytes to a canvas) and its picture model from the filter's
# seeds (builder and real pictures) and the renderer's own (every drawing
# opcode, large text, huge QuickTime claims, full-range lines).
rm -rf "$build/render-seeds"
mkdir -p "$build/render-seeds"
"$build/fuzz/render_make_seeds" "$build/render-seeds" >/dev/null
for target in render_fuzzer vector_fuzzer render_model_fuzzer; do
  mkdir -p "$build/$target-corpus"
  echo "test-fuzz: fuzzing $target for ${seconds}s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -max_len=131072 -rss_limit_mb=4096 \
      -dict=fuzz/pict.dict -artifact_prefix="$build/fuzz-findings/$target-" -print_final_stats=1 \
      "$build/$target-corpus" "$build/render-seeds" "$build/fuzz-seeds"; then
    found "$target" "$build/fuzz/$target" fuzz/render-regressions
  fi
done
# The document readers, from the document writer's seeds.
rm -rf "$build/document-seeds"
"$build/containers/fuzz/document_make_seeds" "$build/document-seeds"
document_seconds=$((seconds / 3))
for pair in rtf:rtf compound_file:compound stream_records:records; do
  target=${pair%%:*}_fuzzer seeds=${pair#*:}
  mkdir -p "$build/$target-corpus"
  echo "test-fuzz: fuzzing $target for ${document_seconds}s"
  if ! "$build/containers/fuzz/$target" -max_total_time="$document_seconds" -timeout=10 -max_len=131072 \
      -dict=containers/fuzz/document.dict -artifact_prefix="$build/fuzz-findings/$target-" -print_final_stats=1 \
      "$build/$target-corpus" "$build/document-seeds/$seeds"; then
    found "$target" "$build/containers/fuzz/$target" "containers/fuzz/document-regressions (as ${pair%%:*}-NAME)"
  fi
done
if [ "$findings" -ne 0 ]; then
  echo "test-fuzz: fresh fuzzing found $findings new finding(s), reported above"
  [ "$strict" = 1 ] && exit 1
  echo "test-fuzz: the committed findings all run clean, so the run passes (FUZZ_STRICT=1 would fail it)"
else
  echo "test-fuzz: fresh fuzzing found nothing"
fi
