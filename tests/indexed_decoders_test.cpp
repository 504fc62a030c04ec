// 1-, 2-, 4- and 8-bit pictures, packed and unpacked, in one band or several:
// the lines delivered against lines worked out here from the stored rows.
#include <gtest/gtest.h>

#include "support/decoder_pictures.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// 2-bit pixels widened to 4 bits: pixel i of a byte is bits 7-6, 5-4, 3-2,
// 1-0; two 4-bit pixels go into each output byte, the first in the high half.
Bytes WidenTwoBit(const Bytes& row) {
  Bytes out;
  for (std::uint8_t b : row) {
    int px[4];
    // The shift runs 6, 4, 2, 0, so the leftmost pixel comes first: 0xE4 is 11 10 01 00 in binary,
    // giving pixels 3, 2, 1, 0 and the output bytes 0x32 and 0x10.
    for (int i = 0; i < 4; ++i) px[i] = (b >> (6 - 2 * i)) & 3;
    out.push_back(static_cast<std::uint8_t>(px[0] * 16 + px[1]));
    out.push_back(static_cast<std::uint8_t>(px[2] * 16 + px[3]));
  }
  return out;
}

// Pins the helper to bytes written out by hand before the parameterized test relies on it for its
// expected lines, then sends one 2-bit row through the decoder. The 8 stored bytes must come out
// as 16.
TEST(TwoBitWidening, KnownBytes) {
  EXPECT_EQ(WidenTwoBit({0xE4, 0x1B}), (Bytes{0x32, 0x10, 0x01, 0x23}));
  IndexedPictureLayout s;
  s.pixelSize = 2;
  s.rowBytes = 8;
  s.rows = {{0xE4, 0x1B, 0xE4, 0x1B, 0, 0xFF, 0x55, 0xAA}};
  const BuiltPicture p = BuildIndexedPicture(s);
  const std::vector<Bytes> lines = DecodeLines(p.bytes, p.fileId);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (Bytes{0x32, 0x10, 0x01, 0x23, 0x32, 0x10, 0x01, 0x23, 0, 0, 0x33, 0x33, 0x11, 0x11,
                             0x22, 0x22}));
}

struct IndexedCase {
  const char* name;
  IndexedPictureLayout layout;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of a raw dump of the struct.
void PrintTo(const IndexedCase& c, std::ostream* os) { *os << c.name; }

// Entries in bands are row counts, one per band from the top. In the cases below they add up to
// height, as {3, 2, 4} does for 9 rows.
IndexedPictureLayout Layout(int version, bool bitMap, std::uint16_t pixelSize, std::uint16_t rowBytes, int height,
                        std::uint16_t op = 0x98, bool packed = true, std::vector<int> bands = {}) {
  IndexedPictureLayout s;
  s.version = version;
  s.bitMap = bitMap;
  s.pixelSize = pixelSize;
  s.rowBytes = rowBytes;
  s.op = op;
  s.packed = packed;
  s.rows = PatternRows(height, rowBytes, rowBytes + height);
  s.bands = std::move(bands);
  return s;
}

std::vector<IndexedCase> IndexedCases() {
  // Layout has no parameter for packType, so this case is finished by hand before the list is
  // built.
  IndexedPictureLayout packType1 = Layout(2, false, 8, 16, 4, 0x98, false);
  packType1.packType = 1;
  // Widths are picked around the row format's limits: rows under 8 bytes are stored unpacked even
  // under 0x98, and packed rows over 250 bytes carry a word count instead of a byte, hence 120
  // against 300.
  return {
      {"v1_1bit_packed", Layout(1, true, 1, 12, 6)},
      {"v1_1bit_unpacked_narrow", Layout(1, true, 1, 4, 5, 0x98, false)},
      {"v1_1bit_bitsrect", Layout(1, true, 1, 10, 4, 0x90, false)},
      {"v1_1bit_two_bands", Layout(1, true, 1, 12, 7, 0x98, true, {3, 4})},
      {"v2_bitmap_1bit", Layout(2, true, 1, 10, 5)},
      {"v2_bitmap_1bit_packbitsrgn", Layout(2, true, 1, 10, 5, 0x99)},
      {"2bit_packed", Layout(2, false, 2, 10, 4)},
      {"2bit_packed_two_bands", Layout(2, false, 2, 10, 6, 0x98, true, {2, 4})},
      {"2bit_unpacked_bitsrect_two_bands", Layout(2, false, 2, 6, 5, 0x90, false, {3, 2})},
      {"4bit_packed", Layout(2, false, 4, 24, 5)},
      {"4bit_packed_three_bands", Layout(2, false, 4, 24, 9, 0x98, true, {3, 2, 4})},
      {"8bit_packed_byte_counts", Layout(2, false, 8, 120, 5)},
      {"8bit_packed_word_counts_two_bands", Layout(2, false, 8, 300, 7, 0x98, true, {4, 3})},
      {"8bit_packbitsrgn", Layout(2, false, 8, 40, 3, 0x99)},
      {"8bit_bitsrect_two_bands", Layout(2, false, 8, 20, 6, 0x90, false, {3, 3})},
      {"8bit_bitsrgn", Layout(2, false, 8, 20, 3, 0x91, false)},
      {"8bit_narrow_rows_unpacked", Layout(2, false, 8, 7, 3, 0x98, false)},
      {"8bit_packtype1", packType1},
  };
}

class IndexedDecoders : public ::testing::TestWithParam<IndexedCase> {};

TEST_P(IndexedDecoders, DeliverTheStoredRows) {
  const IndexedPictureLayout& s = GetParam().layout;
  const BuiltPicture p = BuildIndexedPicture(s);
  TestHost host(p.bytes);
  const TestHost::Result r = host.DecodeAll(p.fileId);
  ASSERT_EQ(r.open, 0);
  std::vector<Bytes> want;
  // Only 2-bit rows change on the way out; the other depths are expected byte for byte as stored.
  for (const Bytes& row : s.rows) want.push_back(s.pixelSize == 2 ? WidenTwoBit(row) : row);
  EXPECT_EQ(r.lines, want);
  // The last line is followed by the section end instead of a line break. Seven rows in two bands
  // therefore give 6 line breaks and 1 section end, and the seam between bands adds no section end
  // of its own.
  EXPECT_EQ(r.scanLineBreaks, static_cast<int>(s.rows.size()) - 1);
  EXPECT_EQ(r.sectionEndBreaks, 1);
  EXPECT_EQ(r.reads, 1);
  EXPECT_FALSE(r.bailedOut);
  EXPECT_EQ(host.data().PictSave.fPrematureEndulation, 0);
}

// The case names become part of the test names, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, IndexedDecoders, ::testing::ValuesIn(IndexedCases()),
                         [](const ::testing::TestParamInfo<IndexedCase>& info) { return std::string(info.param.name); });

