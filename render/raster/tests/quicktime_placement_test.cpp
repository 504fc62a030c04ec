// QuickTime images in builder pictures, around a JPEG made by libjpeg here:
// placed through the matrix, cut by the mask region, and the fallback that
// follows drawn only when the image is not. JPEG pixels are compared within
// 12 of 255 per component (a solid 8 × 8 block at quality 95 comes back
// within a few levels).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/jpeg_fixture.h"

#include "render_test_support.h"

namespace pictest {
namespace {

using pictrender::Rgba8;

constexpr int kTolerance = 12;
const Rgba8 kRed = Px(200, 30, 30);
const Rgba8 kBlue = Px(30, 30, 200);
const Rgba8 kWhite = Px(255, 255, 255);

// 16 x 8: red left, blue right.
Bytes MakeJpeg() { return pictest::TwoBlockJpeg({kRed.r, kRed.g, kRed.b}, {kBlue.r, kBlue.g, kBlue.b}); }

struct Placement {
  std::int32_t scale = 0x20000;  // 16.16, a and d
  std::int32_t a = 0;            // nonzero: a instead of scale (d stays scale)
  std::int32_t dh = 10 << 16, dv = 4 << 16;
  Bytes mask;   // a region record, or none
  Bytes matte;  // the matte's image description and data, or none
  const char* codec = "jpeg";
};

// CompressedQuickTime: the record, its image description and the JPEG.
void QuickTimeOp(PictureBuilder& b, const Bytes& jpeg, const Placement& p) {
  PictureBuilder rec;
  rec.Word(0);  // version
  const std::int32_t matrix[9] = {p.a != 0 ? p.a : p.scale, 0, 0, 0, p.scale, 0, p.dh, p.dv, 0x40000000};
  for (const std::int32_t m : matrix) rec.Long(static_cast<std::uint32_t>(m));
  rec.Long(static_cast<std::uint32_t>(p.matte.size())).RectField(p.matte.empty() ? Rect{0, 0, 0, 0} : Rect{0, 0, 8, 16});
  rec.Word(0).RectField(Rect{0, 0, 8, 16}).Long(0);  // mode, srcRect, accuracy
  rec.Long(static_cast<std::uint32_t>(p.mask.size()));
  rec.Raw(p.matte).Raw(p.mask);
  rec.Raw(QuickTimeDescription(p.codec, 16, 8, 24, jpeg.size()));
  rec.Raw(jpeg);
  b.Op(0x8200).Long(static_cast<std::uint32_t>(rec.Size())).Raw(rec.bytes());
}

// The fallback: a 1-bit BitMap, all black, where the image goes.
void Fallback(PictureBuilder& b) {
  b.Op(0x90).Word(2).RectField(Rect{0, 0, 8, 16}).RectField(Rect{0, 0, 8, 16}).RectField(Rect{4, 10, 20, 42}).Word(0);
  for (int y = 0; y < 8; ++y) b.Raw({0xFF, 0xFF});
}

bool Near(Rgba8 a, Rgba8 b) {
  return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance && std::abs(a.b - b.b) <= kTolerance;
}

std::unique_ptr<Rendered> RenderWith(const Placement& p, bool withFallback) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 30, 50});
  QuickTimeOp(b, MakeJpeg(), p);
  if (withFallback) Fallback(b);
  return Render(b.EndPic().Take());
}

TEST(QuickTime, TheMatrixPlacesAndScalesTheImage) {
  const auto r = RenderWith(Placement{}, true);
  ASSERT_EQ(r->out.status, pictrender::RenderStatus::kOk);
  ASSERT_EQ(r->out.canvas.width, 50);  // an image drawn larger than its pixels: 72 dpi
  // Twice its size at (10, 4): red over h 10..25, blue over 26..41, v 4..19.
  EXPECT_TRUE(Near(r->At(10, 4), kRed));
  EXPECT_TRUE(Near(r->At(25, 19), kRed));
  EXPECT_TRUE(Near(r->At(26, 4), kBlue));
  EXPECT_TRUE(Near(r->At(41, 19), kBlue));
  EXPECT_EQ(r->At(9, 10), kWhite);
  EXPECT_EQ(r->At(42, 10), kWhite);
  EXPECT_EQ(r->At(20, 3), kWhite);
  EXPECT_EQ(r->At(20, 20), kWhite);
  // The fallback after it stands in for the image: not drawn, not counted.
  EXPECT_EQ(r->Kind("quicktime").drawn, 1u);
  EXPECT_EQ(r->Kind("bitmap").found, 0u);
  EXPECT_TRUE(r->out.warnings.empty()) << ::testing::PrintToString(r->out.warnings);
}

