#include "render/geometry/shape_regions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pictrender {
namespace {

// The region's pixels inside `frame`, one string a row ('#' covered), and
// a check that nothing lies outside it.
std::vector<std::string> Picture(const Region& r, const Rect& frame) {
  std::vector<std::string> rows(static_cast<std::size_t>(frame.Height()),
                                std::string(static_cast<std::size_t>(frame.Width()), '.'));
  r.ForEachSpan([&](std::int32_t v, std::int32_t left, std::int32_t right) {
    EXPECT_TRUE(v >= frame.top && v < frame.bottom && left >= frame.left && right <= frame.right)
        << "span " << v << ": " << left << ".." << right << " outside the picture";
    if (v < frame.top || v >= frame.bottom) return;
    for (std::int32_t h = std::max(left, frame.left); h < std::min(right, frame.right); ++h)
      rows[static_cast<std::size_t>(v - frame.top)][static_cast<std::size_t>(h - frame.left)] = '#';
  });
  return rows;
}

// The region mirrored within `box`: left-right, top-bottom, or both.
Region Mirrored(const Region& r, const Rect& box, bool across, bool down) {
  std::vector<std::vector<std::int32_t>> rows(static_cast<std::size_t>(box.Height()));
  r.ForEachSpan([&](std::int32_t v, std::int32_t left, std::int32_t right) {
    const std::int32_t row = down ? box.top + box.bottom - 1 - v : v;
    auto& runs = rows[static_cast<std::size_t>(row - box.top)];
    runs.push_back(across ? box.left + box.right - right : left);
    runs.push_back(across ? box.left + box.right - left : right);
  });
  std::vector<std::int32_t> flat;
  for (const auto& runs : rows) {
    flat.push_back(static_cast<std::int32_t>(runs.size() / 2));
    flat.insert(flat.end(), runs.begin(), runs.end());
  }
  return Region::FromRowRuns(box.top, flat);
}

using Art = std::vector<std::string>;

TEST(ShapePixels, OneRowPerRule) {
  const Point triangle[] = {{0, 0}, {4, 0}, {4, 4}};
  const Point open_corner[] = {{0, 0}, {0, 3}, {3, 3}};
  const Point square_path[] = {{0, 0}, {0, 4}, {3, 4}, {3, 0}};
  struct Case {
    std::string rule;
    Region region;
    Rect frame;
    Art pixels;
  };
  const std::vector<Case> cases = {
      {"oval inscribed in 8x8, pixel centres inside the ellipse",
       OvalRegion(Rect{0, 0, 8, 8}),
       {0, 0, 8, 8},
       {"..####..", ".######.", "########", "########", "########", "########", ".######.", "..####.."}},
      {"oval of odd size keeps its centre row and column",
       OvalRegion(Rect{10, 20, 15, 27}),
       {10, 20, 15, 27},
       {".#####.", "#######", "#######", "#######", ".#####."}},
      {"round rect: 8x8 corner ovals on a 12x10 rectangle",
       RoundRectRegion(Rect{0, 0, 10, 12}, 8, 8),
       {0, 0, 10, 12},
       {"..########..", ".##########.", "############", "############", "############", "############",
        "############", "############", ".##########.", "..########.."}},
      {"arc of 90 degrees from 12 o'clock: the upper right quadrant",
       ArcRegion(Rect{0, 0, 8, 8}, 0, 90),
       {0, 0, 8, 8},
       {"....##..", "....###.", "....####", "....####", "........", "........", "........", "........"}},
      {"45 degrees is the corner of the rectangle, not of a circle",
       ArcRegion(Rect{0, 0, 4, 8}, 0, 45),
       {0, 0, 4, 8},
       {"....###.", "....#...", "........", "........"}},
      {"polygon: a pixel is inside when its centre is, an edge through a centre leaves it out on the right",
       PolygonRegion(triangle, 3),
       {0, 0, 4, 4},
       {"....", "#...", "##..", "###."}},
      {"polygon along a rectangle's edges covers the rectangle",
       PolygonRegion(square_path, 4),
       {0, 0, 3, 4},
       {"####", "####", "####"}},
      {"line, 1x1 pen, (0,0) to (3,3): the diagonal, both ends drawn",
       LineRegion(Point{0, 0}, Point{3, 3}, 1, 1),
       {0, 0, 4, 4},
       {"#...", ".#..", "..#.", "...#"}},
      {"line, 2x2 pen hangs below and right of each point",
       LineRegion(Point{0, 0}, Point{3, 3}, 2, 2),
       {0, 0, 5, 5},
       {"##...", "###..", ".###.", "..###", "...##"}},
      {"line rising to the right, 2x2 pen",
       LineRegion(Point{3, 0}, Point{0, 3}, 2, 2),
       {0, 0, 5, 5},
       {"...##", "..###", ".###.", "###..", "##..."}},
      {"shallow line: nearest row in each column, a tie to the lower row",
       LineRegion(Point{0, 0}, Point{1, 4}, 1, 1),
       {0, 0, 2, 5},
       {"##...", "..###"}},
      {"frame of a rect, 2 wide 3 tall pen, inside the rectangle",
       FrameRectRegion(Rect{0, 0, 8, 8}, 2, 3),
       {0, 0, 8, 8},
       {"########", "########", "########", "##....##", "##....##", "########", "########", "########"}},
      {"frame of an oval: the oval less the oval inset by the pen",
       FrameOvalRegion(Rect{0, 0, 8, 8}, 1, 1),
       {0, 0, 8, 8},
       {"..####..", ".#....#.", "#......#", "#......#", "#......#", "#......#", ".#....#.", "..####.."}},
      {"frame of an arc: the oval's frame within the wedge",
       FrameArcRegion(Rect{0, 0, 8, 8}, 90, 90, 1, 1),
       {0, 0, 8, 8},
       {"........", "........", "........", "........", ".......#", ".......#", "......#.", "....##.."}},
      {"frame of a polygon: the pen along each edge, not closed",
       FramePolygonRegion(open_corner, 3, 1, 1),
       {0, 0, 4, 4},
       {"####", "...#", "...#", "...#"}},
      {"frame of a region: the region less its inset by the pen",
       FrameRegionRegion(Region(Rect{0, 0, 6, 3}).Union(Region(Rect{3, 0, 6, 6})), 1, 1),
       {0, 0, 6, 6},
       {"###...", "#.#...", "#.#...", "#.####", "#....#", "######"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Picture(c.region, c.frame), c.pixels) << c.rule;
}

TEST(ShapePixels, DegenerateShapes) {
  const Rect r{0, 0, 6, 10};
  EXPECT_EQ(RoundRectRegion(r, 0, 4), Region(r)) << "no corner width: a rectangle";
  EXPECT_EQ(RoundRectRegion(r, 50, 50), OvalRegion(r)) << "corners as large as the rectangle: its oval";
  EXPECT_EQ(ArcRegion(r, 30, 360), OvalRegion(r));
  EXPECT_EQ(ArcRegion(r, 30, -400), OvalRegion(r));
  EXPECT_TRUE(ArcRegion(r, 30, 0).Empty());
  EXPECT_EQ(ArcRegion(r, 90, -90), ArcRegion(r, 0, 90)) << "a negative extent runs counterclockwise";
  EXPECT_EQ(ArcRegion(r, 450, 90), ArcRegion(r, 90, 90)) << "start angles are taken modulo 360";
  EXPECT_EQ(ArcRegion(r, -90, 180), ArcRegion(r, 270, 180));
  EXPECT_EQ(FrameRectRegion(r, 3, 3), Region(r)) << "a pen as wide as half the rectangle fills it";
  EXPECT_EQ(FrameOvalRegion(r, 5, 1), OvalRegion(r));
  EXPECT_EQ(LineRegion(Point{2, 5}, Point{2, 5}, 3, 2), Region(Rect{2, 5, 4, 8})) << "a point is one pen";
  EXPECT_EQ(LineRegion(Point{0, 0}, Point{0, 4}, 1, 1), Region(Rect{0, 0, 1, 5}));
  for (const auto& [from, to] : std::vector<std::pair<Point, Point>>{
           {{0, 0}, {1, 4}}, {{0, 0}, {3, 7}}, {{5, -2}, {-6, 9}}, {{0, 0}, {9, 2}}, {{4, 4}, {-3, 1}}}) {
    EXPECT_EQ(LineRegion(from, to, 2, 3), LineRegion(to, from, 2, 3)) << "a line is the same drawn either way";
  }
  EXPECT_TRUE(LineRegion(Point{0, 0}, Point{3, 3}, 0, 1).Empty()) << "no pen, no line";
  EXPECT_TRUE(FrameRectRegion(r, 1, 0).Empty());
  EXPECT_TRUE(OvalRegion(Rect{0, 0, 0, 5}).Empty());
  const Point two[] = {{0, 0}, {5, 5}};
  EXPECT_TRUE(PolygonRegion(two, 2).Empty());
  EXPECT_TRUE(PolygonRegion(nullptr, 0).Empty());
}

TEST(ShapePixels, PolygonFillsEvenOdd) {
  // An outer square and an inner one joined by a bridge walked both ways:
  // the bridge cancels and the inner square is a hole.
  const Point ring[] = {{0, 0}, {0, 6}, {6, 6}, {6, 0}, {0, 0}, {2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}};
  EXPECT_EQ(PolygonRegion(ring, 10), Region(Rect{0, 0, 6, 6}).Difference(Region(Rect{2, 2, 4, 4})));
  const Point twice[] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}, {0, 4}, {4, 4}, {4, 0}};
  EXPECT_TRUE(PolygonRegion(twice, 8).Empty()) << "a square walked round twice covers nothing";
  // The polygon's own outline, framed, hangs outside its painted pixels by
  // the pen on the right and bottom.
  const Point square[] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}};
  EXPECT_EQ(FramePolygonRegion(square, 5, 1, 1),
            Region(Rect{0, 0, 5, 5}).Difference(Region(Rect{1, 1, 4, 4})));
}

