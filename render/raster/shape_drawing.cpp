#include "render/raster/shape_drawing.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "render/geometry/shape_regions.h"

namespace pictrender {
namespace {

// The polygon comments drawing programs write around a polygon they mean
// to be smoothed or treated as one shape.
constexpr std::uint16_t kPolyBegin = 160;
constexpr std::uint16_t kPolyEnd = 161;
constexpr std::uint16_t kPolyIgnore = 163;
constexpr std::uint16_t kPolySmooth = 164;
constexpr std::uint16_t kPolyClose = 165;  // picPlyClo
constexpr std::uint8_t kSmoothClosed = 4;

// Control points beyond this are taken as the writer's own approximation.
constexpr std::size_t kMaxControlPoints = 4096;
constexpr int kStepsPerSegment = 16;

// Round(a × num / den) for den > 0, halves away from zero: pen sizes and
// corner ovals scale with the canvas.
std::int64_t ScaleRounded(std::int64_t a, std::int64_t num, std::int64_t den) {
  const std::int64_t p = a * num;
  return p >= 0 ? (2 * p + den) / (2 * den) : -((-2 * p + den) / (2 * den));
}

std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

// The geometry builds no shape wider or taller than this many device
// pixels (render/geometry/shape_regions.cpp); such a shape is reported as
// not drawn.
constexpr std::int64_t kMaxExtent = std::int64_t{1} << 20;

bool TooLarge(const Rect& box) { return box.Width() > kMaxExtent || box.Height() > kMaxExtent; }

std::int32_t Clamp30(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -(std::int64_t{1} << 30), std::int64_t{1} << 30));
}

}  // namespace

LineEnds ResolveLine(const LineOp& op, Point pen) {
  const Point start = op.fromPen ? pen : op.from;
  // Relative lines can walk the pen anywhere; it stays within ±2^30.
  const Point end = op.relative
                        ? Point{Clamp30(std::int64_t{start.v} + op.to.v), Clamp30(std::int64_t{start.h} + op.to.h)}
                        : op.to;
  return LineEnds{start, end};
}

std::int32_t DevicePenWidth(const GraphicsPort& port) {
  const std::int32_t w = port.pen.size.h;
  if (w <= 0) return 0;
  const std::int64_t d = ScaleRounded(w, std::max(1, port.canvas().width), std::max<std::int64_t>(1, port.frame().Width()));
  return Clamp32(std::max<std::int64_t>(1, d));
}

std::int32_t DevicePenHeight(const GraphicsPort& port) {
  const std::int32_t h = port.pen.size.v;
  if (h <= 0) return 0;
  const std::int64_t d =
      ScaleRounded(h, std::max(1, port.canvas().height), std::max<std::int64_t>(1, port.frame().Height()));
  return Clamp32(std::max<std::int64_t>(1, d));
}

std::int32_t DeviceOvalWidth(const GraphicsPort& port) {
  return Clamp32(ScaleRounded(port.ovalSize.h, std::max(1, port.canvas().width), std::max<std::int64_t>(1, port.frame().Width())));
}

std::int32_t DeviceOvalHeight(const GraphicsPort& port) {
  return Clamp32(
      ScaleRounded(port.ovalSize.v, std::max(1, port.canvas().height), std::max<std::int64_t>(1, port.frame().Height())));
}

std::int32_t ShapeDrawer::PenWidth() const { return DevicePenWidth(port_); }
std::int32_t ShapeDrawer::PenHeight() const { return DevicePenHeight(port_); }

void ShapeDrawer::Observe(const StateChange& change) {
  switch (change.field) {
    case StateField::kHiliteMode:
      hiliteNext_ = true;
      return;
    case StateField::kPnPat:
    case StateField::kPnPixPat:
      tileCurrent_[static_cast<int>(Which::kPen)] = false;
      return;
    case StateField::kFillPat:
    case StateField::kFillPixPat:
      tileCurrent_[static_cast<int>(Which::kFill)] = false;
      return;
    case StateField::kBkPat:
    case StateField::kBkPixPat:
      tileCurrent_[static_cast<int>(Which::kBack)] = false;
      return;
    default:
      return;
  }
}

