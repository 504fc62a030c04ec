#include "render/geometry/shape_regions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace pictrender {
namespace {

// Shapes wider or taller than this, in device pixels, are refused: every
// shape costs at least its height, and a bigger one is never drawn on a
// device the renderer would allocate.
constexpr std::int64_t kMaxExtent = std::int64_t{1} << 20;
constexpr std::size_t kMaxPolygonPoints = std::size_t{1} << 16;
// A polygon's edge rows summed over its edges; QuickDraw itself gives up on
// outlines crossing a line more than 50 times.
constexpr std::int64_t kMaxEdgeRows = std::int64_t{1} << 23;

bool Refused(const Rect& r) { return r.Width() > kMaxExtent || r.Height() > kMaxExtent; }

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  if (n % d != 0 && ((n < 0) != (d < 0))) --q;
  return q;
}

std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return -FloorDiv(-n, d); }

// Unsigned 128-bit values, enough for products of two 42-bit squares on
// every target (32-bit ones have no 128-bit type).
struct U128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
};

U128 Multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32, b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
  const std::uint64_t ll = a_lo * b_lo, lh = a_lo * b_hi, hl = a_hi * b_lo, hh = a_hi * b_hi;
  const std::uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
  return U128{hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xFFFFFFFFu)};
}

U128 Add(U128 a, U128 b) {
  U128 r{a.hi + b.hi, a.lo + b.lo};
  if (r.lo < a.lo) ++r.hi;
  return r;
}

bool LessOrEqual(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo <= b.lo); }

// Whether pixel (h, v) of a w × h box has its centre inside the inscribed
// ellipse. Doubled coordinates keep the centre on the integer grid:
// (px / w)² + (py / h)² <= 1 with px = 2h + 1 - w, py = 2v + 1 - h.
bool InsideOval(std::int64_t width, std::int64_t height, std::int64_t h, std::int64_t v) {
  const std::int64_t px = 2 * h + 1 - width, py = 2 * v + 1 - height;
  const auto sq = [](std::int64_t x) { return static_cast<std::uint64_t>(x * x); };
  return LessOrEqual(Add(Multiply(sq(px), sq(height)), Multiply(sq(py), sq(width))),
                     Multiply(sq(width), sq(height)));
}