TEST(ShapePixels, PolygonBuiltWithinAClipHasTheWholePolygonsPixelsThere) {
  // The renderer builds a polygon and its frame within the canvas only, so
  // that one far taller than the canvas costs the canvas's rows: cut there,
  // the pixels must be those of the whole polygon, crossings beyond either
  // side of the clip still counted for the parity of the pixels inside it.
  const std::vector<std::vector<Point>> polygons = {
      {{0, 0}, {0, 6}, {6, 6}, {6, 0}, {0, 0}, {2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}},  // ring
      {{-3, 5}, {20, 1}, {4, 17}, {4, -6}, {20, 12}},                                    // star
      {{-40, -9}, {31, 3}, {2, 44}},                                                     // slanted
      {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}, {0, 4}, {4, 4}, {4, 0}},                  // walked twice
  };
  const Rect clips[] = {{1, 1, 5, 5}, {-2, -2, 3, 30}, {2, -50, 9, 3}, {10, 4, 12, 9},
                        {-100, -100, 100, 100}, {50, 50, 60, 60}, {3, 3, 3, 9}};
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    const Region whole = PolygonRegion(polygons[i].data(), polygons[i].size());
    for (const Rect& clip : clips) {
      SCOPED_TRACE("polygon " + std::to_string(i) + " clip " + std::to_string(clip.top) + "," +
                   std::to_string(clip.left) + "," + std::to_string(clip.bottom) + "," + std::to_string(clip.right));
      EXPECT_EQ(PolygonRegion(polygons[i].data(), polygons[i].size(), clip), whole.Intersection(Region(clip)));
      EXPECT_EQ(FramePolygonRegion(polygons[i].data(), polygons[i].size(), 3, 2, clip),
                FramePolygonRegion(polygons[i].data(), polygons[i].size(), 3, 2).Intersection(Region(clip)));
    }
  }
  // A triangle a million rows tall on a 4-row clip: the rows there only.
  const Point tall[] = {{0, 0}, {1000000, 8}, {0, 16}};
  EXPECT_EQ(PolygonRegion(tall, 3, Rect{0, 0, 4, 16}), Region(Rect{0, 0, 4, 16}));
  EXPECT_EQ(FramePolygonRegion(tall, 3, 1, 1, Rect{0, 0, 4, 16}),
            FramePolygonRegion(tall, 3, 1, 1).Intersection(Region(Rect{0, 0, 4, 16})));
}

