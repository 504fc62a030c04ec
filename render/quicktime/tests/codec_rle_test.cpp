// 'rle ' (Animation): skips, runs and literals at each depth.
#include <gtest/gtest.h>

#include "codec_fixtures.h"

namespace {

using pictrender::DecodeStatus;
using namespace qttest;

constexpr Rgba kClear{0, 0, 0, 0};

Bytes Frame(const Bytes& body, std::uint16_t header = 0) {
  return pictest::PictureBuilder().Long(static_cast<std::uint32_t>(6 + body.size())).Word(header).Raw(body).Take();
}

TEST(AnimationCodec, Depth8SkipRunAndLiteral) {
  const Fixture f = AnimationDepth8();
  const auto r = Decode(f.description, f.data);
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  const Rgba white = Opaque(255, 255, 255), black = Opaque(0, 0, 0);
  const Rgba i35 = Opaque(0xFF, 0, 0);  // index 35 of the Mac table
  std::vector<Rgba> expect = {black, white, white, black, i35, i35, i35, i35, i35, i35, i35, i35};
  for (int x = 0; x < 8; ++x) expect.push_back(kClear);  // skipped: left to what is under
  for (int x = 0; x < 4; ++x) expect.push_back(black);
  EXPECT_EQ(MaxDifference(r.image, expect), 0);
}

TEST(AnimationCodec, DirectDepthsCountUnitsInPixels) {
  // 16 bits: a literal of two 5-5-5 pixels, a run of one repeated twice
  // (its second clipped at the width).
  auto r = Decode(Description(Code("rle "), 3, 1, 16),
                  Frame({1, 0x02, 0x7C, 0x00, 0x00, 0x1F, 0xFE, 0x03, 0xE0, 0xFF}));
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(MaxDifference(r.image, {Opaque(255, 0, 0), Opaque(0, 0, 255), Opaque(0, 255, 0)}), 0);
  // 24 bits after a skip of one pixel.
  r = Decode(Description(Code("rle "), 2, 1, 24), Frame({2, 0x01, 9, 8, 7, 0xFF}));
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(MaxDifference(r.image, {kClear, Opaque(9, 8, 7)}), 0);
  // 32 bits keep their alpha.
  r = Decode(Description(Code("rle "), 2, 1, 32), Frame({1, 0xFE, 0x40, 1, 2, 3, 0xFF}));
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(MaxDifference(r.image, {{1, 2, 3, 0x40}, {1, 2, 3, 0x40}}), 0);
}

TEST(AnimationCodec, TwoAndFourBitAndGreyUnitsOfFourBytes) {
  // 2 bits: one unit is 16 pixels; 0x1B is indexes 0 1 2 3.
  auto r = Decode(Description(Code("rle "), 16, 1, 2), Frame({1, 0x01, 0x1B, 0x00, 0x00, 0xFF, 0xFF}));
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(r.At(1, 0), Opaque(0xAC, 0xAC, 0xAC));
  EXPECT_EQ(r.At(3, 0), Opaque(0, 0, 0));
  EXPECT_EQ(r.At(4, 0), Opaque(255, 255, 255));
  EXPECT_EQ(r.At(15, 0), Opaque(0, 0, 0));
  r = Decode(Description(Code("rle "), 8, 1, 4), Frame({1, 0x01, 0x01, 0x23, 0x45, 0x6F, 0xFF}));
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(r.At(1, 0), Opaque(0xFC, 0xF3, 0x05));
  EXPECT_EQ(r.At(7, 0), Opaque(0, 0, 0));
  // Depth 40: 8-bit grey, index 0 white.
  r = Decode(Description(Code("rle "), 4, 1, 40), Frame({1, 0x01, 0, 85, 170, 255, 0xFF}));
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(MaxDifference(r.image, {Opaque(255, 255, 255), Opaque(170, 170, 170), Opaque(85, 85, 85),
                                    Opaque(0, 0, 0)}), 0);
}

TEST(AnimationCodec, Depth1PairsOfSkipAndCode) {
  // Line 0: a literal of two bytes; line 1: a run of two bytes (16 pixels)
  // twice, clipped at the width; then the end code.
  const auto r = Decode(Description(Code("rle "), 16, 2, 1),
                        Frame({0x80, 0x01, 0xF0, 0x0F, 0x80, 0xFE, 0xAA, 0x55, 0x00, 0x00}));
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  const Rgba b = Opaque(0, 0, 0), w = Opaque(255, 255, 255);
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(r.At(x, 0), (x < 4 || x >= 12) ? b : w) << x;
    EXPECT_EQ(r.At(x, 1), (((x < 8 ? 0xAA : 0x55) >> (7 - x % 8)) & 1) ? b : w) << x;
  }
}

TEST(AnimationCodec, EmptyChunkSetsNoPixelAndBadLinesAreCorrupt) {
  // A frame that changes nothing has no image of its own to draw.
  auto r = Decode(Description(Code("rle "), 2, 2, 8), {0, 0, 0, 4});
  EXPECT_EQ(r.status, DecodeStatus::kEmpty);
  EXPECT_TRUE(r.image.rgba.empty());
  // Lines past the image; a skip byte of 0; a depth the codec lacks.
  EXPECT_EQ(Decode(Description(Code("rle "), 4, 2, 8), Frame({0, 1, 0, 0, 0, 2, 0, 0}, 0x0008)).status,
            DecodeStatus::kCorrupt);
  EXPECT_EQ(Decode(Description(Code("rle "), 4, 1, 8), Frame({0, 0xFF})).status, DecodeStatus::kCorrupt);
  EXPECT_EQ(Decode(Description(Code("rle "), 4, 1, 12), Frame({1, 0xFF})).status, DecodeStatus::kCorrupt);
}

}  // namespace
