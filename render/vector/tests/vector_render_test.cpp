// Built pictures through RenderVector as SVG: well-formed, drawn by
// rsvg-convert like the raster canvas, the fallbacks and the words kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#ifdef PICTRENDER_TEST_JPEG
#include "support/jpeg_fixture.h"
#endif

#include "render/model/picture_parser.h"
#include "render/vector/image_data.h"
#include "render/vector/vector_render.h"
#include "support/picture_builder.h"
#include "svg_check.h"

namespace pictest {
namespace {

enum : std::uint16_t {
  kClipRgn = 0x01, kPnPat = 0x09, kFillPat = 0x0A, kPnMode = 0x08, kRgbFg = 0x1A, kRgbBk = 0x1B, kPnPixPat = 0x13,
  kFrameRect = 0x30, kPaintRect = 0x31, kFillRect = 0x34, kFrameRRect = 0x40, kPaintRRect = 0x41,
  kFrameOval = 0x50, kPaintOval = 0x51, kFillOval = 0x54, kFrameArc = 0x60, kPaintArc = 0x61,
  kPaintPoly = 0x71, kPaintRgn = 0x81, kFrameRgn = 0x80,
};
constexpr std::uint16_t kPatOr = 9, kPatXor = 10, kPatBic = 11, kNotPatCopy = 12, kNotPatOr = 13, kTransparent = 36;

const std::array<std::uint8_t, 8> kDiagonal = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
const std::array<std::uint8_t, 8> kColumns = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

// An 8-bit PackBitsRect (or PackBitsRgn, with its mask record) of 16 × 8
// pixels of the test palette (index (x + y) mod 16), srcRect `src` onto
// `dst`.
void Indexed8(PictureBuilder& b, std::uint16_t op, const Rect& src, const Rect& dst, const Bytes& mask = {}) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = 16;
  pm.bounds = Rect{0, 0, 8, 16};
  pm.colors = TestPalette(16);
  pm.srcRect = src;
  pm.dstRect = dst;
  pm.maskRegion = mask;
  b.IndexedPixMapRecord(op, pm);
  for (int y = 0; y < 8; ++y) {
    Bytes row;
    for (int x = 0; x < 16; ++x) row.push_back(static_cast<std::uint8_t>((x + y) % 16));
    b.PackedRow(16, PackBits(row));
  }
}

struct Drawn {
  Bytes file;  // the picture points into it
  pictrender::Picture picture;
  pictrender::VectorOutcome vector;
  std::string svg;
  pictrender::RenderOutcome raster;
};

std::unique_ptr<Drawn> Draw(const Rect& frame, const std::function<void(PictureBuilder&)>& draw) {
  PictureBuilder b;
  b.Start(frame);
  draw(b);
  b.EndPic();
  auto d = std::make_unique<Drawn>();
  d->file = b.Take();
  std::string error;
  EXPECT_EQ(pictrender::ParsePicture(d->file.data(), d->file.size(), pictrender::InputKind::kAuto,
                                     pictrender::ParseLimits{}, &d->picture, &error),
            pictrender::ParseStatus::kOk)
      << error;
  std::vector<std::uint8_t> out;
  d->vector = pictrender::RenderVector(d->picture, pictrender::VectorFormat::kSvg, pictrender::RenderOptions{}, out);
  d->svg.assign(out.begin(), out.end());
  pictrender::RenderOptions at72;
  at72.scale.scale = 1;
  d->raster = pictrender::RenderPicture(d->picture, at72);
  return d;
}

const Rect kFrame{0, 0, 60, 80};

struct Case {
  const char* name;
  std::function<void(PictureBuilder&)> draw;
  // Drawn at 288 dpi too, against the raster canvas at 4 ×: whatever has
  // no pixel of its own in the vector (not regions and polygons, traced on
  // the 72-dpi grid, nor bitmaps, which rsvg-convert smooths when enlarged).
  bool sharp = true;
};

// Each kind of geometry and paint the writer has, drawn by rsvg-convert at
// 72 dpi, against the raster canvas: at least 99.5 % of the pixels within
// 2 levels, an edge allowed to fall a pixel either way.
TEST(VectorSvg, ShapesRasteriseAsTheRasterCanvas) {
  const Case cases[] = {
      {"rect",
       [](PictureBuilder& b) {
         b.RgbColorOp(kRgbFg, 0xFFFF, 0, 0).RectOp(kPaintRect, Rect{5, 7, 30, 50});
         b.PenSize(3, 2).RectOp(kFrameRect, Rect{20, 20, 55, 75});
       }},
      {"oval",
       [](PictureBuilder& b) {
         b.RectOp(kPaintOval, Rect{3, 4, 40, 37});
         b.RgbColorOp(kRgbFg, 0, 0, 0xFFFF).PenSize(2, 3).RectOp(kFrameOval, Rect{10, 30, 57, 78});
       }},
      {"region",
       [](PictureBuilder& b) {
         // An L with a hole, and a clip that cuts a notch out of it.
         b.RegionOp(kClipRgn, Rect{0, 0, 60, 80}, {{0, 0, 80}, {25, 40, 60}, {35, 40, 60}, {60, 0, 80}});
         b.RegionOp(kPaintRgn, Rect{5, 5, 55, 70},
                    {{5, 5, 70}, {15, 30, 50}, {20, 30, 50}, {30, 30, 70}, {55, 5, 30}});
         b.PenSize(2, 2).RegionOp(kFrameRgn, Rect{40, 40, 58, 78}, {{40, 40, 78}, {50, 60, 78}, {58, 40, 60}});
       },
       false},
      {"line",
       [](PictureBuilder& b) {
         b.Line(Point{2, 3}, Point{50, 70});
         b.PenSize(3, 2).Line(Point{55, 5}, Point{10, 75});
         b.PenSize(1, 4).Line(Point{30, 2}, Point{30, 78});
       }},
      {"frame",
       [](PictureBuilder& b) {
         b.OvalSize(16, 12).PenSize(2, 2).RectOp(kFrameRRect, Rect{4, 4, 40, 60});
         b.RectOp(kPaintRRect, Rect{44, 4, 58, 40});
         b.ArcOp(kPaintArc, Rect{10, 40, 58, 78}, 45, 120);
         b.ArcOp(kFrameArc, Rect{2, 50, 30, 78}, 200, -90);
       }},
      {"pattern",
       [](PictureBuilder& b) {
         b.PatternOp(kFillPat, kDiagonal).RectOp(kFillRect, Rect{3, 3, 30, 40});
         b.RgbColorOp(kRgbFg, 0, 0x8000, 0).PatternOp(kPnPat, kColumns).PenMode(kPatOr);
         b.RectOp(kPaintRect, Rect{10, 20, 50, 70});
         b.RgbPixelPattern(kPnPixPat, 0xC000, 0x4000, 0x2000).PenMode(8).RectOp(kPaintOval, Rect{35, 50, 58, 78});
         b.PatternOp(kFillPat, kColumns).RectOp(kFillOval, Rect{30, 2, 58, 30});
       }},
      {"modes",
       [](PictureBuilder& b) {
         // Over red: the not and bic forms, and transparent (a mask of the
         // pattern's set cells), exact as fills.
         b.RgbColorOp(kRgbFg, 0xFFFF, 0, 0).RectOp(kPaintRect, Rect{0, 0, 60, 80});
         b.RgbColorOp(kRgbFg, 0, 0, 0x8000).RgbColorOp(kRgbBk, 0xFFFF, 0xFFFF, 0);
         b.PatternOp(kPnPat, kDiagonal).PenMode(kTransparent).RectOp(kPaintRect, Rect{2, 2, 28, 38});
         b.PenMode(kNotPatOr).RectOp(kPaintOval, Rect{2, 42, 28, 78});
         b.PenMode(kPatBic).RectOp(kPaintRect, Rect{32, 2, 58, 38});
         b.PenMode(kNotPatCopy).RectOp(kPaintRect, Rect{32, 42, 58, 78});
       }},
      {"bitmap",
       [](PictureBuilder& b) {
         // An indexed bitmap at its own size, and the same through a mask
         // region (an L) over blue. (Enlarged or reduced, rsvg-convert
         // smooths an image whatever image-rendering says.)
         b.RgbColorOp(kRgbFg, 0, 0, 0xFFFF).RectOp(kPaintRect, Rect{30, 0, 60, 80});
         Indexed8(b, 0x98, Rect{0, 0, 8, 16}, Rect{4, 4, 12, 20});
         PictureBuilder mask;
         mask.RegionRecord(Rect{40, 50, 48, 66}, {{40, 50, 66}, {44, 58, 66}, {48, 50, 58}});
         Indexed8(b, 0x99, Rect{0, 0, 8, 16}, Rect{40, 50, 48, 66}, mask.Take());
       },
       false},
      {"polygon", [](PictureBuilder& b) {
         b.PolygonOp(kPaintPoly, Rect{2, 2, 58, 78}, {{2, 2}, {58, 30}, {20, 78}, {2, 2}});
       },
       false},
  };
  for (const Case& c : cases) {
    const auto d = Draw(kFrame, c.draw);
    ASSERT_TRUE(d->vector.written) << c.name << ": " << d->vector.error;
    const SvgParse parse = ParseSvg(d->svg);
    ASSERT_TRUE(parse.wellFormed) << c.name << ": " << parse.error;
    EXPECT_TRUE(d->vector.fallbacks.empty()) << c.name << ": " << d->vector.fallbacks.front();
    for (const std::string& w : d->vector.warnings) ADD_FAILURE() << c.name << ": " << w;
    EXPECT_GT(d->vector.elements, 1u) << c.name;
    pictrender::Canvas drawn;
    std::string why;
    if (!RasteriseSvg(d->svg, std::string("shape_") + c.name, &drawn, &why)) GTEST_SKIP() << why;
    EXPECT_GE(MatchingShare(d->raster.canvas, drawn), 0.995) << c.name;
    // And without the tolerance as much: a shape a pixel off fails.
    EXPECT_GE(MatchingShare(d->raster.canvas, drawn, false), 0.995) << c.name;
    if (!c.sharp) continue;
    // A vector stays sharp: at 4 × an edge smoothed over more than a pixel
    // or two would fail the same measure.
    pictrender::RenderOptions at4;
    at4.scale.scale = 4;
    const pictrender::RenderOutcome raster4 = pictrender::RenderPicture(d->picture, at4);
    pictrender::Canvas drawn4;
    ASSERT_TRUE(RasteriseSvg(d->svg, std::string("shape4_") + c.name, &drawn4, &why, 288)) << why;
    EXPECT_GE(MatchingShare(raster4.canvas, drawn4), 0.995) << c.name << " at 4x";
  }
}

TEST(VectorSvg, PageIsTheFrameInPointsAndTheRegionIsOneOutline) {
  const auto d = Draw(Rect{10, 20, 70, 140}, [](PictureBuilder& b) {
    // Two rectangles that share an edge: one outline, no seam between them.
    b.RegionOp(kPaintRgn, Rect{20, 30, 40, 80}, {{20, 30, 60}, {30, 60, 80}, {40, 30, 80}});
  });
  ASSERT_TRUE(d->vector.written);
  EXPECT_NE(d->svg.find("width=\"120pt\" height=\"60pt\" viewBox=\"0 0 120 60\""), std::string::npos) << d->svg;
  // The background and the region, one path each.
  EXPECT_EQ(ParseSvg(d->svg).paths, 2u) << d->svg;
  EXPECT_NE(d->svg.find("M10 10 L40 10 L40 20 L60 20 L60 30 L10 30 Z"), std::string::npos) << d->svg;
  // The same picture, the same bytes.
  std::vector<std::uint8_t> again;
  pictrender::RenderVector(d->picture, pictrender::VectorFormat::kSvg, pictrender::RenderOptions{}, again);
  EXPECT_EQ(std::string(again.begin(), again.end()), d->svg);
}

TEST(VectorSvg, BitmapsKeepTheirOwnResolutionUnlessEnlarged) {
  // The bitmap's srcRect of 8 × 4 pixels drawn into 40 × 20 points is
  // written on the device grid (40 × 20: viewers smooth an image they
  // enlarge); drawn into 4 × 2 it keeps its own 8 × 4.
  struct Case {
    Rect dst;
    std::uint8_t width, height;
    const char* head;
  };
  const Case cases[] = {
      {Rect{10, 20, 30, 60}, 40, 20, "<image x=\"20\" y=\"10\" width=\"40\" height=\"20\" preserveAspectRatio=\"none\""},
      {Rect{10, 20, 12, 24}, 8, 4, "<image x=\"20\" y=\"10\" width=\"4\" height=\"2\" preserveAspectRatio=\"none\""},
  };
  for (const Case& c : cases) {
    const auto d = Draw(kFrame, [&](PictureBuilder& b) { Indexed8(b, 0x98, Rect{2, 4, 6, 12}, c.dst); });
    ASSERT_TRUE(d->vector.written);
    const std::size_t at = d->svg.find(c.head);
    ASSERT_NE(at, std::string::npos) << d->svg;
    const std::size_t data = d->svg.find("base64,", at) + 7;
    const std::string b64 = d->svg.substr(data, 32);  // signature and the IHDR's size
    std::vector<std::uint8_t> expected = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                          0, 0, 0, c.width, 0, 0, 0, c.height};
    EXPECT_EQ(b64, pictrender::Base64(expected)) << c.head;
  }
}

