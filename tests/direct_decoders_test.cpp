// 16- and 32-bit pictures in each of their packings, delivered as red, green,
// blue bytes.
#include <gtest/gtest.h>

#include "support/decoder_pictures.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// A one-row direct picture of `width` pixels whose row data is `data`.
Bytes OneRowDirect(std::uint16_t pixelSize, std::uint16_t packType, std::uint16_t width, const Bytes& data) {
  PictureBuilder b(2);
  b.Start({0, 0, 1, static_cast<std::int16_t>(width)});
  PictureBuilder::PixMap pm;
  pm.rowBytes = static_cast<std::uint16_t>(width * pixelSize / 8);
  pm.bounds = {0, 0, 1, static_cast<std::int16_t>(width)};
  pm.packType = packType;
  pm.pixelType = 16;
  pm.pixelSize = pixelSize;
  pm.cmpCount = 3;
  pm.cmpSize = pixelSize == 16 ? 5 : 8;
  b.DirectPixMapRecord(0x9A, pm);
  b.Raw(data);
  b.EndPic();
  return b.Take();
}

// The same six pixels packed (packType 3, one literal run) and unpacked
// (packType 1): each 5-bit component comes out shifted left by three.
TEST(SixteenBitPixels, ConvertToEightBitComponents) {
  const Bytes pixels = {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x7F, 0xFF, 0x80, 0x00, 0x12, 0x34};
  const Bytes want = {0xF8, 0, 0, 0, 0xF8, 0, 0, 0, 0xF8, 0xF8, 0xF8, 0xF8, 0, 0, 0, 0x20, 0x88, 0xA0};
  Bytes packed = {13, 0x05};
  packed.insert(packed.end(), pixels.begin(), pixels.end());
  for (const auto& [packType, data] : {std::pair<std::uint16_t, Bytes>{3, packed}, {1, pixels}}) {
    const std::vector<Bytes> lines = DecodeLines(OneRowDirect(16, packType, 6, data), 1506);
    ASSERT_EQ(lines.size(), 1u) << "packType " << packType;
    EXPECT_EQ(lines[0], want) << "packType " << packType;
  }
}

TEST(SixteenBitPixels, RepeatRunOfOneHundredTwentyEightPixels) {
  const std::vector<Bytes> lines = DecodeLines(OneRowDirect(16, 3, 128, {0x03, 0x81, 0x7F, 0xFF}), 1506);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], Bytes(3 * 128, 0xF8));
}

// packType 2: three bytes per pixel, no count; 300 bytes per row for 100
// pixels even though rowBytes is 400.
// An unpacked 16-bit row of an odd byte count: its last byte holds no pixel
// but is consumed, so the next row starts at its own first pixel.
TEST(SixteenBitPixels, AnOddUnpackedRowConsumesItsLastByte) {
  PictureBuilder b(2);
  b.Start({0, 0, 2, 3});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 7;  // three pixels and one byte more
  pm.bounds = {0, 0, 2, 3};
  pm.packType = 1;
  pm.pixelType = 16;
  pm.pixelSize = 16;
  pm.cmpCount = 3;
  pm.cmpSize = 5;
  b.DirectPixMapRecord(0x9A, pm);
  b.Raw({0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0xAB});
  b.Raw({0x00, 0x1F, 0x7C, 0x00, 0x03, 0xE0, 0xCD});
  b.EndPic();
  const std::vector<Bytes> lines = DecodeLines(b.Take(), 1506);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (Bytes{0xF8, 0, 0, 0, 0xF8, 0, 0, 0, 0xF8}));
  EXPECT_EQ(lines[1], (Bytes{0, 0, 0xF8, 0xF8, 0, 0, 0, 0xF8, 0}));
}

TEST(ThirtyTwoBitPixels, PackType2ReadsThreeBytesPerPixel) {
  Bytes data;
  for (int y = 0; y < 2; ++y) {
    for (int i = 0; i < 300; ++i) data.push_back(static_cast<std::uint8_t>(i * 3 + y));
  }
  PictureBuilder b(2);
  b.Start({0, 0, 2, 100});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 400;
  pm.bounds = {0, 0, 2, 100};
  pm.packType = 2;
  pm.pixelType = 16;
  pm.pixelSize = 32;
  pm.cmpCount = 3;
  b.DirectPixMapRecord(0x9A, pm);
  b.Raw(data);
  b.EndPic();
  const std::vector<Bytes> lines = DecodeLines(b.Take(), 1506);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], Bytes(data.begin(), data.begin() + 300));
  EXPECT_EQ(lines[1], Bytes(data.begin() + 300, data.end()));
}

struct DirectCase {
  const char* name;
  DirectPictureLayout layout;
};

void PrintTo(const DirectCase& c, std::ostream* os) { *os << c.name; }