bool ShapeDrawer::Observe(const CommentOp& comment) {
  switch (comment.kind) {
    case kPolyBegin:
      smooth_ = SmoothPolygon{};
      smooth_.open = true;
      return true;
    case kPolySmooth:
      if (!smooth_.open) return false;
      smooth_.smooth = true;
      if (comment.size >= 1 && comment.data != nullptr) smooth_.verb = comment.data[0];
      return true;
    case kPolyClose:
      if (!smooth_.open) return false;
      smooth_.verb |= kSmoothClosed;
      return true;
    case kPolyIgnore:
      if (!smooth_.open) return false;
      smooth_.ignoring = true;
      return true;
    case kPolyEnd:
      smooth_ = SmoothPolygon{};
      return true;
    default:
      return false;
  }
}

bool ShapeDrawer::Visible(const Rect& bounds) const {
  const Rect canvas{0, 0, port_.canvas().height, port_.canvas().width};
  return !Intersect(Intersect(bounds, canvas), port_.clip.Bounds()).Empty();
}

bool ShapeDrawer::TakeHilite() {
  const bool h = hiliteNext_;
  hiliteNext_ = false;
  return h;
}

std::uint64_t ShapeDrawer::PaintPattern(const Region& device, Which which, std::uint16_t mode) {
  const PatternSpec& pattern = which == Which::kPen ? port_.pen.pattern
                            : which == Which::kFill ? port_.fillPattern
                                                    : port_.backPattern;
  const int w = static_cast<int>(which);
  if (pattern.pixPatType == 1 && !tileCurrent_[w]) {
    DecodePatternTile(picture_, pattern, &tiles_[w]);
    tileCurrent_[w] = true;
  }
  const PatternTile& tile = tiles_[w];
  if (touched_ != nullptr) *touched_ = device;
  const bool hilite = TakeHilite();
  // HiliteMode turns the next drawing in an xor mode into hilite.
  if (hilite && ModeOf(mode).xorLike) mode = kHilite;
  const ModeTraits traits = ModeOf(mode);
  PatternPixels source(pattern, pattern.pixPatType == 1 ? &tile : nullptr, port_,
                       traits.arithmetic ? PatternColors::kColorized : PatternColors::kBits);
  if (!source.OwnColors() || !traits.colorizes) return port_.Paint(device, source, mode);
  // A pixel pattern keeps its own colours: the Boolean modes see it under
  // a black foreground and white background, which leave colours as they
  // are. (The other modes do not colourize; transparent and hilite compare
  // with the port's own background.)
  const Rgb48 fore = port_.foreColor, back = port_.backColor;
  port_.foreColor = kBlack48;
  port_.backColor = kWhite48;
  const std::uint64_t n = port_.Paint(device, source, mode);
  port_.foreColor = fore;
  port_.backColor = back;
  return n;
}

std::uint64_t ShapeDrawer::Invert(const Region& device) {
  if (touched_ != nullptr) *touched_ = device;
  // Black through xor complements every component of the destination.
  SolidSource black(Rgba8{0, 0, 0, 255});
  return port_.Paint(device, black, TakeHilite() ? std::uint16_t{kHilite} : std::uint16_t{kPatCopy + 2});
}

std::vector<Point> ShapeDrawer::DevicePoints(const std::vector<Point>& points) const {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point& p : points) out.push_back(Point{port_.DeviceV(p.v), port_.DeviceH(p.h)});
  return out;
}