TEST(VectorSvg, XorFallsBackToTheRasterPixelsOnce) {
  const auto d = Draw(kFrame, [](PictureBuilder& b) {
    b.RectOp(kPaintRect, Rect{0, 0, 60, 40});
    b.PenMode(kPatXor).RectOp(kPaintOval, Rect{10, 20, 50, 60});
    b.PenMode(8).RectOp(kFrameRect, Rect{5, 5, 55, 75});
  });
  ASSERT_TRUE(d->vector.written);
  ASSERT_EQ(d->vector.fallbacks.size(), 1u);
  EXPECT_EQ(d->vector.fallbacks[0], "xor oval");
  const SvgParse parse = ParseSvg(d->svg);
  ASSERT_TRUE(parse.wellFormed) << parse.error;
  EXPECT_EQ(parse.images, 1u);
  ASSERT_EQ(parse.comments.size(), 1u);
  EXPECT_NE(parse.comments[0].find("xor oval"), std::string::npos);
  pictrender::Canvas drawn;
  std::string why;
  if (!RasteriseSvg(d->svg, "xor", &drawn, &why)) GTEST_SKIP() << why;
  EXPECT_GE(MatchingShare(d->raster.canvas, drawn), 0.995);
}

TEST(VectorSvg, FallbacksPastTheImageLimitLeaveThePageToTheRaster) {
  // 200 xor paints of a 100 × 100 page embed more pixels than its allowance
  // (8 pages, 256 a byte, 2^20): the rest is one image of the whole page.
  const auto d = Draw(Rect{0, 0, 100, 100}, [](PictureBuilder& b) {
    b.PenMode(kPatXor);
    for (int i = 0; i < 200; ++i) b.RectOp(kPaintRect, Rect{0, 0, 100, std::int16_t(100 - i % 7)});
  });
  ASSERT_TRUE(d->vector.written);
  ASSERT_GE(d->vector.fallbacks.size(), 2u);
  EXPECT_LT(d->vector.fallbacks.size(), 200u);
  EXPECT_EQ(d->vector.fallbacks.back(), "page past the image limit");
  EXPECT_EQ(ParseSvg(d->svg).images, d->vector.fallbacks.size());
  pictrender::Canvas drawn;
  std::string why;
  if (!RasteriseSvg(d->svg, "image_limit", &drawn, &why)) GTEST_SKIP() << why;
  EXPECT_GE(MatchingShare(d->raster.canvas, drawn, false), 0.999);
}