// Row v of the oval inscribed in a width × height box covers [inset,
// width - inset): the pixels whose centres lie inside, but never less than
// the middle pixel (two for an even width), and the middle row (two for an
// even height) all of it, so that the oval touches all four sides of its box
// however thin it is.
std::int64_t OvalRowInset(std::int64_t width, std::int64_t height, std::int64_t v) {
  if (v == (height - 1) / 2 || v == height / 2) return 0;
  std::int64_t lo = 0, hi = (width + 1) / 2;  // the first inside pixel lies in [lo, hi]
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (InsideOval(width, height, mid, v)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return std::min(lo, (width - 1) / 2);
}

void PushRun(std::vector<std::int32_t>* runs, std::int64_t left, std::int64_t right) {
  runs->push_back(1);
  runs->push_back(static_cast<std::int32_t>(left));
  runs->push_back(static_cast<std::int32_t>(right));
}

// The angle of pixel (h, v)'s centre, in QuickDraw's rectangular degrees:
// measured on the box scaled to a square, 0 at 12 o'clock, clockwise, in
// [0, 360). The box's centre counts as 0.
double PixelAngle(std::int64_t width, std::int64_t height, std::int64_t h, std::int64_t v) {
  const std::int64_t px = 2 * h + 1 - width, py = 2 * v + 1 - height;
  const std::int64_t x = px * height, y = -(py * width);
  double degrees = std::atan2(static_cast<double>(x), static_cast<double>(y)) * (180.0 / 3.14159265358979323846);
  if (degrees < 0) degrees += 360.0;
  // Angles that are whole degrees up to rounding are taken as exact, so a
  // pixel centre on a 45° diagonal of a square falls on the boundary.
  const double whole = std::nearbyint(degrees);
  if (std::fabs(degrees - whole) < 1e-9) degrees = whole;
  if (degrees >= 360.0) degrees -= 360.0;
  return degrees;
}

struct Sweep {
  double start = 0;   // [0, 360)
  double extent = 0;  // (0, 360)
  bool Holds(double angle) const {
    double d = angle - start;
    if (d < 0) d += 360.0;
    return d < extent;
  }
};

Region Inset(const Rect& r, std::int64_t dh, std::int64_t dv) {
  const std::int64_t top = r.top + dv, bottom = r.bottom - dv, left = r.left + dh, right = r.right - dh;
  if (top >= bottom || left >= right) return Region();
  return Region(Rect{static_cast<std::int32_t>(top), static_cast<std::int32_t>(left), static_cast<std::int32_t>(bottom),
                     static_cast<std::int32_t>(right)});
}

Rect InsetRect(const Rect& r, std::int64_t dh, std::int64_t dv) { return FrameInset(r, dh, dv); }

// The rows a one-pixel line from `from` to `to` covers, each as the run
// [left, right] (inclusive) of row first_v + index: the pixel nearest the
// line in each column (more horizontal lines) or row (more vertical ones),
// a tie going to the larger coordinate. The rule does not depend on the
// direction the line is drawn in.
struct LineRows {
  std::int64_t first_v = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;
};

// The line's points from `from` to `to`, one per column or row (whichever
// is longer), keeping only those in `keep` (inclusive). Both coordinates
// move one way along a line, so the points kept are one stretch of it and
// their rows stay connected; a line far longer than `keep` costs only the
// stretch inside it.
LineRows TraceLine(Point from, Point to, const Rect& keep) {
  LineRows out;
  std::int64_t h0 = from.h, v0 = from.v, h1 = to.h, v1 = to.v;
  const std::int64_t dh_abs = h1 > h0 ? h1 - h0 : h0 - h1, dv_abs = v1 > v0 ? v1 - v0 : v0 - v1;
  const auto kept = [&keep](std::int64_t x, std::int64_t y) {
    return x >= keep.left && x <= keep.right && y >= keep.top && y <= keep.bottom;
  };
  std::vector<std::pair<std::int64_t, std::int64_t>> points;  // x, y
  const auto add = [&points](std::int64_t x, std::int64_t y) { points.emplace_back(x, y); };
  // floor((2 (t - t0) d + major) / (2 major)) for t from `first` on, by
  // steps: the quotient and remainder move by at most one division a step
  // (|d| <= major), which gives every value the division would.
  struct Stepper {
    std::int64_t q, r, step, den;
    Stepper(std::int64_t t0, std::int64_t first, std::int64_t d, std::int64_t major)
        : step(2 * d), den(2 * major) {
      const std::int64_t n = 2 * (first - t0) * d + major;
      q = FloorDiv(n, den);
      r = n - q * den;
    }
    void Next() {
      r += step;
      if (r >= den) {
        r -= den;
        ++q;
      } else if (r < 0) {
        r += den;
        --q;
      }
    }
  };
  if (dh_abs >= dv_abs) {
    if (h1 < h0) {
      std::swap(h0, h1);
      std::swap(v0, v1);
    }
    const std::int64_t dh = h1 - h0, dv = v1 - v0;
    const std::int64_t first = std::max<std::int64_t>(h0, keep.left), last = std::min<std::int64_t>(h1, keep.right);
    if (first <= last) points.reserve(static_cast<std::size_t>(last - first + 1));
    if (dh == 0) {
      for (std::int64_t x = first; x <= last; ++x) {
        if (kept(x, v0)) add(x, v0);
      }
    } else {
      Stepper y(h0, first, dv, dh);
      for (std::int64_t x = first; x <= last; ++x, y.Next()) {
        if (kept(x, v0 + y.q)) add(x, v0 + y.q);
      }
    }
  } else {
    if (v1 < v0) {
      std::swap(h0, h1);
      std::swap(v0, v1);
    }
    const std::int64_t dh = h1 - h0, dv = v1 - v0;
    const std::int64_t first = std::max<std::int64_t>(v0, keep.top), last = std::min<std::int64_t>(v1, keep.bottom);
    if (first <= last) points.reserve(static_cast<std::size_t>(last - first + 1));
    Stepper x(v0, first, dh, dv);
    for (std::int64_t y = first; y <= last; ++y, x.Next()) {
      if (kept(h0 + x.q, y)) add(h0 + x.q, y);
    }
  }
  if (points.empty()) return out;
  const std::int64_t first = std::min(points.front().second, points.back().second);
  const std::int64_t last = std::max(points.front().second, points.back().second);
  out.first_v = first;
  out.runs.assign(static_cast<std::size_t>(last - first + 1), {INT64_MAX, INT64_MIN});
  for (const auto& [x, y] : points) {
    auto& run = out.runs[static_cast<std::size_t>(y - first)];
    run.first = std::min(run.first, x);
    run.second = std::max(run.second, x);
  }
  return out;
}

// The points of a line whose pen, penWidth × penHeight hanging below and
// right, can reach into `clip`.
Rect PenReach(const Rect& clip, std::int32_t pen_width, std::int32_t pen_height) {
  return Rect{static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{clip.top} - pen_height, INT32_MIN)),
              static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{clip.left} - pen_width, INT32_MIN)),
              clip.bottom, clip.right};
}

