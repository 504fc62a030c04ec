#include "png/png_encoding.h"

#include <zlib.h>

namespace pngenc {

// By the measurements in bench/RESULTS.md, per kind of rows:
// - direct colour: Average (Sub for 16-bit pixels) with zlib's run-length
//   matching is the smallest at every zlib level and 4 to 10 times faster
//   than zlib's default matching; ISA-L level 1 is 2.5 times faster again
//   for 5 % more, which suits -1 only;
// - palette indices: no filter, zlib's default matching at the level asked
//   (run-length matching is 25 % larger); ISA-L level 2 for -1; at the
//   default level the matcher searches less once it has a match of 4 bytes
//   (level 6: 8) and looks for a longer one after a match of up to 4 only
//   (level 6: 16) (deflateTune good 4, lazy 4): a fifth to a third less
//   time for files 0.3 to 0.8 % larger, where levels 5 and 4 are 10 to 15 %
//   larger on drawings;
// - 1-bit rows: no filter, run-length matching, smallest up to level 6 and
//   50 times faster than the default matching, which gains 1 % at 9.
PngEncoding ChoosePngEncoding(PngRows rows, int level) {
  if (level <= 0 || level > 9) level = kDefaultPngLevel;
  const bool isal = level == 1 && DeflateEngineBuilt(DeflateEngine::kIsal);
  PngEncoding e;
  switch (rows) {
    case PngRows::kRgb:
      e.filter = PngFilter::kAverage;
      e.gridFilter = PngFilter::kSub;
      e.deflate =
          isal ? DeflateSettings{DeflateEngine::kIsal, 1, 0} : DeflateSettings{DeflateEngine::kZlib, level, Z_RLE};
      break;
    case PngRows::kPalette:
      e.deflate = isal ? DeflateSettings{DeflateEngine::kIsal, 2, 0}
                       : DeflateSettings{DeflateEngine::kZlib, level, Z_DEFAULT_STRATEGY};
      if (level == kDefaultPngLevel && !isal) {
        e.deflate.good = 4;
        e.deflate.lazy = 4;
        e.deflate.nice = 128;
        e.deflate.chain = 128;
      }
      break;
    case PngRows::kBilevel:
      e.deflate = {DeflateEngine::kZlib, level, level >= 7 ? Z_FILTERED : Z_RLE};
      break;
  }
  if (rows != PngRows::kRgb) e.gridFilter = e.filter;
  return e;
}

bool OnFiveBitGrid(const std::uint8_t* samples, std::size_t n) {
  unsigned off = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned low = samples[i] & 7u;
    off |= static_cast<unsigned>(low != 0 && low != (samples[i] >> 5));
  }
  return off == 0;
}

}  // namespace pngenc