TEST(VectorSvg, TextRunsHoldThePicturesStrings) {
  const auto d = Draw(kFrame, [](PictureBuilder& b) {
    b.LongText(Point{20, 4}, "Caf\x8E & <co>");  // Mac Roman 0x8E: e acute
    b.DHText(10, "\"more\"");
    b.RectOp(kPaintRect, Rect{40, 4, 44, 8});
    // Turned text hidden from screens by a clip set after TextBegin, then
    // its stand-in bitmap: the text is written turned (in the clip the
    // block began with), the bitmap passed over.
    b.TextBegin(90).TextCenter(0, 0).RegionOp(kClipRgn, Rect{0, 0, 0, 0}).LongText(Point{50, 40}, "Turned");
    b.RegionOp(kClipRgn, Rect{0, 0, 60, 80});
    b.BitMapRecord(0x90, 2, Rect{30, 30, 32, 46});
    b.Raw({0xFF, 0xFF}).Raw({0xFF, 0xFF});
    b.ShortComment(151);
  });
  ASSERT_TRUE(d->vector.written);
  const SvgParse parse = ParseSvg(d->svg);
  ASSERT_TRUE(parse.wellFormed) << parse.error;
  if (d->vector.textRuns == 0) GTEST_SKIP() << "no text engine in this build";
  ASSERT_EQ(parse.texts.size(), 3u) << d->svg;
  EXPECT_EQ(parse.texts[0], "Caf\xC3\xA9 & <co>");
  EXPECT_EQ(parse.texts[1], "\"more\"");
  EXPECT_EQ(parse.texts[2], "Turned");
  EXPECT_EQ(d->vector.textRuns, 3u);
  EXPECT_EQ(parse.images, 0u) << "the stand-in bitmap is passed over";
  EXPECT_NE(d->svg.find("rotate(90 "), std::string::npos);
  EXPECT_NE(d->svg.find("xml:space=\"preserve\""), std::string::npos);
  // The first run starts at its text location.
  EXPECT_EQ(d->svg.find("<text x=\"4 "), d->svg.find("<text "));
}