// Calls f(v, left, right) for each row of the pen swept along the line.
// Neighbouring rows of a traced line touch at least at a corner, so the pen
// rows a window of line rows covers are one run.
template <typename F>
void SweepPen(const LineRows& line, std::int64_t pen_width, std::int64_t pen_height, F&& f) {
  const std::int64_t rows = static_cast<std::int64_t>(line.runs.size());
  if (rows == 0) return;
  for (std::int64_t r = 0; r < rows + pen_height - 1; ++r) {
    const std::int64_t first = std::max<std::int64_t>(0, r - pen_height + 1), last = std::min(rows - 1, r);
    const auto& a = line.runs[static_cast<std::size_t>(first)];
    const auto& b = line.runs[static_cast<std::size_t>(last)];
    f(line.first_v + r, std::min(a.first, b.first), std::max(a.second, b.second) + pen_width);
  }
}

bool LineRefused(Point from, Point to, std::int32_t pen_width, std::int32_t pen_height) {
  const std::int64_t dh = std::int64_t{to.h} - from.h, dv = std::int64_t{to.v} - from.v;
  return pen_width <= 0 || pen_height <= 0 || (dh < 0 ? -dh : dh) + pen_width > kMaxExtent ||
         (dv < 0 ? -dv : dv) + pen_height > kMaxExtent ||
         std::int64_t{std::max(from.h, to.h)} + pen_width > INT32_MAX ||
         std::int64_t{std::max(from.v, to.v)} + pen_height > INT32_MAX;
}

bool PointsBox(const Point* points, std::size_t count, Rect* box) {
  std::int32_t top = points[0].v, bottom = points[0].v, left = points[0].h, right = points[0].h;
  for (std::size_t i = 1; i < count; ++i) {
    top = std::min(top, points[i].v);
    bottom = std::max(bottom, points[i].v);
    left = std::min(left, points[i].h);
    right = std::max(right, points[i].h);
  }
  *box = Rect{top, left, bottom, right};
  return !Refused(*box);
}

// Box erosion, one axis at a time: a pixel stays when every pixel within dh
// columns and dv rows of it is in the region.
Region Eroded(const Region& rgn, std::int64_t dh, std::int64_t dv) {
  std::vector<std::int32_t> runs;
  std::int64_t next_v = rgn.Bounds().top;
  std::size_t count_at = 0;
  rgn.ForEachSpan([&](std::int32_t v, std::int32_t left, std::int32_t right) {
    while (next_v <= v) {
      count_at = runs.size();
      runs.push_back(0);
      ++next_v;
    }
    if (std::int64_t{right} - left > 2 * dh) {
      ++runs[count_at];
      runs.push_back(static_cast<std::int32_t>(left + dh));
      runs.push_back(static_cast<std::int32_t>(right - dh));
    }
  });
  const Region narrowed = Region::FromRowRuns(rgn.Bounds().top, runs);
  // Rows v - dv .. v + dv all holding the pixel: the intersection of
  // 2dv + 1 shifted copies, built by doubling.
  std::int64_t window = 2 * dv + 1;
  Region result, power = narrowed;
  bool have_result = false;
  std::int64_t covered = 0, power_length = 1;
  while (window > 0) {
    if (window & 1) {
      Region shifted = power;
      shifted.Offset(0, static_cast<std::int32_t>(-covered));
      result = have_result ? result.Intersection(shifted) : shifted;
      have_result = true;
      covered += power_length;
    }
    window >>= 1;
    if (window > 0) {
      Region shifted = power;
      shifted.Offset(0, static_cast<std::int32_t>(-power_length));
      power = power.Intersection(shifted);
      power_length *= 2;
    }
  }
  result.Offset(0, static_cast<std::int32_t>(dv));
  return result;
}

}  // namespace