TEST(ShapePixels, LineBuiltNearAClipHasTheWholeLinesPixelsThere) {
  // Lines are traced only where their pen reaches the clip, so that one
  // across the whole coordinate space costs the device's rows; within the
  // clip the pixels must be the whole line's, in either direction.
  struct Line {
    Point from, to;
    std::int32_t pw, ph;
  };
  const Line lines[] = {
      {{0, 0}, {9, 20}, 1, 1},      {{0, 0}, {20, 9}, 3, 2},      {{-30, 40}, {25, -7}, 2, 5},
      {{5, -8}, {5, 30}, 4, 1},     {{-6, 3}, {17, 3}, 1, 6},     {{-32768, -32768}, {32767, 32767}, 8, 8},
      {{32767, -32768}, {-32768, 32760}, 3, 3},
  };
  const Rect clips[] = {{1, 1, 5, 5}, {-2, -2, 3, 30}, {2, -50, 9, 3}, {10, 4, 12, 9}, {-100, -100, 100, 100},
                        {50, 50, 60, 60}, {3, 3, 3, 9}};
  for (const Line& l : lines) {
    for (const Rect& clip : clips) {
      SCOPED_TRACE(std::to_string(l.from.v) + "," + std::to_string(l.from.h) + " to " + std::to_string(l.to.v) + "," +
                   std::to_string(l.to.h) + " clip " + std::to_string(clip.top) + "," + std::to_string(clip.left) +
                   "," + std::to_string(clip.bottom) + "," + std::to_string(clip.right));
      for (const auto& [a, b] : {std::pair{l.from, l.to}, std::pair{l.to, l.from}}) {
        EXPECT_EQ(LineRegion(a, b, l.pw, l.ph, clip).Intersection(Region(clip)),
                  LineRegion(a, b, l.pw, l.ph).Intersection(Region(clip)));
      }
    }
  }
  // The full-range diagonal on a 4 × 4 clip builds a handful of rows.
  const Region near = LineRegion(Point{-32768, -32768}, Point{32767, 32767}, 2, 2, Rect{0, 0, 4, 4});
  EXPECT_LE(near.Bounds().Height(), 4 + 2 * 2);  // the clip and the pen either side
  EXPECT_FALSE(near.Empty());
}

