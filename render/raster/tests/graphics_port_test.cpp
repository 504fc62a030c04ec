// The port on its own: the frame's mapping onto the canvas, the clip, and
// Paint with a pattern source, the path of every drawing but text's coverage.
#include <gtest/gtest.h>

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
