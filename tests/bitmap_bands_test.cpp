// 1-bit BitMap records beyond the first band, and version 1 rows that decode
// short.
#include <gtest/gtest.h>

#include "support/decoder_pictures.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// A version 2 picture may hold a BitMap (bit 15 of rowBytes clear, no PixMap
// fields): its further bands are BitMap records too, with srcRect, dstRect
// and mode right after the bounds. Read as a PixMap, the second band's rows
// would start 50 bytes late.
TEST(BitMapBands, AVersion2BitMapContinuesIntoFurtherBands) {
  for (const int version : {1, 2}) {
    SCOPED_TRACE(version);
    IndexedPictureLayout s;
    s.version = version;
    s.bitMap = true;
    s.pixelSize = 1;
    s.rowBytes = 12;
    s.rows = PatternRows(7, 12, 4);
    s.bands = {3, 2, 2};
    const BuiltPicture p = BuildIndexedPicture(s);
    TestHost host(p.bytes);
    const TestHost::Result r = host.DecodeAll(p.fileId);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(host.data().HeaderInfo.wBitsPerPixel, 1u);
    EXPECT_EQ(r.lines, s.rows);
    EXPECT_EQ(r.sectionEndBreaks, 1);
    EXPECT_EQ(host.data().PictSave.fPrematureEndulation, 0);
  }
}

// In a version 1 picture every record is a BitMap: a further band whose
// rowBytes has bit 15 set still has no PixMap fields.
TEST(BitMapBands, AVersion1FurtherBandIsABitMapWhateverBit15Says) {
  const std::vector<Bytes> rows = PatternRows(4, 10, 6);
  PictureBuilder b(1);
  b.Start({0, 0, 4, 80});
  b.BitMapRecord(0x98, 10, {0, 0, 2, 80});
  b.PackedRow(10, PackBits(rows[0])).PackedRow(10, PackBits(rows[1]));
  b.Op(0x98).Word(0x8000 | 10).RectField({2, 0, 4, 80}).RectField({2, 0, 4, 80}).RectField({2, 0, 4, 80}).Word(0);
  b.PackedRow(10, PackBits(rows[2])).PackedRow(10, PackBits(rows[3]));
  b.EndPic();
  TestHost host(b.Take());
  const TestHost::Result r = host.DecodeAll(1510);
  ASSERT_EQ(r.open, 0);
  EXPECT_EQ(r.lines, rows);
  EXPECT_EQ(host.data().PictSave.fPrematureEndulation, 0);
}

// Version 1 completes a short row with zeros up to its last byte, also when
// only that byte is missing; the row before it shows through otherwise.
TEST(BitMapBands, AVersion1RowOneByteShortEndsInAZero) {
  const Bytes full = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A};
  const Bytes nine = {0x08, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29};  // a literal of 9
  PictureBuilder b(1);
  b.Start({0, 0, 2, 80});
  b.BitMapRecord(0x98, 10, {0, 0, 2, 80});
  b.PackedRow(10, PackBits(full));
  b.PackedRow(10, nine);
  b.EndPic();
  const std::vector<Bytes> lines = DecodeLines(b.Take(), 1510);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], (Bytes{0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x00}));
}

}  // namespace
}  // namespace pictest
