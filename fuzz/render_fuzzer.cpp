// libFuzzer entry for the renderer: every input is a picture's bytes drawn
// through the C entries on a small canvas (fuzz/render_fuzz_run.h). Crashes,
// sanitizer reports and results that break the entries' promises are the
// findings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/render_fuzz_run.h"

namespace {

// RENDER_FUZZ_MAX_PIXELS lowers the canvas for long campaigns: the cost of
// an input is mostly its pixels, and the drawing paths are the same at any
// size. QuickTime decodes keep their own limit (the default, 2^26 pixels),
// apart from the canvas, so real decode sizes are exercised; the work limit
// (8 × the canvas + 256 × the input's bytes + 2^20) bounds their total.
std::uint64_t maxPixels = std::uint64_t{1} << 18;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* limit = std::getenv("RENDER_FUZZ_MAX_PIXELS")) {
    const std::uint64_t pixels = std::strtoull(limit, nullptr, 10);
    if (pixels >= 64) maxPixels = pixels;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const char* fault = pictfuzz::RunRenderInput(data, size, maxPixels)) {
    std::fprintf(stderr, "render_fuzzer: %s\n", fault);
    std::abort();
  }
  return 0;
}