TEST(VectorSvg, XorTextFallsBackToTheRasterPixels) {
  const auto d = Draw(kFrame, [](PictureBuilder& b) {
    b.RectOp(kPaintRect, Rect{0, 0, 60, 40});
    b.Op(0x05).Word(2).LongText(Point{30, 20}, "Xor");  // TxMode srcXor
  });
  ASSERT_TRUE(d->vector.written);
  if (d->raster.kinds[5].drawn == 0) GTEST_SKIP() << "no text engine in this build";
  ASSERT_EQ(d->vector.fallbacks.size(), 1u);
  EXPECT_EQ(d->vector.fallbacks[0], "xor text");
  EXPECT_EQ(d->vector.textRuns, 0u);
  pictrender::Canvas drawn;
  std::string why;
  if (!RasteriseSvg(d->svg, "xor_text", &drawn, &why)) GTEST_SKIP() << why;
  EXPECT_GE(MatchingShare(d->raster.canvas, drawn, false), 0.999);
}

TEST(VectorSvg, TextInkLandsWhereTheRasterDrawsIt) {
  const auto d = Draw(kFrame, [](PictureBuilder& b) { b.LongText(Point{30, 6}, "Hamburg"); });
  ASSERT_TRUE(d->vector.written);
  if (d->vector.textRuns == 0) GTEST_SKIP() << "no text engine in this build";
  pictrender::Canvas drawn;
  std::string why;
  if (!RasteriseSvg(d->svg, "text", &drawn, &why)) GTEST_SKIP() << why;
  // Text areas by their ink box: the viewer's font rasteriser is not ours.
  const auto inkBox = [](const pictrender::Canvas& c) {
    pictrender::Rect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const pictrender::Rgba8 p = c.At(x, y);
        if (p.r > 160 && p.g > 160 && p.b > 160) continue;
        box = pictrender::Rect{std::min(box.top, y), std::min(box.left, x), std::max(box.bottom, y + 1),
                               std::max(box.right, x + 1)};
      }
    }
    return box;
  };
  const pictrender::Rect a = inkBox(d->raster.canvas), b = inkBox(drawn);
  ASSERT_LT(a.left, a.right) << "the raster drew no ink";
  EXPECT_NEAR(a.left, b.left, 2);
  EXPECT_NEAR(a.right, b.right, 2);
  EXPECT_NEAR(a.top, b.top, 2);
  EXPECT_NEAR(a.bottom, b.bottom, 2);
}

