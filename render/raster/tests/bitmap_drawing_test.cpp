// Bitmaps in builder pictures: placed, scaled, clipped, masked, coloured,
// every one of them drawn; and the canvas each picture asks for.
#include <gtest/gtest.h>

#include <functional>

#include "render_test_support.h"

namespace pictest {
namespace {

using pictrender::Rgba8;

const Rect kFrame{0, 0, 10, 10};
const Rgba8 kWhite = Px(255, 255, 255);

// The test palette's colour of index i, as the canvas holds it.
Rgba8 PaletteColour(int i) {
  const ColorEntry c = TestPalette(16)[static_cast<std::size_t>(i)];
  return Px(static_cast<std::uint8_t>(c.red >> 8), static_cast<std::uint8_t>(c.green >> 8),
            static_cast<std::uint8_t>(c.blue >> 8));
}

// An 8-bit PackBitsRect (or PackBitsRgn) of `rows`, each pixel its index
// into the 16-entry test palette.
PictureBuilder& Indexed8(PictureBuilder& b, std::uint16_t op, const std::vector<Bytes>& rows, const Rect& src,
                         const Rect& dst, std::uint16_t mode = 0, const Bytes& mask = {}) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = 8;
  pm.bounds = Rect{0, 0, static_cast<std::int16_t>(rows.size()), static_cast<std::int16_t>(rows[0].size())};
  pm.colors = TestPalette(16);
  pm.srcRect = src;
  pm.dstRect = dst;
  pm.mode = mode;
  pm.maskRegion = mask;
  b.IndexedPixMapRecord(op, pm);
  for (Bytes row : rows) {
    row.resize(8, 0);
    b.PackedRow(8, PackBits(row));
  }
  return b;
}

const std::vector<Bytes> kFourByTwo = {{1, 2, 3, 4}, {5, 6, 7, 8}};

TEST(Bitmaps, LandOnTheirDestinationRectangle) {
  PictureBuilder b;
  b.Start(kFrame);
  Indexed8(b, 0x98, kFourByTwo, Rect{0, 0, 2, 4}, Rect{3, 2, 5, 6}).EndPic();
  const auto r = Render(b.Take());
  ASSERT_EQ(r->parse, pictrender::ParseStatus::kOk);
  ASSERT_EQ(r->out.canvas.width, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
      const Rgba8 want = inside ? PaletteColour(kFourByTwo[y - 3][x - 2]) : kWhite;
      ASSERT_EQ(r->At(x, y), want) << x << "," << y;
    }
  }
  EXPECT_EQ(r->Kind("bitmap").found, 1u);
  EXPECT_EQ(r->Kind("bitmap").drawn, 1u);
  EXPECT_TRUE(r->out.warnings.empty());
}