TEST(QuickTime, AnImageFinerThanItsPlaceSetsTheResolution) {
  Placement half;
  half.scale = 0x8000;  // half size: two image pixels a point
  half.dh = 0;
  half.dv = 0;
  const auto r = RenderWith(half, false);
  EXPECT_EQ(r->out.canvas.width, 100);
  EXPECT_TRUE(Near(r->At(0, 0), kRed));
  EXPECT_TRUE(Near(r->At(15, 7), kBlue));
  EXPECT_EQ(r->At(16, 0), kWhite);
}

TEST(QuickTime, TheMaskRegionCutsTheImage) {
  Placement masked;
  masked.mask = PictureBuilder().RegionRecord(Rect{4, 10, 12, 42}).Take();
  const auto r = RenderWith(masked, true);
  EXPECT_TRUE(Near(r->At(12, 11), kRed));
  EXPECT_EQ(r->At(12, 12), kWhite);
}

TEST(QuickTime, AnUnknownCodecLeavesItsFallbackDrawnAndIsNamed) {
  Placement unknown;
  unknown.codec = "zzzz";
  const auto withFallback = RenderWith(unknown, true);
  EXPECT_EQ(withFallback->At(12, 6), Px(0, 0, 0));
  EXPECT_EQ(withFallback->Kind("quicktime").drawn, 0u);
  EXPECT_EQ(withFallback->Kind("bitmap").drawn, 1u);
  EXPECT_TRUE(withFallback->HasWarning("1 QuickTime image (codec 'zzzz') not drawn: fallback drawn"))
      << ::testing::PrintToString(withFallback->out.warnings);
  const auto without = RenderWith(unknown, false);
  EXPECT_TRUE(without->HasWarning("1 QuickTime image (codec 'zzzz') not drawn: no fallback"))
      << ::testing::PrintToString(without->out.warnings);
  // The fallback as opcodes counted by a PnSize (0x00AE, 10): a paintRect.
  PictureBuilder b;
  b.Start(Rect{0, 0, 30, 50});
  QuickTimeOp(b, MakeJpeg(), unknown);
  b.Op(0x0007).Word(0x00AE).Word(10);
  b.RectOp(0x31, Rect{4, 10, 20, 42});
  const auto opcodes = Render(b.EndPic().Take());
  EXPECT_EQ(opcodes->At(12, 6), Px(0, 0, 0));
  EXPECT_TRUE(opcodes->HasWarning("1 QuickTime image (codec 'zzzz') not drawn: fallback drawn"))
      << ::testing::PrintToString(opcodes->out.warnings);
}

TEST(QuickTime, AMatrixThatFlipsIsTakenBackPixelByPixel) {
  Placement flipped;
  flipped.a = -0x10000;  // x' = 26 - x: the image mirrored into h 10..26
  flipped.scale = 0x10000;
  flipped.dh = 26 << 16;
  const auto r = RenderWith(flipped, true);
  EXPECT_TRUE(Near(r->At(10, 5), kBlue));
  EXPECT_TRUE(Near(r->At(25, 5), kRed));
  EXPECT_EQ(r->At(9, 5), kWhite);
  EXPECT_EQ(r->At(26, 5), kWhite);
  EXPECT_EQ(r->Kind("quicktime").drawn, 1u);
}

TEST(QuickTime, TheMatteGivesEachPixelItsCoverage) {
  // An 8-bit grey raw matte: black (full) on the left half, mid grey on the right.
  Bytes grey;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) grey.push_back(x < 8 ? 0xFF : 0x80);
  }
  Placement matted;
  matted.matte = QuickTimeDescription("raw ", 16, 8, 40, grey.size());
  matted.matte.insert(matted.matte.end(), grey.begin(), grey.end());
  const auto r = RenderWith(matted, true);
  EXPECT_TRUE(Near(r->At(12, 6), kRed));
  // About half the blue over white.
  const Rgba8 half = Px(142, 142, 228);
  EXPECT_TRUE(Near(r->At(30, 6), half)) << int{r->At(30, 6).r} << "," << int{r->At(30, 6).g} << ","
                                        << int{r->At(30, 6).b};
}