Region ShapeDrawer::ShapeRegion(const ShapeOp& op, const Rect& device, const std::vector<Point>& polygon,
                                const Region& region) const {
  switch (op.kind) {
    case ShapeKind::kRect: return Region(device);
    case ShapeKind::kRRect: return RoundRectRegion(device, DeviceOvalWidth(port_), DeviceOvalHeight(port_));
    case ShapeKind::kOval: return OvalRegion(device);
    case ShapeKind::kArc: return ArcRegion(device, op.startAngle, op.arcAngle);
    case ShapeKind::kPoly: {
      // Only the canvas's rows are built: a polygon reaching far past it
      // costs what it shows, not its height.
      const Rect canvas{0, 0, port_.canvas().height, port_.canvas().width};
      return PolygonRegion(polygon.data(), polygon.size(), canvas);
    }
    case ShapeKind::kRgn: return region;
  }
  return Region();
}

Region ShapeDrawer::FrameRegion(const ShapeOp& op, const Rect& device, const std::vector<Point>& polygon,
                                const Region& region) const {
  const std::int32_t pw = PenWidth(), ph = PenHeight();
  if (pw <= 0 || ph <= 0) return Region();
  switch (op.kind) {
    case ShapeKind::kRect: return FrameRectRegion(device, pw, ph);
    case ShapeKind::kRRect:
      return FrameRoundRectRegion(device, DeviceOvalWidth(port_), DeviceOvalHeight(port_), pw, ph);
    case ShapeKind::kOval: return FrameOvalRegion(device, pw, ph);
    case ShapeKind::kArc: return FrameArcRegion(device, op.startAngle, op.arcAngle, pw, ph);
    case ShapeKind::kPoly: {
      const Rect canvas{0, 0, port_.canvas().height, port_.canvas().width};
      return FramePolygonRegion(polygon.data(), polygon.size(), pw, ph, canvas);
    }
    case ShapeKind::kRgn: return FrameRegionRegion(region, pw, ph);
  }
  return Region();
}

std::uint64_t ShapeDrawer::Apply(const Region& shape, const Region& frame, Verb verb) {
  switch (verb) {
    case Verb::kFrame: return PaintPattern(frame, Which::kPen, port_.pen.mode);
    case Verb::kPaint: return PaintPattern(shape, Which::kPen, port_.pen.mode);
    case Verb::kErase: return PaintPattern(shape, Which::kBack, kPatCopy);
    case Verb::kInvert: return Invert(shape);
    case Verb::kFill: return PaintPattern(shape, Which::kFill, kPatCopy);
  }
  return 0;
}

std::vector<Point> ShapeDrawer::SmoothedCurve() const {
  const bool closed = (smooth_.verb & kSmoothClosed) != 0;
  std::vector<Point> c = smooth_.points;
  if (closed && c.size() > 3 && c.front() == c.back()) c.pop_back();
  const std::size_t n = c.size();
  const Rect local = port_.LocalFrame();
  const double sx = static_cast<double>(port_.canvas().width) / static_cast<double>(local.Width());
  const double sy = static_cast<double>(port_.canvas().height) / static_cast<double>(local.Height());
  auto dev = [&](double h, double v) {
    // Halves to even: a curve mirrored about a whole coordinate rounds to the mirror image.
    return Point{Clamp32(static_cast<std::int64_t>(std::nearbyint((v - local.top) * sy))),
                 Clamp32(static_cast<std::int64_t>(std::nearbyint((h - local.left) * sx)))};
  };
  auto mid = [&](std::size_t i, std::size_t j, double* h, double* v) {
    *h = (c[i % n].h + c[j % n].h) / 2.0;
    *v = (c[i % n].v + c[j % n].v) / 2.0;
  };
  // A quadratic B-spline: each control point pulls the curve between the
  // midpoints of its two edges; an open curve runs from the first point to
  // the last.
  std::vector<Point> curve;
  const std::size_t segments = closed ? n : n - 2;
  curve.reserve(segments * kStepsPerSegment + 2);
  for (std::size_t s = 0; s < segments; ++s) {
    const std::size_t k = s + 1;  // the control point of this segment
    double h0 = c[0].h, v0 = c[0].v, h2 = c[n - 1].h, v2 = c[n - 1].v;
    if (closed || s != 0) mid(k - 1, k, &h0, &v0);
    if (closed || s + 1 != segments) mid(k, k + 1, &h2, &v2);
    const double h1 = c[k % n].h, v1 = c[k % n].v;
    for (int t = 0; t < kStepsPerSegment; ++t) {
      const double u = static_cast<double>(t) / kStepsPerSegment;
      const double a = (1 - u) * (1 - u), b = 2 * u * (1 - u), d = u * u;
      curve.push_back(dev(a * h0 + b * h1 + d * h2, a * v0 + b * v1 + d * v2));
    }
  }
  curve.push_back(closed ? curve.front() : dev(c[n - 1].h, c[n - 1].v));
  return curve;
}