TEST(Bitmaps, ScaleByTheNearestSourcePixel) {
  struct Case {
    Rect src, dst;
    std::vector<std::vector<int>> want;  // indices, row by row, from the dstRect's top-left
  };
  const Case cases[] = {
      // Twice as large: each source pixel covers 2 × 2.
      {{0, 0, 2, 4}, {0, 0, 4, 8}, {{1, 1, 2, 2, 3, 3, 4, 4}, {1, 1, 2, 2, 3, 3, 4, 4}, {5, 5, 6, 6, 7, 7, 8, 8},
                                    {5, 5, 6, 6, 7, 7, 8, 8}}},
      // Half as wide: the source pixel under each destination pixel's centre.
      {{0, 0, 2, 4}, {0, 0, 2, 2}, {{2, 4}, {6, 8}}},
      // Part of the source: srcRect picks columns 1..2 of row 1.
      {{1, 1, 2, 3}, {0, 0, 1, 2}, {{6, 7}}},
  };
  for (const Case& c : cases) {
    PictureBuilder b;
    b.Start(kFrame);
    Indexed8(b, 0x98, kFourByTwo, c.src, c.dst).EndPic();
    pictrender::RenderOptions one;
    one.scale.scale = 1;
    const auto r = Render(b.Take(), one);
    ASSERT_EQ(r->out.canvas.width, 10);
    for (std::size_t y = 0; y < c.want.size(); ++y) {
      for (std::size_t x = 0; x < c.want[y].size(); ++x) {
        EXPECT_EQ(r->At(static_cast<int>(x), static_cast<int>(y)), PaletteColour(c.want[y][x]))
            << "dst width " << c.dst.right << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(r->At(static_cast<int>(c.want[0].size()), 0), kWhite);
  }
}

TEST(Bitmaps, AreClippedByTheClipRegionAndMaskedByTheirOwnRegion) {
  // ClipRgn: columns 0..2 of the frame only.
  PictureBuilder clipped;
  clipped.Start(kFrame);
  clipped.Op(0x0001).RegionRecord(Rect{0, 0, 10, 3});
  Indexed8(clipped, 0x98, kFourByTwo, Rect{0, 0, 2, 4}, Rect{0, 0, 2, 4}).EndPic();
  const auto c = Render(clipped.Take());
  EXPECT_EQ(c->At(2, 0), PaletteColour(3));
  EXPECT_EQ(c->At(3, 0), kWhite);
  EXPECT_EQ(c->At(3, 1), kWhite);

  // PackBitsRgn with an L-shaped mask: row 0 whole, row 1 only column 0.
  const Bytes mask = PictureBuilder().RegionRecord(Rect{0, 0, 2, 4}, {{0, 0, 4}, {1, 1, 4}, {2, 0, 1}}).Take();
  PictureBuilder masked;
  masked.Start(kFrame);
  Indexed8(masked, 0x99, kFourByTwo, Rect{0, 0, 2, 4}, Rect{0, 0, 2, 4}, 0, mask).EndPic();
  const auto m = Render(masked.Take());
  for (int x = 0; x < 4; ++x) EXPECT_EQ(m->At(x, 0), PaletteColour(1 + x)) << x;
  EXPECT_EQ(m->At(0, 1), PaletteColour(5));
  for (int x = 1; x < 4; ++x) EXPECT_EQ(m->At(x, 1), kWhite) << x;
}

TEST(Bitmaps, EveryOneIsDrawnThroughItsMode) {
  // Three bitmaps: two side by side, then one in srcXor over the first.
  PictureBuilder b;
  b.Start(kFrame);
  Indexed8(b, 0x98, kFourByTwo, Rect{0, 0, 2, 4}, Rect{0, 0, 2, 4});
  Indexed8(b, 0x98, kFourByTwo, Rect{0, 0, 2, 4}, Rect{5, 5, 7, 9});
  Indexed8(b, 0x98, {{0, 0, 0, 0}, {0, 0, 0, 0}}, Rect{0, 0, 2, 4}, Rect{0, 0, 2, 4}, 2).EndPic();
  const auto r = Render(b.Take());
  EXPECT_EQ(r->Kind("bitmap").found, 3u);
  EXPECT_EQ(r->Kind("bitmap").drawn, 3u);
  EXPECT_EQ(r->At(5, 5), PaletteColour(1));
  // Index 0 of the test palette is black-ish only in red; srcXor complements
  // each destination component by the source's distance from white.
  const Rgba8 s = PaletteColour(0), d = PaletteColour(1);
  EXPECT_EQ(r->At(0, 0), Px(static_cast<std::uint8_t>(d.r ^ (255 - s.r)), static_cast<std::uint8_t>(d.g ^ (255 - s.g)),
                             static_cast<std::uint8_t>(d.b ^ (255 - s.b))));
}

TEST(Bitmaps, AOneBitBitMapTakesTheForeAndBackgroundColours) {
  struct Case {
    const char* name;
    std::function<void(PictureBuilder&)> colours;
    Rgba8 fore, back;
  };
  const Case cases[] = {
      {"default", [](PictureBuilder&) {}, Px(0, 0, 0), Px(255, 255, 255)},
      {"rgb", [](PictureBuilder& b) {
         b.Op(0x001A).Word(0x1200).Word(0x3400).Word(0x5600);  // RGBFgCol
         b.Op(0x001B).Word(0xFF00).Word(0xEE00).Word(0xDD00);  // RGBBkCol
       },
       Px(0x12, 0x34, 0x56), Px(0xFF, 0xEE, 0xDD)},
      {"old_style", [](PictureBuilder& b) {
         b.Op(0x000E).Long(205);  // FgColor redColor
         b.Op(0x000F).Long(69);   // BkColor yellowColor
       },
       Px(0xDD, 0x08, 0x06), Px(0xFC, 0xF3, 0x05)},
  };
  for (const Case& c : cases) {
    PictureBuilder b;
    b.Start(kFrame);
    c.colours(b);
    b.BitMapRecord(0x90, 2, Rect{0, 0, 2, 16});
    b.Raw({0xF0, 0x0F}).Raw({0x0F, 0xF0});
    b.EndPic();
    const auto r = Render(b.Take());
    ASSERT_EQ(r->parse, pictrender::ParseStatus::kOk) << c.name;
    // 16 columns into a 10-wide frame: the bitmap's own resolution is 1:1,
    // the canvas is the frame.
    EXPECT_EQ(r->At(0, 0), c.fore) << c.name;
    EXPECT_EQ(r->At(4, 0), c.back) << c.name;
    EXPECT_EQ(r->At(0, 1), c.back) << c.name;
    EXPECT_EQ(r->At(4, 1), c.fore) << c.name;
  }
}

// 16-bit pixels widen their five bits by bit replication: 31 is 255, so a
// white image in transparent mode leaves what lies beneath it.
TEST(Bitmaps, SixteenBitPixelsWidenByBitReplication) {
  const auto picture = [](std::uint16_t mode) {
    PictureBuilder b;
    b.Start(Rect{0, 0, 1, 4});
    b.RgbColorOp(0x001A, 0xFFFF, 0, 0);  // RGBFgCol red
    b.RectOp(0x31, Rect{0, 0, 1, 4});     // paintRect
    b.RgbColorOp(0x001A, 0, 0, 0);
    PictureBuilder::PixMap pm;
    pm.rowBytes = 8;
    pm.bounds = Rect{0, 0, 1, 4};
    pm.packType = 1;
    pm.pixelType = 16;
    pm.pixelSize = 16;
    pm.cmpCount = 3;
    pm.cmpSize = 5;
    pm.mode = mode;
    b.DirectPixMapRecord(0x9A, pm);
    for (const std::uint16_t v : {0x7FFF, 0x4210, 0x0001, 0x7C00}) b.Word(v);
    return b.EndPic().Take();
  };
  const auto copied = Render(picture(0));
  EXPECT_EQ(copied->At(0, 0), Px(255, 255, 255));
  EXPECT_EQ(copied->At(1, 0), Px(132, 132, 132));  // 16: 10000 → 10000100
  EXPECT_EQ(copied->At(2, 0), Px(0, 0, 8));
  EXPECT_EQ(copied->At(3, 0), Px(255, 0, 0));
  const auto transparent = Render(picture(36));
  EXPECT_EQ(transparent->At(0, 0), Px(255, 0, 0)) << "the white pixel is the background colour: it leaves the red";
  EXPECT_EQ(transparent->At(1, 0), Px(132, 132, 132));
}

TEST(Bitmaps, TheOriginShiftsLaterCoordinates) {
  PictureBuilder b;
  b.Start(kFrame);
  b.Op(0x000C).Word(static_cast<std::uint16_t>(-3)).Word(static_cast<std::uint16_t>(-2));  // Origin dh, dv
  Indexed8(b, 0x98, kFourByTwo, Rect{0, 0, 2, 4}, Rect{0, 0, 2, 4}).EndPic();
  const auto r = Render(b.Take());
  EXPECT_EQ(r->At(0, 0), kWhite);
  EXPECT_EQ(r->At(3, 2), PaletteColour(1));
  EXPECT_EQ(r->At(6, 3), PaletteColour(8));
}

TEST(Canvas, IsTheFinestResolutionAtWhichSomeBitmapIsOneToOne) {
  // A bitmap 4× finer than its place in the frame: 288 dpi, every source
  // pixel one canvas pixel.
  PictureBuilder b;
  b.Start(Rect{0, 0, 1, 2});
  Indexed8(b, 0x98, {{1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3},
                     {4, 4, 4, 4, 4, 4, 4, 9}},
           Rect{0, 0, 4, 8}, Rect{0, 0, 1, 2})
      .EndPic();
  const Bytes file = b.Take();
  const auto r = Render(file);
  EXPECT_EQ(r->out.canvas.width, 8);
  EXPECT_EQ(r->out.canvas.height, 4);
  EXPECT_DOUBLE_EQ(r->out.plan.scaleH * 72, 288);
  EXPECT_EQ(r->At(1, 0), PaletteColour(2));
  EXPECT_EQ(r->At(7, 3), PaletteColour(9));

  // Chosen resolutions instead.
  pictrender::RenderOptions dpi;
  dpi.scale.dpi = 144;
  EXPECT_EQ(Render(file, dpi)->out.canvas.width, 4);
  pictrender::RenderOptions scale;
  scale.scale.scale = 1;
  EXPECT_EQ(Render(file, scale)->out.canvas.width, 2);

  // Past the pixel limit: refused with its size, nothing allocated.
  pictrender::RenderOptions small;
  small.maxPixels = 31;
  const auto big = Render(file, small);
  EXPECT_EQ(big->out.status, pictrender::RenderStatus::kTooLarge);
  EXPECT_EQ(big->out.plan.width, 8);
  EXPECT_EQ(big->out.plan.height, 4);
  EXPECT_TRUE(big->out.canvas.pixels.empty());
}

TEST(Canvas, IsSeventyTwoDpiWithoutBitmaps) {
  PictureBuilder b;
  b.Start(Rect{10, 20, 60, 120});
  b.Op(0x0031).RectField(Rect{10, 20, 30, 40});  // paintRect
  b.EndPic();
  const auto r = Render(b.Take());
  EXPECT_EQ(r->out.canvas.width, 100);
  EXPECT_EQ(r->out.canvas.height, 50);
}

TEST(Warnings, SayWhatWasNotDrawnAndWhereThePictureStopped) {
  PictureBuilder b;
  b.Start(kFrame);
  b.Op(0x0031).RectField(Rect{1, 1, 3, 3});  // paintRect
  b.Op(0x0030).RectField(Rect{1, 1, 3, 3});  // frameRect
  Indexed8(b, 0x98, kFourByTwo, Rect{0, 0, 2, 4}, Rect{0, 0, 2, 4});
  Bytes file = b.Take();
  // A bitmap opcode whose record runs past the end: the picture stops there.
  file.push_back(0x00);
  file.push_back(0x98);
  file.push_back(0x80);
  const auto r = Render(file);
  ASSERT_EQ(r->parse, pictrender::ParseStatus::kOk);
  EXPECT_EQ(r->Kind("shape").found, 2u);
  EXPECT_EQ(r->Kind("shape").drawn, 2u);  // shapes are drawn, so no sentence names them
  EXPECT_FALSE(r->HasWarning("shapes not drawn")) << ::testing::PrintToString(r->out.warnings);
  EXPECT_TRUE(r->HasWarning("picture stopped at byte")) << ::testing::PrintToString(r->out.warnings);
  EXPECT_EQ(r->At(0, 0), PaletteColour(1));  // what came before is drawn
}

TEST(Warnings, SayWhenDrawingStopsAtTheWorkLimit) {
  // Twelve one-pixel bitmaps each stretched over a 2000 × 2000 frame: the
  // work passes 8 × the canvas, and what is left is not drawn.
  PictureBuilder b;
  b.Start(Rect{0, 0, 2000, 2000});
  for (int i = 0; i < 12; ++i) {
    b.Op(0x90).Word(2).RectField(Rect{0, 0, 1, 8}).RectField(Rect{0, 0, 1, 1}).RectField(Rect{0, 0, 2000, 2000});
    b.Word(2).Raw({0x80, 0x00});  // srcXor: each one inverts the canvas
  }
  pictrender::RenderOptions one;
  one.scale.scale = 1;
  const auto r = Render(b.EndPic().Take(), one);
  EXPECT_EQ(r->Kind("bitmap").found, 12u);
  EXPECT_LT(r->Kind("bitmap").drawn, 12u);
  EXPECT_GE(r->Kind("bitmap").drawn, 8u);
  EXPECT_TRUE(r->HasWarning("drawing stopped at the work limit")) << ::testing::PrintToString(r->out.warnings);
  EXPECT_TRUE(r->HasWarning("bitmaps not drawn"));
}

TEST(Warnings, NameABitmapWhoseRecordCouldNotBeRead) {
  PictureBuilder b;
  b.Start(kFrame);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 8;
  pm.bounds = Rect{0, 0, 1, 8};
  pm.pixelSize = 3;  // no such depth
  pm.cmpSize = 3;
  pm.colors = TestPalette(8);
  b.IndexedPixMapRecord(0x98, pm);
  b.PackedRow(8, PackBits(Bytes(8, 1)));
  Indexed8(b, 0x98, kFourByTwo, Rect{0, 0, 2, 4}, Rect{0, 0, 2, 4}).EndPic();
  const auto r = Render(b.Take());
  EXPECT_EQ(r->Kind("bitmap").found, 2u);
  EXPECT_EQ(r->Kind("bitmap").drawn, 1u);
  EXPECT_TRUE(r->HasWarning("1 bitmap not drawn (record not read)")) << ::testing::PrintToString(r->out.warnings);
  EXPECT_EQ(r->At(0, 0), PaletteColour(1));
}

}  // namespace
}  // namespace pictest
