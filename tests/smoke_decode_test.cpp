// End-to-end: builder pictures of each kind decode to their pixels.
#include <gtest/gtest.h>

#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pictest {
namespace {

TEST(SmokeDecode, EightBitPackBitsPictureDeliversItsRows) {
  PictureBuilder b(2);
  b.Start({0, 0, 3, 16});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 16;
  pm.bounds = {0, 0, 3, 16};
  pm.colors = TestPalette(256);
  b.IndexedPixMapRecord(0x98, pm);
  std::vector<Bytes> rows;
  for (int y = 0; y < 3; ++y) {
    Bytes row(16);
    for (int x = 0; x < 16; ++x) row[x] = static_cast<std::uint8_t>(x < 8 ? y : x * 3 + y);
    rows.push_back(row);
    b.PackedRow(16, PackBits(row));
  }
  b.EndPic();
  TestHost host(b.Take());
  TestHost::Result r = host.DecodeAll(1506);
  ASSERT_EQ(r.open, 0);
  EXPECT_EQ(r.lines, rows);
  EXPECT_EQ(r.scanLineBreaks, 2);
  EXPECT_EQ(r.sectionEndBreaks, 1);
}

}  // namespace
}  // namespace pictest