TEST(QuickTime, AFallbackOfOpcodesCountedByAPenSizeIsPassedOver) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 30, 50});
  QuickTimeOp(b, MakeJpeg(), Placement{});
  // PnSize (0x00AE, 10): the 10 bytes after it are the fallback, a paintRect.
  b.Op(0x0007).Word(0x00AE).Word(10);
  b.RectOp(0x31, Rect{0, 0, 30, 50});
  b.RectOp(0x31, Rect{0, 0, 1, 1});  // drawn by the picture in any case
  const auto r = Render(b.EndPic().Take());
  EXPECT_EQ(r->Kind("shape").found, 1u);
  EXPECT_TRUE(Near(r->At(12, 6), kRed));
}

// UncompressedQuickTime with its image, a 1-bit BitMap all black at
// (0,0)-(8,16) of its own, after it: twice as large at (5, 6). `matte`:
// the matte's description and data, or none.
std::unique_ptr<Rendered> RenderUncompressed(const Bytes& matte) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 30, 50});
  PictureBuilder rec;
  rec.Word(0);
  const std::int32_t matrix[9] = {0x20000, 0, 0, 0, 0x20000, 0, 5 << 16, 6 << 16, 0x40000000};
  for (const std::int32_t m : matrix) rec.Long(static_cast<std::uint32_t>(m));
  rec.Long(static_cast<std::uint32_t>(matte.size())).RectField(matte.empty() ? Rect{0, 0, 0, 0} : Rect{0, 0, 8, 16});
  rec.Raw(matte);
  b.Op(0x8201).Long(static_cast<std::uint32_t>(rec.Size())).Raw(rec.bytes());
  b.Op(0x90).Word(2).RectField(Rect{0, 0, 8, 16}).RectField(Rect{0, 0, 8, 16}).RectField(Rect{0, 0, 8, 16}).Word(0);
  for (int y = 0; y < 8; ++y) b.Raw({0xFF, 0xFF});
  return Render(b.EndPic().Take());
}

// An 8-bit grey 'rle ' matte of 16 × 8 (grey ramp: 0xFF black, full
// coverage; 0x00 white, none), its description first: each line a run of
// two 4-pixel units of black, then a literal one of white; the last unit is left
// unset by the frame, which counts as white too.
Bytes HalfMatte() {
  PictureBuilder lines;
  lines.Word(0);  // header: every line, from the top
  for (int y = 0; y < 8; ++y) {
    lines.Byte(1);  // skip code 1: the line starts at its first pixel
    lines.Byte(0xFE).Raw({0xFF, 0xFF, 0xFF, 0xFF});
    lines.Byte(0x01).Raw({0x00, 0x00, 0x00, 0x00});
    lines.Byte(0xFF);  // end of line
  }
  const Bytes frame = PictureBuilder().Long(static_cast<std::uint32_t>(4 + lines.Size())).Raw(lines.bytes()).Take();
  Bytes matte = QuickTimeDescription("rle ", 16, 8, 40, frame.size());
  matte.insert(matte.end(), frame.begin(), frame.end());
  return matte;
}

TEST(QuickTime, AnUncompressedRecordsMatteIsTheBitmapsCoverage) {
  const auto r = RenderUncompressed(HalfMatte());
  // Black where the matte is black (device 5..20), the white beneath where it is white.
  EXPECT_EQ(r->At(5, 6), Px(0, 0, 0));
  EXPECT_EQ(r->At(20, 21), Px(0, 0, 0));
  EXPECT_EQ(r->At(21, 6), kWhite);
  EXPECT_EQ(r->At(36, 21), kWhite);
  EXPECT_TRUE(r->out.warnings.empty()) << ::testing::PrintToString(r->out.warnings);
  // A matte that does not decode: the bitmap drawn whole, and said.
  Bytes damaged = HalfMatte();
  damaged.resize(damaged.size() - 20);
  const auto d = RenderUncompressed(damaged);
  EXPECT_EQ(d->At(36, 21), Px(0, 0, 0));
  EXPECT_TRUE(d->HasWarning("1 QuickTime matte not decoded: the image drawn without it"))
      << ::testing::PrintToString(d->out.warnings);
}

TEST(QuickTime, AnUncompressedRecordPlacesTheBitmapAfterIt) {
  const auto r = RenderUncompressed({});
  EXPECT_EQ(r->At(5, 6), Px(0, 0, 0));
  EXPECT_EQ(r->At(36, 21), Px(0, 0, 0));
  EXPECT_EQ(r->At(4, 6), kWhite);
  EXPECT_EQ(r->At(37, 22), kWhite);
  EXPECT_EQ(r->Kind("quicktime").drawn, 1u);
  EXPECT_EQ(r->Kind("bitmap").drawn, 1u);
}

}  // namespace
}  // namespace pictest