#ifdef PICTRENDER_TEST_JPEG
// 16 x 8 of one colour.
Bytes MakeJpeg() { return pictest::TwoBlockJpeg({200, 30, 30}, {200, 30, 30}); }

TEST(VectorSvg, QuickTimeJpegIsPassedThroughAsItsOwnBytes) {
  const Bytes jpeg = MakeJpeg();
  const auto d = Draw(Rect{0, 0, 8, 16}, [&](PictureBuilder& b) { b.CompressedQuickTime("jpeg", 16, 8, jpeg); });
  ASSERT_TRUE(d->vector.written);
  EXPECT_TRUE(d->vector.fallbacks.empty());
  std::vector<std::uint8_t> bytes(jpeg.begin(), jpeg.end());
  EXPECT_NE(d->svg.find("data:image/jpeg;base64," + pictrender::Base64(bytes) + "\""), std::string::npos);
  EXPECT_NE(d->svg.find("<image x=\"0\" y=\"0\" width=\"16\" height=\"8\""), std::string::npos) << d->svg;
}
#endif

TEST(VectorSvg, RefusalsAreTheRasterPathsAndWriteNothing) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 400, 500}).RectOp(kPaintRect, Rect{1, 1, 5, 5}).EndPic();
  const Bytes file = b.Take();
  pictrender::Picture picture;
  std::string error;
  ASSERT_EQ(pictrender::ParsePicture(file.data(), file.size(), pictrender::InputKind::kAuto, pictrender::ParseLimits{},
                                     &picture, &error),
            pictrender::ParseStatus::kOk);
  pictrender::RenderOptions small;
  small.maxPixels = 1000;  // the 72-dpi page is 200000 pixels
  std::vector<std::uint8_t> out{1, 2, 3};
  auto v = pictrender::RenderVector(picture, pictrender::VectorFormat::kSvg, small, out);
  EXPECT_EQ(v.status, pictrender::RenderStatus::kTooLarge);
  EXPECT_FALSE(v.written);
  EXPECT_FALSE(v.error.empty());
  EXPECT_TRUE(out.empty());
  // A scale asked for does not change the page: it is the frame in points.
  pictrender::RenderOptions scaled;
  scaled.scale.scale = 3;
  v = pictrender::RenderVector(picture, pictrender::VectorFormat::kSvg, scaled, out);
  ASSERT_TRUE(v.written);
  EXPECT_EQ(v.pageWidth, 500);
  EXPECT_EQ(v.pageHeight, 400);
  picture.frame = pictrender::Rect{};
  v = pictrender::RenderVector(picture, pictrender::VectorFormat::kSvg, {}, out);
  EXPECT_EQ(v.status, pictrender::RenderStatus::kEmptyFrame);
  EXPECT_FALSE(v.written);
  EXPECT_TRUE(out.empty());
}

TEST(VectorSvg, PdfWithoutItsSurfaceWritesNothing) {
  PictureBuilder b;
  b.Start(kFrame).RectOp(kPaintRect, Rect{1, 1, 5, 5}).EndPic();
  const Bytes file = b.Take();
  pictrender::Picture picture;
  std::string error;
  ASSERT_EQ(pictrender::ParsePicture(file.data(), file.size(), pictrender::InputKind::kAuto, pictrender::ParseLimits{},
                                     &picture, &error),
            pictrender::ParseStatus::kOk);
  std::vector<std::uint8_t> out{1, 2, 3};
  const auto v = pictrender::RenderVector(picture, pictrender::VectorFormat::kPdf, pictrender::RenderOptions{}, out);
  if (v.written) GTEST_SKIP() << "the PDF surface is built";
  EXPECT_EQ(v.error, "PDF output is not built");
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace pictest