DirectPictureLayout Layout(std::uint16_t pixelSize, std::uint16_t packType, std::uint16_t cmpCount, std::uint16_t width,
                       int height, std::vector<int> bands = {}, std::vector<std::uint16_t> ops = {}) {
  DirectPictureLayout s;
  s.pixelSize = pixelSize;
  s.packType = packType;
  s.cmpCount = cmpCount;
  s.width = width;
  s.rgbRows = PatternRows(height, 3u * width, width + height);
  s.bands = std::move(bands);
  s.bandOps = std::move(ops);
  return s;
}

std::vector<DirectCase> DirectCases() {
  // Planes whose equal bytes run from one plane into the next: the repeat
  // runs cross plane boundaries.
  DirectPictureLayout crossing = Layout(32, 4, 3, 4, 1);
  crossing.rgbRows = {{1, 1, 3, 1, 1, 3, 1, 2, 3, 1, 2, 3}};
  return {
      {"16bit_packtype3", Layout(16, 3, 3, 40, 4)},
      {"16bit_packtype3_word_counts", Layout(16, 3, 3, 160, 3)},
      {"16bit_packtype3_rect_then_rgn", Layout(16, 3, 3, 24, 5, {2, 3}, {0x9A, 0x9B})},
      {"16bit_packtype3_rgn_first", Layout(16, 3, 3, 24, 4, {2, 2}, {0x9B, 0x9B})},
      {"16bit_packtype1", Layout(16, 1, 3, 20, 4)},
      {"16bit_packtype0_means_3", Layout(16, 0, 3, 20, 4, {2, 2})},
      {"32bit_packtype2", Layout(32, 2, 3, 30, 4)},
      {"32bit_packtype2_two_bands", Layout(32, 2, 3, 30, 6, {3, 3})},
      {"32bit_packtype4", Layout(32, 4, 3, 50, 4)},
      {"32bit_packtype4_rowbytes_400", Layout(32, 4, 3, 100, 3)},
      {"32bit_packtype4_three_bands_rect_rgn", Layout(32, 4, 3, 70, 9, {3, 3, 3}, {0x9A, 0x9B, 0x9A})},
      {"32bit_packtype4_planes_crossed_by_runs", crossing},
      {"32bit_packtype4_alpha_plane", Layout(32, 4, 4, 50, 4)},
      {"32bit_packtype4_alpha_plane_two_bands", Layout(32, 4, 4, 33, 5, {2, 3})},
      {"32bit_packtype1", Layout(32, 1, 3, 16, 4)},
      {"32bit_packtype0_means_4", Layout(32, 0, 3, 20, 4)},
      {"32bit_packtype0_alpha_plane", Layout(32, 0, 4, 20, 3)},
  };
}

class DirectDecoders : public ::testing::TestWithParam<DirectCase> {};

TEST_P(DirectDecoders, DeliverRedGreenBlue) {
  const DirectPictureLayout& s = GetParam().layout;
  const BuiltPicture p = BuildDirectPicture(s);
  TestHost host(p.bytes);
  const TestHost::Result r = host.DecodeAll(p.fileId);
  ASSERT_EQ(r.open, 0);
  std::vector<Bytes> want = s.rgbRows;
  if (s.pixelSize == 16) {
    for (Bytes& row : want) {
      for (std::uint8_t& v : row) v = static_cast<std::uint8_t>(v & 0xF8);
    }
  }
  EXPECT_EQ(r.lines, want);
  EXPECT_EQ(r.scanLineBreaks, static_cast<int>(want.size()) - 1);
  EXPECT_EQ(r.sectionEndBreaks, 1);
  EXPECT_EQ(host.data().PictSave.fPrematureEndulation, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DirectDecoders, ::testing::ValuesIn(DirectCases()),
                         [](const ::testing::TestParamInfo<DirectCase>& info) { return std::string(info.param.name); });

// A further direct band does not change rowBytes: its rows are read with the
// first band's, whatever its record says.
TEST(DirectDecoders, FurtherBandKeepsTheFirstBandsRowBytes) {
  DirectPictureLayout s = Layout(32, 4, 3, 10, 4, {2, 2});
  BuiltPicture p = BuildDirectPicture(s);
  // The second record's rowBytes: 4 bytes past its opcode and baseAddr.
  const std::size_t at = p.bandOffsets[1] + 2 + 4;
  ASSERT_EQ(p.bytes[at], 0x80);
  ASSERT_EQ(p.bytes[at + 1], 40);
  p.bytes[at + 1] = 0xFC;  // 252: would call for word counts
  TestHost host(p.bytes);
  const TestHost::Result r = host.DecodeAll(p.fileId);
  EXPECT_EQ(r.lines, s.rgbRows);
  EXPECT_EQ(host.data().rowBytes, 40);
}

}  // namespace
}  // namespace pictest
