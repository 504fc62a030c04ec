#!/bin/sh
# Long fuzz campaign: FUZZ_HOURS (default 4) over FUZZ_JOBS worker processes
# (default all cores), growing a corpus kept in FUZZ_CORPUS across campaigns.
# Findings do not stop it; they are collected in $build/campaign-findings and
# the script fails at the end when there are any. FUZZ_TARGET=container runs
# the container reader's fuzzer instead of the filter's (its corpus default
# is then $build/container-campaign-corpus); FUZZ_TARGET=scan the
# differential one, pict2png's picture scan against the filter, on the
# filter's seeds ($build/scan-campaign-corpus); FUZZ_TARGET=render the
# renderer's (bytes to a canvas through the C entries, its canvas held to
# RENDER_FUZZ_MAX_PIXELS, default 4096, so that an input costs its drawing
# rather than its pixels), FUZZ_TARGET=vector its vector writer (bytes to
# SVG and PDF, the page held to the same limit; findings go into
# fuzz/render-regressions, which both replay) and FUZZ_TARGET=render-model
# its picture model;
# FUZZ_TARGET=rtf, compound-file or stream-records the document readers', on
# the document writer's seeds ($build/TARGET-campaign-corpus).
# The renderer's seeds are its builder pictures and the real pictures whole,
# cut by libFuzzer to FUZZ_MAX_LEN (default 65536 for them).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux fuzz
build=${BUILD_DIR:-build-fuzz}
hours=${FUZZ_HOURS:-4}
jobs=${FUZZ_JOBS:-$(nproc)}
build_jobs=${JOBS:-$(nproc)}
target=${FUZZ_TARGET:-pict}
case "$target" in
  pict) keep=${FUZZ_CORPUS:-$build/campaign-corpus} ;;
  container) keep=${FUZZ_CORPUS:-$build/container-campaign-corpus} ;;
  scan) keep=${FUZZ_CORPUS:-$build/scan-campaign-corpus} ;;
  render) keep=${FUZZ_CORPUS:-$build/render-campaign-corpus} ;;
  vector) keep=${FUZZ_CORPUS:-$build/vector-campaign-corpus} ;;
  render-model) keep=${FUZZ_CORPUS:-$build/render-model-campaign-corpus} ;;
  rtf|compound-file|stream-records) keep=${FUZZ_CORPUS:-$build/$target-campaign-corpus} ;;
  *) echo "fuzz-campaign: FUZZ_TARGET is pict, scan, container, render, vector, render-model, rtf, compound-file or stream-records" >&2; exit 2 ;;
esac
case "$target" in
  render*|vector) max_len=${FUZZ_MAX_LEN:-65536} ;;
  *) max_len=${FUZZ_MAX_LEN:-131072} ;;
esac
corpus=${PICTFILTER_CORPUS_DIR:-${CORPUS_DIR:-../shared/corpus}}/real
if [ ! -f "$corpus/SOURCES.tsv" ]; then
  echo "fuzz-campaign: corpus not found at $corpus (set PICTFILTER_CORPUS_DIR); seeds from the builder only"
  corpus=""
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPICTFILTER_BUILD_FUZZERS=ON -DPICTFILTER_BUILD_TESTS=OFF -DPICTFILTER_BUILD_TOOLS=OFF >/dev/null
case "$target" in
  render) cmake --build "$build" -j"$build_jobs" --target render_fuzzer render_make_seeds ;;
  render-model) cmake --build "$build" -j"$build_jobs" --target render_model_fuzzer render_make_seeds ;;
  vector) cmake --build "$build" -j"$build_jobs" --target vector_fuzzer render_make_seeds ;;
  rtf|compound-file|stream-records)
    cmake --build "$build" -j"$build_jobs" --target "$(echo "$target" | tr - _)_fuzzer" document_make_seeds ;;
  *) cmake --build "$build" -j"$build_jobs" --target pict_fuzzer pict_make_seeds scan_fuzzer container_fuzzer container_make_seeds ;;
esac

rm -rf "$build/fuzz-seeds"
case "$target" in
  pict|scan)
    # shellcheck disable=SC2086
    "$build/fuzz/pict_make_seeds" "$build/fuzz-seeds" ${corpus:+"$corpus" 131072}
    fuzzer="$build/fuzz/${target}_fuzzer" dict=fuzz/pict.dict ;;
  container)
    "$build/containers/fuzz/container_make_seeds" "$build/fuzz-seeds"
    fuzzer="$build/containers/fuzz/container_fuzzer" dict=containers/fuzz/container.dict ;;
  rtf|compound-file|stream-records)
    "$build/containers/fuzz/document_make_seeds" "$build/document-seeds-all"
    case "$target" in rtf) sub=rtf ;; compound-file) sub=compound ;; *) sub=records ;; esac
    mv "$build/document-seeds-all/$sub" "$build/fuzz-seeds"
    rm -rf "$build/document-seeds-all"
    fuzzer="$build/containers/fuzz/$(echo "$target" | tr - _)_fuzzer" dict=containers/fuzz/document.dict ;;
  render*|vector)
    mkdir -p "$build/fuzz-seeds"
    "$build/fuzz/render_make_seeds" "$build/fuzz-seeds"
    if [ -n "$corpus" ]; then
      for f in "$corpus"/*; do
        case "$f" in *.tsv) ;; *) cp "$f" "$build/fuzz-seeds/real-$(basename "$f")" ;; esac
      done
    fi
    export RENDER_FUZZ_MAX_PIXELS="${RENDER_FUZZ_MAX_PIXELS:-4096}"
    case "$target" in
      render) fuzzer="$build/fuzz/render_fuzzer" ;;
      vector) fuzzer="$build/fuzz/vector_fuzzer" ;;
      *) fuzzer="$build/fuzz/render_model_fuzzer" ;;
    esac
    dict=fuzz/pict.dict ;;
esac
mkdir -p "$keep" "$build/campaign-findings"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
seconds=$(awk "BEGIN { print int($hours * 3600) }")
echo "fuzz-campaign: $target, ${seconds}s over $jobs processes, corpus in $keep"
"$fuzzer" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" -dict="$dict" \
  -artifact_prefix="$build/campaign-findings/$target-" -print_final_stats=1 \
  "$keep" "$build/fuzz-seeds" 2>&1 | tee "$build/campaign-$target.log" | grep -v " NEW \| REDUCE " || true

found=$(find "$build/campaign-findings" -type f | wc -l)
echo "fuzz-campaign: $found finding(s) in $build/campaign-findings"
[ "$found" -eq 0 ]