Rect FrameInset(const Rect& r, std::int64_t dh, std::int64_t dv) {
  const std::int64_t top = r.top + dv, bottom = r.bottom - dv, left = r.left + dh, right = r.right - dh;
  if (top >= bottom || left >= right) return Rect{};
  return Rect{static_cast<std::int32_t>(top), static_cast<std::int32_t>(left), static_cast<std::int32_t>(bottom),
              static_cast<std::int32_t>(right)};
}

std::int64_t FrameInnerOval(std::int64_t outer, std::int64_t pen) { return std::max<std::int64_t>(0, outer - 2 * pen); }

std::int64_t CornerOval(std::int64_t oval, std::int64_t side) { return std::clamp<std::int64_t>(oval, 0, side); }

bool ResolveArc(std::int32_t startAngle, std::int32_t arcAngle, ArcSweep* out) {
  *out = ArcSweep{};
  if (arcAngle == 0) return false;
  if (arcAngle >= 360 || arcAngle <= -360) {
    out->full = true;
    out->extent = 360;
    return true;
  }
  std::int64_t start = startAngle, extent = arcAngle;
  if (extent < 0) {
    start += extent;
    extent = -extent;
  }
  start %= 360;
  if (start < 0) start += 360;
  out->start = start;
  out->extent = extent;
  return true;
}

void ArcPoint(double a, double b, double degrees, double* dx, double* dy) {
  const double t = degrees * (3.14159265358979323846 / 180.0);
  *dx = a * std::sin(t);
  *dy = -b * std::cos(t);
}

Region OvalRegion(const Rect& r) {
  if (r.Empty() || Refused(r)) return Region();
  const std::int64_t width = r.Width(), height = r.Height();
  std::vector<std::int32_t> runs;
  runs.reserve(static_cast<std::size_t>(3 * height));
  for (std::int64_t v = 0; v < height; ++v) {
    const std::int64_t inset = OvalRowInset(width, height, v);
    PushRun(&runs, r.left + inset, r.right - inset);
  }
  return Region::FromRowRuns(r.top, runs);
}

Region RoundRectRegion(const Rect& r, std::int32_t ovalWidth, std::int32_t ovalHeight) {
  if (r.Empty() || Refused(r)) return Region();
  const std::int64_t width = r.Width(), height = r.Height();
  // Corner ovals larger than the rectangle are cut to it, which makes the
  // shape an oval.
  const std::int64_t ow = CornerOval(ovalWidth, width);
  const std::int64_t oh = CornerOval(ovalHeight, height);
  if (ow == 0 || oh == 0) return Region(r);
  const std::int64_t half = oh / 2;
  std::vector<std::int32_t> runs;
  runs.reserve(static_cast<std::size_t>(3 * height));
  for (std::int64_t y = 0; y < height; ++y) {
    std::int64_t inset = 0;
    if (y < half) {
      inset = OvalRowInset(ow, oh, y);
    } else if (y >= height - half) {
      inset = OvalRowInset(ow, oh, y - height + oh);
    }
    PushRun(&runs, r.left + inset, r.right - inset);
  }
  return Region::FromRowRuns(r.top, runs);
}

