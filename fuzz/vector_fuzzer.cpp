// libFuzzer entry for the vector writer: every input is a picture's bytes
// written as SVG and as PDF through the document entry (fuzz/vector_fuzz_run.h).
// Crashes, sanitizer reports and documents that break the entry's promises
// are the findings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/vector_fuzz_run.h"

namespace {

// The page at 72 dpi bounds the pixels of any operation written as an
// image; RENDER_FUZZ_MAX_PIXELS lowers it for long campaigns, as for the
// raster fuzzer.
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
  if (const char* fault = pictfuzz::RunVectorInput(data, size, maxPixels)) {
    std::fprintf(stderr, "vector_fuzzer: %s\n", fault);
    std::abort();
  }
  return 0;
}