// A row that decodes short is completed with zeros in every version: no
// line shows bytes of another row.
TEST(IndexedDecoders, ShortRowIsCompletedWithZerosInEveryVersion) {
  const Bytes full = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A};
  // A flag of 0xFE means 257 - 254 = 3 copies of the byte after it.
  const Bytes shortRuns = {0xFE, 0x77};  // three bytes of a ten-byte row
  for (const int version : {1, 2}) {
    PictureBuilder b(version);
    b.Start({0, 0, 2, 80});
    b.BitMapRecord(0x98, 10, {0, 0, 2, 80});
    // The full row goes first so that, if the line buffer kept old contents, 0x14 to 0x1A would
    // show up behind the three 0x77 bytes of the second line.
    b.PackedRow(10, PackBits(full));
    b.PackedRow(10, shortRuns);
    b.EndPic();
    const std::vector<Bytes> lines = DecodeLines(b.Take(), version == 1 ? 1510 : 1506);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], full);
    EXPECT_EQ(lines[1], (Bytes{0x77, 0x77, 0x77, 0, 0, 0, 0, 0, 0, 0})) << "version " << version;
  }
}

// A further band's own rowBytes decides how its rows are read: here one-byte
// counts in the first band and word counts in the second.
TEST(IndexedDecoders, FurtherBandUsesItsOwnRowBytes) {
  const std::vector<Bytes> rows = PatternRows(4, 240, 3);
  PictureBuilder b(2);
  b.Start({0, 0, 4, 240});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 240;
  pm.bounds = {0, 0, 2, 240};
  pm.colors = TestPalette(256);
  b.IndexedPixMapRecord(0x98, pm);
  b.PackedRow(240, PackBits(rows[0])).PackedRow(240, PackBits(rows[1]));
  // Going from 240 to 260 crosses the 250-byte limit, so a decoder still using the first band's
  // value would take the high byte of the word count for the whole count and lose step.
  pm.rowBytes = 260;
  pm.bounds = {2, 0, 4, 260};
  b.IndexedPixMapRecord(0x98, pm);
  for (int y = 2; y < 4; ++y) {
    Bytes row = rows[static_cast<std::size_t>(y)];
    // Pads the row to the band's width with 20 bytes of 0xE7. The picture stays 240 wide, so none
    // of them may appear in the delivered lines.
    row.resize(260, 0xE7);
    b.PackedRow(260, PackBits(row));
  }
  b.EndPic();
  TestHost host(b.Take());
  const TestHost::Result r = host.DecodeAll(1506);
  EXPECT_EQ(r.lines, rows);
  EXPECT_EQ(host.data().rowBytes, 260);
}

}  // namespace
}  // namespace pictest
