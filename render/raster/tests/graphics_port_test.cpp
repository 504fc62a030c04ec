// The port on its own: the frame's mapping onto the canvas, the clip, and
// Paint with a pattern source, the path of every drawing but text's coverage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/raster/graphics_port.h"
#include "render/raster/pattern_source.h"
#include "render/raster/wide_math.h"

namespace pictrender {
namespace {

TEST(GraphicsPort, MapsTheFrameOntoTheCanvasAndPaintsInsideTheClip) {
  Canvas canvas;
  canvas.Reset(20, 10, Rgba8{255, 255, 255, 255});
  GraphicsPort port(&canvas, Rect{100, 200, 105, 210});  // 10 × 5 points at scale 2
  EXPECT_EQ(port.DeviceRect(Rect{101, 202, 103, 205}), (Rect{2, 4, 6, 10}));
  StateChange clip;
  clip.field = StateField::kClipRgn;
  clip.region = Region(Rect{100, 200, 105, 204});  // the left 4 points
  ASSERT_TRUE(port.Apply(clip));
  StateChange origin;
  origin.field = StateField::kOrigin;
  origin.point = Point{1, 2};  // later coordinates are 2 right and 1 down of where they were
  ASSERT_TRUE(port.Apply(origin));
  EXPECT_EQ(port.DeviceRect(Rect{101, 202, 103, 205}), (Rect{0, 0, 4, 6}));

  // A checkerboard pattern, coloured red on blue by patCopy.
  StateChange fore, back;
  fore.field = StateField::kRGBFgCol;
  fore.rgb = Rgb48{0xFF00, 0, 0};
  back.field = StateField::kRGBBkCol;
  back.rgb = Rgb48{0, 0, 0xFF00};
  port.Apply(fore);
  port.Apply(back);
  PatternSpec checker;
  checker.bits = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  PatternPixels source(checker, nullptr, port, PatternColors::kBits);
  const std::uint64_t painted = port.Paint(Region(Rect{0, 0, 10, 20}), source, kPatCopy);
  // The clip keeps its coordinates through the origin change: its 4 points
  // now end 2 points (4 pixels) further left, its rows 1 point higher.
  EXPECT_EQ(painted, 4u * 8u);
  const Rgba8 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  // Pattern cells are picture points: two canvas pixels each at scale 2.
  EXPECT_EQ(canvas.At(0, 0), red);
  EXPECT_EQ(canvas.At(1, 0), red);
  EXPECT_EQ(canvas.At(2, 0), blue);
  EXPECT_EQ(canvas.At(0, 2), blue);
  EXPECT_EQ(canvas.At(4, 0), white);  // outside the clip
  EXPECT_EQ(canvas.At(0, 8), white);
}

// One colour everywhere, but given row by row: the port cannot take it as
// a span fill.
class RowsOfOneColour final : public PixelSource {
 public:
  explicit RowsOfOneColour(Rgba8 c) : c_(c) {}
  void Row(std::int32_t, std::int32_t, std::int32_t n, Rgba8* out) override { std::fill(out, out + n, c_); }

 private:
  Rgba8 c_;
};

// A canvas of every shade, so that each mode's result depends on the pixel.
void Shades(Canvas* c) {
  c->Reset(16, 12, Rgba8{});
  for (std::int32_t y = 0; y < c->height; ++y) {
    for (std::int32_t x = 0; x < c->width; ++x) {
      c->At(x, y) = Rgba8{static_cast<std::uint8_t>(x * 17), static_cast<std::uint8_t>(y * 23),
                          static_cast<std::uint8_t>((x * y * 7) & 255), 255};
    }
  }
}

TEST(GraphicsPort, SpanFillsGiveWhatTheModeGivesPixelByPixel) {
  const std::uint16_t modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 15, 32, 33, 34, 35, 36, 37, 38, 39, 49, 50, 99};
  const Rgba8 colours[] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {200, 40, 90, 255}, {0, 0x55, 0xAA, 255}};
  // A region of several runs a row, clipped on one side by the canvas.
  const Region area = Region(Rect{1, 2, 9, 7}).Union(Region(Rect{3, 9, 11, 30})).Union(Region(Rect{-4, 0, 2, 3}));
  for (const std::uint16_t mode : modes) {
    for (const Rgba8 colour : colours) {
      for (const bool coloured : {false, true}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " colour " + std::to_string(colour.r) + " " +
                     (coloured ? "red on grey" : "black on white"));
        Canvas filled, walked;
        Shades(&filled);
        Shades(&walked);
        GraphicsPort a(&filled, Rect{0, 0, 12, 16}), b(&walked, Rect{0, 0, 12, 16});
        for (GraphicsPort* p : {&a, &b}) {
          if (coloured) {
            p->foreColor = Rgb48{0xC800, 0x1000, 0};
            p->backColor = Rgb48{0x8000, 0x8000, 0x8000};
          }
          p->opColor = Rgb48{0x4000, 0x9000, 0xFFFF};
          p->hiliteColor = Rgb48{0xFF00, 0xFF00, 0};
        }
        SolidSource solid(colour);
        RowsOfOneColour rows(colour);
        const ModeTraits traits = ModeOf(mode);
        ASSERT_EQ(a.Paint(area, solid, mode), b.Paint(area, rows, mode));
        EXPECT_EQ(filled.pixels, walked.pixels);
        // And both are the mode's function on each pixel of the area.
        Canvas want;
        Shades(&want);
        const ModeColors colors = b.Colors();
        area.ForEachSpan([&](std::int32_t v, std::int32_t l, std::int32_t r) {
          for (std::int32_t x = std::max(l, 0); x < std::min(r, want.width) && v >= 0 && v < want.height; ++x) {
            want.At(x, v) = traits.fn(colour, want.At(x, v), colors);
          }
        });
        EXPECT_EQ(walked.pixels, want.pixels);
      }
    }
  }
}