Region ArcRegion(const Rect& r, std::int32_t startAngle, std::int32_t arcAngle) {
  ArcSweep arc;
  if (r.Empty() || Refused(r) || !ResolveArc(startAngle, arcAngle, &arc)) return Region();
  if (arc.full) return OvalRegion(r);
  const std::int64_t start = arc.start, extent = arc.extent;
  const Sweep sweep{static_cast<double>(start), static_cast<double>(extent)};
  const double thresholds[2] = {static_cast<double>(start), static_cast<double>((start + extent) % 360)};
  const std::int64_t width = r.Width(), height = r.Height();
  std::vector<std::int32_t> runs;
  std::vector<std::int64_t> cuts;
  for (std::int64_t v = 0; v < height; ++v) {
    const std::int64_t inset = OvalRowInset(width, height, v);
    const std::size_t count_at = runs.size();
    runs.push_back(0);
    // Along a row the angle moves one way on each side of the centre column
    // without wrapping, so membership changes only where it passes one of
    // the sweep's two ends: found by bisection, O(log width) a row.
    const std::int64_t centre = width / 2;
    const std::pair<std::int64_t, std::int64_t> halves[2] = {{inset, std::min(centre, width - inset)},
                                                             {std::max(centre, inset), width - inset}};
    for (const auto& [lo, hi] : halves) {
      if (lo >= hi) continue;
      cuts.assign(1, lo);
      for (const double t : thresholds) {
        const bool first = PixelAngle(width, height, lo, v) >= t;
        if ((PixelAngle(width, height, hi - 1, v) >= t) == first) continue;
        std::int64_t a = lo + 1, b = hi - 1;  // the first pixel that differs lies in [a, b]
        while (a < b) {
          const std::int64_t mid = a + (b - a) / 2;
          if ((PixelAngle(width, height, mid, v) >= t) != first) {
            b = mid;
          } else {
            a = mid + 1;
          }
        }
        cuts.push_back(a);
      }
      std::sort(cuts.begin(), cuts.end());
      cuts.push_back(hi);
      for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        if (cuts[k] == cuts[k + 1] || !sweep.Holds(PixelAngle(width, height, cuts[k], v))) continue;
        ++runs[count_at];
        runs.push_back(static_cast<std::int32_t>(r.left + cuts[k]));
        runs.push_back(static_cast<std::int32_t>(r.left + cuts[k + 1]));
      }
    }
  }
  return Region::FromRowRuns(r.top, runs);
}

Region PolygonRegion(const Point* points, std::size_t count) {
  if (points == nullptr || count < 3 || count > kMaxPolygonPoints) return Region();
  Rect box;
  if (!PointsBox(points, count, &box) || box.Empty()) return Region();
  return PolygonRegion(points, count, box);
}

Region PolygonRegion(const Point* points, std::size_t count, const Rect& clip) {
  if (points == nullptr || count < 3 || count > kMaxPolygonPoints) return Region();
  Rect box;
  if (!PointsBox(points, count, &box) || box.Empty()) return Region();
  // Rows and columns relative to the box; crossings left of the clip count
  // at its left edge and those right of it at its right edge, which keeps
  // the parity of every pixel inside it.
  const Rect cut = Intersect(box, clip);
  if (cut.Empty()) return Region();
  const std::int64_t row_first = std::int64_t{cut.top} - box.top, row_end = std::int64_t{cut.bottom} - box.top;
  const std::int64_t column_first = std::int64_t{cut.left} - box.left;
  const std::int64_t column_end = std::int64_t{cut.right} - box.left;
  // Even-odd over pixel centres: each edge crosses the centre line of each
  // row it spans once (vertices lie on grid lines, centres between them),
  // and a pixel is inside when an odd number of crossings lie at or left of
  // its centre. Coordinates relative to the box keep products in 64 bits.
  std::int64_t edge_rows = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % count];
    edge_rows += a.v > b.v ? std::int64_t{a.v} - b.v : std::int64_t{b.v} - a.v;
  }
  if (edge_rows > kMaxEdgeRows) return Region();
  // The crossings by row (a counting sort: every row is visited below in
  // any case), then each row's columns sorted, in place.
  const std::size_t row_count = static_cast<std::size_t>(row_end - row_first);
  std::vector<std::uint32_t> row_start(row_count + 1, 0);
  auto for_each_crossing = [&](auto&& take) {
    for (std::size_t i = 0; i < count; ++i) {
      std::int64_t v1 = std::int64_t{points[i].v} - box.top, h1 = std::int64_t{points[i].h} - box.left;
      std::int64_t v2 = std::int64_t{points[(i + 1) % count].v} - box.top;
      std::int64_t h2 = std::int64_t{points[(i + 1) % count].h} - box.left;
      if (v1 == v2) continue;
      if (v1 > v2) {
        std::swap(v1, v2);
        std::swap(h1, h2);
      }
      const std::int64_t dv = v2 - v1, dh = h2 - h1;
      for (std::int64_t v = std::max(v1, row_first); v < std::min(v2, row_end); ++v) {
        // The first pixel whose centre is at or right of the crossing:
        // ceil(h1 + (v + 1/2 - v1) dh / dv - 1/2).
        const std::int64_t column = CeilDiv(2 * h1 * dv + (2 * (v - v1) + 1) * dh - dv, 2 * dv);
        take(static_cast<std::size_t>(v - row_first), std::clamp(column, column_first, column_end));
      }
    }
  };
  for_each_crossing([&](std::size_t row, std::int64_t) { ++row_start[row + 1]; });
  for (std::size_t r = 0; r < row_count; ++r) row_start[r + 1] += row_start[r];
  std::vector<std::int64_t> crossings(row_start[row_count]);  // first column at or right of each crossing
  {
    std::vector<std::uint32_t> next(row_start.begin(), row_start.end() - 1);
    for_each_crossing([&](std::size_t row, std::int64_t column) { crossings[next[row]++] = column; });
  }
  std::vector<std::int32_t> runs;
  runs.reserve(row_count + crossings.size() + 1);
  std::vector<std::int64_t> edges;
  for (std::size_t row = 0; row < row_count; ++row) {
    std::int64_t* first = crossings.data() + row_start[row];
    std::int64_t* last = crossings.data() + row_start[row + 1];
    std::sort(first, last);
    edges.clear();
    for (const std::int64_t* c = first; c != last; ++c) {
      if (!edges.empty() && edges.back() == *c) {
        edges.pop_back();  // two crossings in one gap between centres cancel
      } else {
        edges.push_back(*c);
      }
    }
    runs.push_back(static_cast<std::int32_t>(edges.size() / 2));
    for (std::size_t e = 0; e + 1 < edges.size(); e += 2) {
      runs.push_back(static_cast<std::int32_t>(box.left + edges[e]));
      runs.push_back(static_cast<std::int32_t>(box.left + edges[e + 1]));
    }
  }
  return Region::FromRowRuns(cut.top, runs);
}

