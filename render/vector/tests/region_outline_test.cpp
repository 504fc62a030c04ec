// Traced regions fill, even-odd, exactly their pixels: every pixel centre
// of the box (and a pixel round it) tested against the outline's loops.
#include <gtest/gtest.h>

#include <random>

#include "render/geometry/region.h"
#include "render/vector/region_outline.h"

namespace pictest {
namespace {

using pictrender::Point;
using pictrender::Rect;
using pictrender::Region;

// Even-odd: the loops' edges crossed by a ray from (x, y) to the right.
bool InsideOutline(const pictrender::VectorPath& path, double x, double y) {
  bool inside = false;
  double sx = 0, sy = 0, px = 0, py = 0;
  const auto edge = [&](double ax, double ay, double bx, double by) {
    if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay)) inside = !inside;
  };
  for (const pictrender::PathVerb& v : path.verbs) {
    switch (v.kind) {
      case pictrender::PathVerb::kMove: sx = px = v.x[0], sy = py = v.y[0]; break;
      case pictrender::PathVerb::kLine: edge(px, py, v.x[0], v.y[0]), px = v.x[0], py = v.y[0]; break;
      case pictrender::PathVerb::kClose: edge(px, py, sx, sy), px = sx, py = sy; break;
      case pictrender::PathVerb::kCubic: ADD_FAILURE() << "a region's outline has no curves"; break;
    }
  }
  return inside;
}

void ExpectSamePixels(const Region& r, const std::string& name) {
  const pictrender::VectorPath path = pictrender::RegionOutline(r);
  EXPECT_TRUE(path.evenOdd) << name;
  const Rect b = r.Bounds();
  for (int y = b.top - 1; y <= b.bottom; ++y) {
    for (int x = b.left - 1; x <= b.right; ++x) {
      ASSERT_EQ(InsideOutline(path, x + 0.5, y + 0.5), r.Contains(Point{y, x})) << name << " at " << x << "," << y;
    }
  }
}

TEST(RegionOutline, FillsExactlyTheRegionsPixels) {
  const Region ring = Region(Rect{0, 0, 10, 10}).Difference(Region(Rect{3, 3, 7, 7}));
  const Region corners = Region(Rect{0, 0, 2, 2}).Union(Region(Rect{2, 2, 4, 4})).Union(Region(Rect{0, 4, 2, 6}));
  Region checker;
  for (int y = 0; y < 6; ++y) {
    for (int x = (y % 2); x < 6; x += 2) checker = checker.Union(Region(Rect{y, x, y + 1, x + 1}));
  }
  ExpectSamePixels(ring, "ring");
  ExpectSamePixels(corners, "corners touching");
  ExpectSamePixels(checker, "checkerboard");
  ExpectSamePixels(Region(Rect{-5, -7, 3, 4}), "rectangle");
  // Unions, differences and xors of random rectangles, gaps between rows.
  std::mt19937 rng(2027);
  for (int n = 0; n < 60; ++n) {
    Region r;
    for (int k = 0; k < 6; ++k) {
      const int top = static_cast<int>(rng() % 30), left = static_cast<int>(rng() % 30);
      const Region box(Rect{top, left, top + 1 + static_cast<int>(rng() % 12), left + 1 + static_cast<int>(rng() % 12)});
      r = k % 3 == 0 ? r.Union(box) : k % 3 == 1 ? r.Xor(box) : r.Difference(box).Union(Region(Rect{top, left, top + 1, left + 1}));
    }
    ExpectSamePixels(r, "random " + std::to_string(n));
  }
}

TEST(RegionOutline, RectanglesThatTouchAreOneLoop) {
  // Two rectangles sharing an edge and a third below the first: one
  // closed loop (an L), its corners only where it turns.
  const Region r = Region(Rect{0, 0, 4, 4}).Union(Region(Rect{0, 4, 4, 8})).Union(Region(Rect{4, 0, 6, 4}));
  ASSERT_FALSE(r.IsRect());
  const pictrender::VectorPath path = pictrender::RegionOutline(r);
  ASSERT_EQ(path.verbs.size(), 7u) << "move, five lines, close";
  EXPECT_EQ(path.verbs.front().kind, pictrender::PathVerb::kMove);
  EXPECT_EQ(path.verbs.back().kind, pictrender::PathVerb::kClose);
  EXPECT_TRUE(pictrender::RegionOutline(Region()).verbs.empty());
}

}  // namespace
}  // namespace pictest
