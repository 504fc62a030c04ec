// Bytes past the end of the data read as 0xFF. The decoders produce them in
// whole stretches rather than byte by byte; these tests hold the stretches
// to exactly what reading 0xFF bytes one at a time gives.
#include <gtest/gtest.h>

#include <vector>

#include "pict/scanline_decoders.h"
#include "support/reader_harness.h"

namespace pictest {
namespace {

constexpr std::uint8_t kUntouched = 0x11;

// A read window over `prefix` filler bytes and then `data`, with a scan-line
// buffer of the filter's size for a picture `width` pixels wide.
struct RowReader {
  RowReader(const Bytes& data, std::size_t prefix, std::uint16_t rowBytes, std::uint16_t pixelSize,
            std::uint32_t width)
      : harness(Cat(prefix, data)), line(3u * width + 10u, kUntouched) {
    view_pict_data& d = harness.data();
    d.rowBytes = rowBytes;
    d.pixelSize = pixelSize;
    d.HeaderInfo.wImageWidth = width;
    d.lpData = line.data();  // the harness's close frees only what the filter allocated
    SkipBytes(harness.proc(), static_cast<std::uint32_t>(prefix));
  }
  static Bytes Cat(std::size_t prefix, const Bytes& data) {
    Bytes all(prefix, 0x5A);
    all.insert(all.end(), data.begin(), data.end());
    return all;
  }
  template <typename Decoder>
  std::vector<Bytes> Rows(const Decoder& decoder, int rows) {
    std::vector<Bytes> out;
    for (int y = 0; y < rows; ++y) {
      EXPECT_TRUE(decoder.DecodeRow(harness.proc()));
      out.push_back(line);
    }
    return out;
  }
  ReaderHarness harness;
  Bytes line;
};

// Unpacked rows cut at every byte give what the same rows padded with 0xFF
// give, also where a pixel straddles a window refill.
TEST(PastEndStretches, UnpackedDirectRowsCutAnywhereReadAsPaddedWithFF) {
  struct Layout {
    const char* name;
    std::uint16_t pixelSize, rowBytes;
    std::uint32_t width;
  } const layouts[] = {
      {"32-bit", 32, 20, 5},
      {"32-bit, rowBytes not a multiple of 4", 32, 22, 5},
      {"16-bit, odd rowBytes", 16, 11, 5},
  };
  constexpr int kRows = 3;
  for (const Layout& l : layouts) {
    Bytes data(static_cast<std::size_t>(l.rowBytes) * kRows);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 1);
    for (std::size_t prefix : {std::size_t{0}, std::size_t{kWindowSize - 7}}) {
      for (std::size_t cut = 0; cut <= data.size(); ++cut) {
        SCOPED_TRACE(std::string(l.name) + ", prefix " + std::to_string(prefix) + ", cut at " + std::to_string(cut));
        Bytes cutData(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
        Bytes padded = cutData;
        padded.resize(data.size(), 0xFF);
        RowReader a(cutData, prefix, l.rowBytes, l.pixelSize, l.width);
        RowReader b(padded, prefix, l.rowBytes, l.pixelSize, l.width);
        EXPECT_EQ(a.Rows(UnpackedDirectDecoder{}, kRows), b.Rows(UnpackedDirectDecoder{}, kRows));
      }
    }
  }
}

// A packed row whose data ends before its count is used up: every flag past
// the end is a run of 258 items of 0xFF, so from the last real item to the
// buffer's end the line holds the 0xFF item.
TEST(PastEndStretches, APackedRowEndingEarlyRunsTo0xFFItemsToTheBufferEnd) {
  constexpr std::uint32_t kCap = 58;  // a 16-pixel line's scan-line buffer
  {
    SCOPED_TRACE("bytes");
    // Count 34 announces two literals of 16 bytes; only the first is there.
    Bytes row = {34, 15};
    for (std::uint8_t i = 0; i < 16; ++i) row.push_back(static_cast<std::uint8_t>(0x20 + i));
    ReaderHarness h(row);
    h.data().rowBytes = 32;
    Bytes line(kCap, kUntouched);
    BytePlacer placer{line.data(), kCap};
    ASSERT_TRUE(UnpackCountedRow(h.proc(), 1000, placer));
    for (std::size_t x = 0; x < 16; ++x) EXPECT_EQ(line[x], 0x20 + x) << x;
    for (std::size_t x = 16; x < kCap; ++x) EXPECT_EQ(line[x], 0xFF) << x;
  }
  {
    SCOPED_TRACE("16-bit pixels");
    // Eight pixels of 0x7FFF in the literal: white, as 0xFFFF is.
    Bytes row = {34, 7};
    for (int i = 0; i < 8; ++i) row.insert(row.end(), {0x7F, 0xFF});
    ReaderHarness h(row);
    h.data().rowBytes = 32;
    Bytes line(kCap, kUntouched);
    Pixel16Placer placer{line.data(), kCap};
    ASSERT_TRUE(UnpackCountedRow(h.proc(), 1000, placer));
    for (std::size_t x = 0; x < kCap; ++x) EXPECT_EQ(line[x], 0xF8) << x;
  }
}

}  // namespace
}  // namespace pictest