Region LineRegion(Point from, Point to, std::int32_t penWidth, std::int32_t penHeight) {
  constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
  return LineRegion(from, to, penWidth, penHeight, Rect{kLow, kLow, kHigh, kHigh});
}

Region LineRegion(Point from, Point to, std::int32_t penWidth, std::int32_t penHeight, const Rect& clip) {
  if (LineRefused(from, to, penWidth, penHeight)) return Region();
  const LineRows line = TraceLine(from, to, PenReach(clip, penWidth, penHeight));
  if (line.runs.empty()) return Region();
  std::vector<std::int32_t> runs;
  runs.reserve(3 * (line.runs.size() + static_cast<std::size_t>(penHeight)));
  SweepPen(line, penWidth, penHeight,
           [&runs](std::int64_t, std::int64_t left, std::int64_t right) { PushRun(&runs, left, right); });
  return Region::FromRowRuns(static_cast<std::int32_t>(line.first_v), runs);
}

Region FrameRectRegion(const Rect& r, std::int32_t penWidth, std::int32_t penHeight) {
  if (r.Empty() || Refused(r) || penWidth <= 0 || penHeight <= 0) return Region();
  return Region(r).Difference(Inset(r, penWidth, penHeight));
}

Region FrameOvalRegion(const Rect& r, std::int32_t penWidth, std::int32_t penHeight) {
  if (r.Empty() || Refused(r) || penWidth <= 0 || penHeight <= 0) return Region();
  const Rect inner = InsetRect(r, penWidth, penHeight);
  const Region outer = OvalRegion(r);
  return inner.Empty() ? outer : outer.Difference(OvalRegion(inner));
}

Region FrameRoundRectRegion(const Rect& r, std::int32_t ovalWidth, std::int32_t ovalHeight, std::int32_t penWidth,
                            std::int32_t penHeight) {
  if (r.Empty() || Refused(r) || penWidth <= 0 || penHeight <= 0) return Region();
  const Rect inner = InsetRect(r, penWidth, penHeight);
  const Region outer = RoundRectRegion(r, ovalWidth, ovalHeight);
  if (inner.Empty()) return outer;
  // The inner corners are the outer ones less the pen on each side, so the
  // band keeps the pen's width round the corners.
  const std::int64_t inner_ow = FrameInnerOval(ovalWidth, penWidth);
  const std::int64_t inner_oh = FrameInnerOval(ovalHeight, penHeight);
  return outer.Difference(
      RoundRectRegion(inner, static_cast<std::int32_t>(inner_ow), static_cast<std::int32_t>(inner_oh)));
}

