// PNG's row filters against the decoder's rule: every filter's bytes,
// undone as a PNG reader undoes them, give the row back, ties of the Paeth
// predictor included; without a row above, Up is written as None and Paeth
// as Sub.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "png/png_row_filter.h"

namespace {

using pngenc::FilterRow;
using pngenc::PngFilter;
using Bytes = std::vector<std::uint8_t>;

// The reader's side, written from the PNG rules, not from the encoder.
std::uint8_t PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

Bytes Unfilter(const Bytes& filtered, const Bytes& above, unsigned bpp) {
  Bytes row(filtered.size() - 1);
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
    int predicted = 0;
    switch (filtered[0]) {
      case 0: break;
      case 1: predicted = a; break;
      case 2: predicted = b; break;
      case 3: predicted = (a + b) / 2; break;
      case 4: predicted = PaethPredictor(a, b, c); break;
      default: ADD_FAILURE() << "filter type " << int(filtered[0]);
    }
    row[i] = static_cast<std::uint8_t>(filtered[i + 1] + predicted);
  }
  return row;
}

// Rows of lengths on and off a multiple of the word the filters work in,
// and values over the whole byte (sums and differences that carry) as well
// as few distinct ones (so that the Paeth distances often tie).
TEST(PngRowFilter, EveryFilterUndoesToTheRow) {
  struct Case {
    bool fullRange;
    unsigned bpp;
    std::size_t width;
    PngFilter filter;
  };
  std::vector<Case> cases;
  for (const bool fullRange : {false, true}) {
    for (const unsigned bpp : {1u, 3u, 4u, 6u, 8u}) {
      for (const std::size_t width : {std::size_t{3}, std::size_t{48}, std::size_t{53}}) {
        for (const PngFilter filter :
             {PngFilter::kNone, PngFilter::kSub, PngFilter::kUp, PngFilter::kAverage, PngFilter::kPaeth}) {
          cases.push_back({fullRange, bpp, width, filter});
        }
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "filter " << int(c.filter) << ", " << c.bpp << " bytes a pixel, " << c.width
                                    << " bytes, " << (c.fullRange ? "any values" : "few values"));
    std::uint32_t seed = 1;
    auto next = [&seed, &c] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<std::uint8_t>(c.fullRange ? (seed >> 16) & 0xff : ((seed >> 16) % 5) * 30);
    };
    Bytes above(c.width, 0);
    for (int y = 0; y < 6; ++y) {
      Bytes row(c.width);
      for (auto& v : row) v = next();
      Bytes out(row.size() + 1);
      FilterRow(c.filter, row.data(), y == 0 ? nullptr : above.data(), row.size(), c.bpp, out.data());
      std::uint8_t type = static_cast<std::uint8_t>(c.filter);
      if (y == 0 && c.filter == PngFilter::kUp) type = 0;     // Up without a row above is None
      if (y == 0 && c.filter == PngFilter::kPaeth) type = 1;  // Paeth without a row above is Sub
      EXPECT_EQ(out[0], type) << "row " << y;
      EXPECT_EQ(Unfilter(out, above, c.bpp), row) << "row " << y;
      above = row;
    }
  }
}

}  // namespace