TEST(ShapePixels, LinesTakeTheNearestPixelOfEachColumnOrRow) {
  // Every direction to a 13-pixel reach, and long shallow and steep lines
  // (each step of the trace moves the other coordinate by a fraction):
  // the pixel of each column (or row, for steep lines) is the one whose
  // centre is nearest the line, a tie to the larger coordinate, from
  // either end.
  std::vector<std::pair<Point, Point>> lines;
  for (std::int32_t dv = -13; dv <= 13; ++dv) {
    for (std::int32_t dh = -13; dh <= 13; ++dh) lines.push_back({Point{2, 3}, Point{2 + dv, 3 + dh}});
  }
  lines.push_back({Point{0, 0}, Point{7, 500}});
  lines.push_back({Point{-40, 9}, Point{461, -2}});
  lines.push_back({Point{5, -300}, Point{-298, 301}});
  for (const auto& [from, to] : lines) {
    SCOPED_TRACE(std::to_string(from.v) + "," + std::to_string(from.h) + " to " + std::to_string(to.v) + "," +
                 std::to_string(to.h));
    const std::int64_t dv = std::int64_t{to.v} - from.v, dh = std::int64_t{to.h} - from.h;
    const bool shallow = (dh < 0 ? -dh : dh) >= (dv < 0 ? -dv : dv);
    // Pixels as v, h pairs, walked from the end with the smaller major coordinate.
    std::vector<std::int32_t> runs;
    const Point a = shallow ? (from.h <= to.h ? from : to) : (from.v <= to.v ? from : to);
    const Point b = (a == from) ? to : from;
    const std::int64_t major = shallow ? std::int64_t{b.h} - a.h : std::int64_t{b.v} - a.v;
    const std::int64_t minor = shallow ? std::int64_t{b.v} - a.v : std::int64_t{b.h} - a.h;
    std::vector<std::pair<std::int64_t, std::int64_t>> pixels;
    for (std::int64_t t = 0; t <= major; ++t) {
      // round(t × minor / major), halves up, without a division by zero
      std::int64_t n = 2 * t * minor + major, d = 2 * major, q = 0;
      if (major != 0) q = n / d - ((n % d != 0 && n < 0) ? 1 : 0);
      pixels.push_back(shallow ? std::pair{a.v + q, a.h + t} : std::pair{a.v + t, a.h + q});
    }
    Region want;
    for (const auto& [v, h] : pixels) {
      want = want.Union(Region(Rect{static_cast<std::int32_t>(v), static_cast<std::int32_t>(h),
                                    static_cast<std::int32_t>(v + 1), static_cast<std::int32_t>(h + 1)}));
    }
    EXPECT_EQ(LineRegion(from, to, 1, 1), want);
    EXPECT_EQ(LineRegion(to, from, 1, 1), want);
  }
}