Region FrameArcRegion(const Rect& r, std::int32_t startAngle, std::int32_t arcAngle, std::int32_t penWidth,
                      std::int32_t penHeight) {
  return FrameOvalRegion(r, penWidth, penHeight).Intersection(ArcRegion(r, startAngle, arcAngle));
}

Region FramePolygonRegion(const Point* points, std::size_t count, std::int32_t penWidth, std::int32_t penHeight) {
  constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
  return FramePolygonRegion(points, count, penWidth, penHeight, Rect{kLow, kLow, kHigh, kHigh});
}

Region FramePolygonRegion(const Point* points, std::size_t count, std::int32_t penWidth, std::int32_t penHeight,
                          const Rect& clip) {
  if (points == nullptr || count < 2 || count > kMaxPolygonPoints || penWidth <= 0 || penHeight <= 0) return Region();
  Rect box;
  if (!PointsBox(points, count, &box)) return Region();
  std::int64_t rows = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (LineRefused(points[i], points[i + 1], penWidth, penHeight)) return Region();
    const std::int64_t dv = std::int64_t{points[i + 1].v} - points[i].v;
    rows += (dv < 0 ? -dv : dv) + penHeight;
  }
  if (rows > kMaxEdgeRows) return Region();
  struct Span {
    std::int32_t v, left, right;
  };
  // Only the pen's spans within the clip are kept and sorted.
  const std::int64_t top = std::max<std::int64_t>(box.top, clip.top);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{box.bottom} + penHeight, clip.bottom);
  if (bottom <= top) return Region();
  std::vector<Span> spans;
  spans.reserve(static_cast<std::size_t>(std::min(rows, bottom - top)));
  for (std::size_t i = 0; i + 1 < count; ++i) {
    SweepPen(TraceLine(points[i], points[i + 1], PenReach(clip, penWidth, penHeight)), penWidth, penHeight,
             [&spans, &clip, top, bottom](std::int64_t v, std::int64_t left, std::int64_t right) {
               if (v < top || v >= bottom) return;
               left = std::max<std::int64_t>(left, clip.left);
               right = std::min<std::int64_t>(right, clip.right);
               if (right <= left) return;
               spans.push_back(
                   {static_cast<std::int32_t>(v), static_cast<std::int32_t>(left), static_cast<std::int32_t>(right)});
             });
  }
  // The spans by row, a counting sort (each row's runs may come in any
  // order: FromRowRuns sorts them).
  const std::size_t row_count = static_cast<std::size_t>(bottom - top);
  std::vector<std::uint32_t> row_start(row_count + 1, 0);
  for (const Span& sp : spans) ++row_start[static_cast<std::size_t>(sp.v - top) + 1];
  for (std::size_t r = 0; r < row_count; ++r) row_start[r + 1] += row_start[r];
  std::vector<std::int32_t> runs(row_count + 2 * spans.size());
  {
    // Row r's count at row_start[r] * 2 + r, its runs after it.
    std::vector<std::uint32_t> filled(row_count, 0);
    for (const Span& sp : spans) {
      const std::size_t r = static_cast<std::size_t>(sp.v - top);
      const std::size_t at = 2 * std::size_t{row_start[r]} + r + 1 + 2 * std::size_t{filled[r]++};
      runs[at] = sp.left;
      runs[at + 1] = sp.right;
    }
    for (std::size_t r = 0; r < row_count; ++r) {
      runs[2 * std::size_t{row_start[r]} + r] = static_cast<std::int32_t>(row_start[r + 1] - row_start[r]);
    }
  }
  return Region::FromRowRuns(static_cast<std::int32_t>(top), runs);
}

Region FrameRegionRegion(const Region& rgn, std::int32_t penWidth, std::int32_t penHeight) {
  if (rgn.Empty() || Refused(rgn.Bounds()) || penWidth <= 0 || penHeight <= 0) return Region();
  return rgn.Difference(Eroded(rgn, penWidth, penHeight));
}

}  // namespace pictrender