ShapeOutcome ShapeDrawer::Draw(const ShapeOp& op, std::uint64_t allowance) {
  if (touched_ != nullptr) *touched_ = Region();
  ShapeOutcome out;
  out.drawn = true;
  const bool smoothing = op.kind == ShapeKind::kPoly && smooth_.open && smooth_.smooth;
  if (smoothing && !smooth_.ignoring && smooth_.points.empty() && op.points.size() <= kMaxControlPoints) {
    smooth_.points = op.points;  // the control points given as a polygon instead of lines
  }
  // A polygon's device points: a polygon standing in for a smoothed one is
  // the curve through the control points instead, as the program drew it.
  std::vector<Point> polygon;
  if (op.kind == ShapeKind::kPoly) {
    polygon = smoothing && smooth_.ignoring && smooth_.points.size() >= 3 ? SmoothedCurve() : DevicePoints(op.points);
    if (polygon.empty()) return out;
  }
  Rect device = port_.DeviceRect(op.rect);
  if (op.kind == ShapeKind::kRect && !device.Empty()) {
    // A rectangle (and its frame) cut to the canvas less than a pen beyond
    // each side has the same pixels on the canvas, at any size.
    const std::int64_t mh = std::int64_t{PenWidth()} + 1, mv = std::int64_t{PenHeight()} + 1;
    const Rect around{Clamp32(-mv), Clamp32(-mh), Clamp32(port_.canvas().height + mv),
                      Clamp32(port_.canvas().width + mh)};
    const Rect cut = Intersect(device, around);
    if (!cut.Empty()) device = cut;
  }
  // Polygons and regions lie in their box (a polygon's frame hangs the pen
  // past it on the right and bottom); other shapes in their rect.
  const Region region = op.kind == ShapeKind::kRgn ? port_.DeviceRegion(op.region) : Region();
  Rect reach = op.kind == ShapeKind::kRgn ? region.Bounds() : device;
  if (op.kind == ShapeKind::kPoly) {
    reach = Rect{polygon[0].v, polygon[0].h, polygon[0].v, polygon[0].h};
    for (const Point& p : polygon) {
      reach = Rect{std::min(reach.top, p.v), std::min(reach.left, p.h), std::max(reach.bottom, p.v),
                   std::max(reach.right, p.h)};
    }
    reach.bottom = Clamp32(std::int64_t{reach.bottom} + PenHeight() + 1);
    reach.right = Clamp32(std::int64_t{reach.right} + PenWidth() + 1);
  }
  if (!Visible(reach)) {
    hiliteNext_ = false;  // spent by a drawing even when nothing of it shows
    return out;
  }
  if (TooLarge(reach)) {
    hiliteNext_ = false;
    out.drawn = false;
    return out;
  }
  // Building a shape costs work per row whether or not it is painted,
  // counted in the pixels' units: a row of an oval's outline costs about
  // what painting a hundred pixels does (an arc's, bisecting for the angles
  // besides, several hundred), a row a polygon's edge crosses or of a
  // region a few; a rectangle is built at once. A shape that would cost
  // more than is left is not built.
  const std::uint64_t rows = static_cast<std::uint64_t>(std::max<std::int64_t>(0, reach.Height()));
  switch (op.kind) {
    case ShapeKind::kRect: break;
    case ShapeKind::kRRect:
    case ShapeKind::kOval: out.pixels = 128 * rows; break;
    case ShapeKind::kArc: out.pixels = 512 * rows; break;
    case ShapeKind::kPoly: {
      std::uint64_t edgeRows = 0;
      for (std::size_t i = 0; i < polygon.size(); ++i) {
        const std::int64_t dv = std::int64_t{polygon[(i + 1) % polygon.size()].v} - polygon[i].v;
        edgeRows += static_cast<std::uint64_t>(dv < 0 ? -dv : dv) + static_cast<std::uint64_t>(PenHeight());
      }
      out.pixels = 8 * (rows + edgeRows);
      break;
    }
    case ShapeKind::kRgn: out.pixels = 8 * rows; break;
  }
  if (out.pixels > allowance) {
    hiliteNext_ = false;
    out.drawn = false;
    out.overLimit = true;
    out.pixels = 0;  // nothing was built
    return out;
  }
  if (op.verb == Verb::kFrame) {
    out.pixels += Apply(Region(), FrameRegion(op, device, polygon, region), op.verb);
  } else {
    out.pixels += Apply(ShapeRegion(op, device, polygon, region), Region(), op.verb);
  }
  return out;
}