TEST(ShapeSymmetry, OvalsAndRoundRectsMirrorOntoThemselves) {
  for (std::int32_t w = 1; w <= 33; w += 2) {
    for (std::int32_t h = 1; h <= 34; h += 3) {
      const Rect box{-3, 7, -3 + h, 7 + w};
      const Rect wide{-3, 7, -3 + h, 8 + w};  // an even width too
      for (const Rect& b : {box, wide}) {
        SCOPED_TRACE(std::to_string(b.Width()) + "x" + std::to_string(b.Height()));
        const Region shapes[] = {OvalRegion(b), RoundRectRegion(b, 7, 5), RoundRectRegion(b, 6, 9),
                                 FrameOvalRegion(b, 2, 1), FrameRoundRectRegion(b, 8, 6, 1, 2)};
        for (const Region& s : shapes) {
          EXPECT_EQ(Mirrored(s, b, true, false), s);
          EXPECT_EQ(Mirrored(s, b, false, true), s);
          EXPECT_TRUE(s.Difference(Region(b)).Empty());
        }
        EXPECT_EQ(OvalRegion(b).Bounds(), b) << "an inscribed oval touches every side";
      }
    }
  }
}

TEST(ShapeSymmetry, QuarterArcsPartitionTheOval) {
  for (std::int32_t w = 1; w <= 20; ++w) {
    for (std::int32_t h = 1; h <= 20; ++h) {
      const Rect b{0, 0, h, w};
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      Region all;
      for (std::int32_t start = 0; start < 360; start += 90) {
        const Region quarter = ArcRegion(b, start, 90);
        EXPECT_TRUE(all.Intersection(quarter).Empty()) << "quarter from " << start << " overlaps";
        all = all.Union(quarter);
      }
      EXPECT_EQ(all, OvalRegion(b));
      // Wedges split at 45-degree steps cover the oval too.
      Region eighths;
      for (std::int32_t start = 10; start < 370; start += 45) eighths = eighths.Union(ArcRegion(b, start, 45));
      EXPECT_EQ(eighths, OvalRegion(b));
    }
  }
}

TEST(ShapeSymmetry, FrameOfRectangularRegionIsFrameOfRect) {
  for (std::int32_t pen = 1; pen <= 4; ++pen) {
    for (const Rect& r : {Rect{0, 0, 9, 9}, Rect{-5, 3, 2, 20}, Rect{0, 0, 3, 40}}) {
      EXPECT_EQ(FrameRegionRegion(Region(r), pen, pen + 1), FrameRectRegion(r, pen, pen + 1));
    }
  }
}

TEST(ShapeLimits, RefusesOversizedShapes) {
  constexpr std::int32_t kLimit = 1 << 20;
  EXPECT_TRUE(OvalRegion(Rect{0, 0, 4, kLimit + 1}).Empty());
  EXPECT_TRUE(RoundRectRegion(Rect{0, 0, kLimit + 1, 4}, 2, 2).Empty());
  EXPECT_TRUE(ArcRegion(Rect{0, 0, kLimit + 1, 4}, 0, 90).Empty());
  EXPECT_TRUE(FrameRectRegion(Rect{0, 0, kLimit + 1, 4}, 1, 1).Empty());
  EXPECT_TRUE(LineRegion(Point{0, 0}, Point{kLimit, 0}, 1, 1).Empty());
  EXPECT_TRUE(LineRegion(Point{0, 0}, Point{0, 0}, 1, kLimit + 1).Empty());
  EXPECT_TRUE(LineRegion(Point{0, INT32_MAX}, Point{0, INT32_MAX}, 1, 1).Empty()) << "pen past the coordinates";
  const Point tall[] = {{0, 0}, {kLimit + 1, 0}, {0, 5}};
  EXPECT_TRUE(PolygonRegion(tall, 3).Empty());
  std::vector<Point> many((1 << 16) + 1, Point{0, 0});
  many[1] = Point{4, 0};
  many[2] = Point{4, 4};
  EXPECT_TRUE(PolygonRegion(many.data(), many.size()).Empty());
  EXPECT_TRUE(FramePolygonRegion(many.data(), many.size(), 1, 1).Empty());
  // The largest accepted oval is built, its middle row the full width.
  const Region big = OvalRegion(Rect{0, 0, kLimit, 64});
  std::vector<std::int32_t> runs;
  big.RowSpans(kLimit / 2, &runs);
  EXPECT_EQ(runs, (std::vector<std::int32_t>{0, 64}));
  EXPECT_EQ(big.Bounds(), (Rect{0, 0, kLimit, 64}));
}

}  // namespace
}  // namespace pictrender
