// 'cvid' (Cinepak): V1 and V4 blocks, a selective codebook update and a
// strip placed under the one before.
#include <gtest/gtest.h>

#include "codec_fixtures.h"

namespace {

using pictrender::DecodeStatus;
using namespace qttest;
using pictest::PictureBuilder;

TEST(CinepakCodec, V1AndV4BlocksOverTwoStrips) {
  const Fixture f = Cinepak();
  const auto r = Decode(f.description, f.data);
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  // Strip 1, block 0 (V1, entry grey 100): the whole 4×4.
  EXPECT_EQ(r.At(0, 0), Opaque(100, 100, 100));
  EXPECT_EQ(r.At(3, 3), Opaque(100, 100, 100));
  // Block 1 (V4 entries 0 1 0 1): quarter top left is entry 0, pixel by pixel.
  EXPECT_EQ(r.At(4, 0), Opaque(50, 50, 50));
  EXPECT_EQ(r.At(5, 0), Opaque(60, 60, 60));
  EXPECT_EQ(r.At(4, 1), Opaque(70, 70, 70));
  EXPECT_EQ(r.At(5, 1), Opaque(80, 80, 80));
  // Top right is entry 1: y 200, u 10, v -10: r = y + 2v, g = y - u/2 - v, b = y + 2u.
  EXPECT_EQ(r.At(6, 0), Opaque(180, 205, 220));
  EXPECT_EQ(r.At(7, 3), Opaque(180, 205, 220));
  // Strip 2 (top 0: right under strip 1) uses V1 entry 0 as replaced:
  // luma 10 20 30 40, each over a 2×2 quarter.
  EXPECT_EQ(r.At(0, 4), Opaque(10, 10, 10));
  EXPECT_EQ(r.At(3, 5), Opaque(20, 20, 20));
  EXPECT_EQ(r.At(1, 7), Opaque(30, 30, 30));
  EXPECT_EQ(r.At(7, 7), Opaque(40, 40, 40));
}

// At depth 8 the codebook's four bytes are colour indexes: through the
// Mac's standard table when the description names it (clutId 8), through
// the description's own table when it carries one (clutId 0).
TEST(CinepakCodec, EightBitFramesIndexTheColourTable) {
  // 4×4, one strip: a V1 luma-only codebook entry 0 of indexes 35, 35, 0,
  // 255 (quarters top left, top right, bottom left, bottom right), one
  // V1 block.
  PictureBuilder chunks;
  chunks.Word(0x2600).Word(8).Raw({35, 35, 0, 255});
  chunks.Word(0x3200).Word(5).Raw({0});
  PictureBuilder b;
  const auto size = static_cast<std::uint8_t>(10 + 12 + chunks.Size());
  b.Byte(0).Raw({0, 0, size}).Word(4).Word(4).Word(1);
  b.Word(0x1000).Word(static_cast<std::uint16_t>(12 + chunks.Size())).Word(0).Word(0).Word(4).Word(4).Raw(chunks.bytes());
  const Bytes data = b.Take();

  auto standard = Decode(Description(Code("cvid"), 4, 4, 8, 8), data);
  ASSERT_EQ(standard.status, DecodeStatus::kOk);
  EXPECT_EQ(standard.At(0, 0), Opaque(0xFF, 0, 0));  // index 35 of the standard table
  EXPECT_EQ(standard.At(3, 1), Opaque(0xFF, 0, 0));
  EXPECT_EQ(standard.At(0, 3), Opaque(255, 255, 255));
  EXPECT_EQ(standard.At(3, 3), Opaque(0, 0, 0));

  // A table of its own: index 0 teal, 35 orange, 255 navy.
  const Bytes table = PictureBuilder()
                          .Long(0).Word(0).Word(2)
                          .Word(0).Word(0x0000).Word(0x8080).Word(0x8080)
                          .Word(35).Word(0xFFFF).Word(0x8080).Word(0x0000)
                          .Word(255).Word(0x0000).Word(0x0000).Word(0x8080)
                          .Take();
  pictrender::ImageDescription own = Description(Code("cvid"), 4, 4, 8, 0);
  own.extra = table.data();
  own.extraSize = table.size();
  auto withTable = Decode(own, data);
  ASSERT_EQ(withTable.status, DecodeStatus::kOk);
  EXPECT_EQ(withTable.At(1, 0), Opaque(0xFF, 0x80, 0));
  EXPECT_EQ(withTable.At(1, 2), Opaque(0, 0x80, 0x80));
  EXPECT_EQ(withTable.At(2, 2), Opaque(0, 0, 0x80));
}

TEST(CinepakCodec, ChunkOrStripSizesPastTheirDataAreCorrupt) {
  Fixture f = Cinepak();
  Bytes bad = f.data;
  bad[12] = 0x7F;  // the first strip's size
  EXPECT_EQ(Decode(f.description, bad).status, DecodeStatus::kCorrupt);
  bad = f.data;
  bad[24] = 0xFF;  // the first chunk's size
  EXPECT_EQ(Decode(f.description, bad).status, DecodeStatus::kCorrupt);
}

}  // namespace