ShapeOutcome ShapeDrawer::Draw(const LineOp&, Point start, Point end, std::uint64_t allowance) {
  if (touched_ != nullptr) *touched_ = Region();
  ShapeOutcome out;
  out.drawn = true;
  if (smooth_.open && smooth_.smooth && !smooth_.ignoring && smooth_.points.size() < kMaxControlPoints) {
    // Before PolyIgnore the lines trace the control points (often under an
    // empty clip): a line's start where the last one did not end, then its
    // end. A line of no length repeats its point, as writers repeat a
    // vertex to keep it a corner.
    if (smooth_.points.empty() || !(smooth_.points.back() == start)) smooth_.points.push_back(start);
    smooth_.points.push_back(end);
  }
  const std::int32_t pw = PenWidth(), ph = PenHeight();
  if (pw <= 0 || ph <= 0) return out;
  const Point a{port_.DeviceV(start.v), port_.DeviceH(start.h)}, b{port_.DeviceV(end.v), port_.DeviceH(end.h)};
  const Rect reach{std::min(a.v, b.v), std::min(a.h, b.h), Clamp32(std::int64_t{std::max(a.v, b.v)} + ph),
                   Clamp32(std::int64_t{std::max(a.h, b.h)} + pw)};
  if (!Visible(reach)) {
    hiliteNext_ = false;  // spent by a drawing even when nothing of it shows
    return out;
  }
  if (TooLarge(reach)) {
    hiliteNext_ = false;
    out.drawn = false;
    return out;
  }
  // Only the stretch of the line whose pen reaches the canvas within the
  // clip is built: a line across the whole coordinate space costs the rows
  // it shows, two units a row as it is traced and swept.
  const Rect shown = Intersect(Rect{0, 0, port_.canvas().height, port_.canvas().width}, port_.clip.Bounds());
  const std::int64_t rows = std::min<std::int64_t>(reach.bottom, shown.bottom) -
                            std::max<std::int64_t>(std::int64_t{reach.top}, std::int64_t{shown.top} - ph);
  const std::int64_t columns = std::min<std::int64_t>(reach.right, shown.right) -
                               std::max<std::int64_t>(std::int64_t{reach.left}, std::int64_t{shown.left} - pw);
  out.pixels = 2 * static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::max(rows, columns)));
  if (out.pixels > allowance) {
    hiliteNext_ = false;
    out.drawn = false;
    out.overLimit = true;
    out.pixels = 0;  // nothing was built
    return out;
  }
  out.pixels += PaintPattern(LineRegion(a, b, pw, ph, shown), Which::kPen, port_.pen.mode);
  return out;
}

}  // namespace pictrender