// Pixels of a row given as they are: opaque, clear and partly covering.
class GivenRow final : public PixelSource {
 public:
  explicit GivenRow(std::vector<Rgba8> row) : row_(std::move(row)) {}
  void Row(std::int32_t, std::int32_t x, std::int32_t n, Rgba8* out) override {
    for (std::int32_t i = 0; i < n; ++i) out[i] = row_[static_cast<std::size_t>(x + i)];
  }

 private:
  std::vector<Rgba8> row_;
};

TEST(GraphicsPort, SrcCopyInBlackOnWhiteCopiesOpaquePixelsAndCoversByTheRest) {
  const std::vector<Rgba8> row = {{10, 20, 30, 255}, {40, 50, 60, 0},   {200, 100, 0, 128}, {1, 2, 3, 255},
                                  {4, 5, 6, 255},    {255, 0, 255, 1}, {7, 8, 9, 254},     {90, 80, 70, 255}};
  const Rgba8 under{100, 150, 200, 255};
  Canvas canvas;
  canvas.Reset(8, 1, under);
  GraphicsPort port(&canvas, Rect{0, 0, 1, 8});
  GivenRow source(row);
  EXPECT_EQ(port.Paint(Region(Rect{0, 0, 1, 8}), source, kSrcCopy), 8u);
  for (std::size_t x = 0; x < row.size(); ++x) {
    const Rgba8 s = row[x];
    auto cover = [&](std::uint8_t f, std::uint8_t d) {
      return static_cast<std::uint8_t>((unsigned{f} * s.a + unsigned{d} * (255u - s.a) + 127u) / 255u);
    };
    const Rgba8 want = s.a == 255 ? s : Rgba8{cover(s.r, under.r), cover(s.g, under.g), cover(s.b, under.b), 255};
    EXPECT_EQ(canvas.At(static_cast<std::int32_t>(x), 0), want) << "pixel " << x;
  }
}

TEST(GraphicsPort, KeepsItsColoursForValuesQuickDrawDoesNotDefine) {
  Canvas canvas;
  canvas.Reset(1, 1, Rgba8{});
  GraphicsPort port(&canvas, Rect{0, 0, 1, 1});
  StateChange c;
  c.field = StateField::kFgColor;
  c.a = 409;  // blueColor
  EXPECT_TRUE(port.Apply(c));
  EXPECT_EQ(port.foreColor, (Rgb48{0x0000, 0x0000, 0xD400}));
  c.a = 12345;
  EXPECT_FALSE(port.Apply(c));
  EXPECT_EQ(port.foreColor, (Rgb48{0x0000, 0x0000, 0xD400}));
}

}  // namespace
}  // namespace pictrender

namespace pictrender {
namespace {

// The mappings' products pass 64 bits; both ways of taking their floor agree.
TEST(WideMath, FloorOfAProductOverADivisorIsExact) {
  struct Row {
    std::int64_t a, b, c, want;
  };
  const Row rows[] = {
      {7, 3, 2, 10},
      {-7, 3, 2, -11},
      {7, -3, 2, -11},
      {-6, 3, 2, -9},
      {0, -5, 3, 0},
      {std::int64_t{1} << 47, std::int64_t{1} << 32, std::int64_t{1} << 42, std::int64_t{1} << 37},
      {(std::int64_t{1} << 47) + 1, (std::int64_t{1} << 32) - 1, (1 << 20) + 7, 0x7FFFC7FF98812D4},
      {-((std::int64_t{1} << 47) + 1), (std::int64_t{1} << 32) - 1, (1 << 20) + 7, -0x7FFFC7FF98812D5},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(MulDivFloorPortable(r.a, r.b, r.c), r.want) << r.a << " " << r.b << " " << r.c;
    EXPECT_EQ(MulDivFloor(r.a, r.b, r.c), r.want) << r.a << " " << r.b << " " << r.c;
  }
}

}  // namespace
}  // namespace pictrender
