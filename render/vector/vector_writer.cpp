#include "render/vector/vector_writer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "render/geometry/shape_regions.h"
#include "render/model/picture_parser.h"
#include "render/raster/bitmap_drawing.h"
#include "render/raster/transfer_modes.h"
#include "render/text/font_table.h"
#include "render/text/mac_roman_text.h"
#include "render/text/symbol_font_text.h"
#include "render/text/text_engine.h"
#include "render/text/text_rules.h"
#include "render/vector/region_outline.h"
#ifdef PICTRENDER_FONT_FILES
#include "render/text/font_discovery.h"
#endif

namespace pictrender {
namespace {

constexpr double kPi = 3.14159265358979323846;

Rgb8 Rgb(Rgba8 c) { return Rgb8{c.r, c.g, c.b}; }

const char* KindName(ShapeKind k) {
  switch (k) {
    case ShapeKind::kRect: return "rect";
    case ShapeKind::kRRect: return "roundRect";
    case ShapeKind::kOval: return "oval";
    case ShapeKind::kArc: return "arc";
    case ShapeKind::kPoly: return "polygon";
    case ShapeKind::kRgn: return "region";
  }
  return "shape";
}

std::string ModeName(std::uint16_t mode) {
  switch (mode & ~std::uint16_t{64}) {
    case kSrcXor: case kPatCopy + kSrcXor: return "xor";
    case kNotSrcXor: case kPatCopy + kNotSrcXor: return "notXor";
    case kBlend: return "blend";
    case kAddPin: return "addPin";
    case kAddOver: return "addOver";
    case kSubPin: return "subPin";
    case kTransparent: return "transparent";
    case kAddMax: return "addMax";
    case kSubOver: return "subOver";
    case kAdMin: return "adMin";
    case kGrayishTextOr: return "grayishTextOr";
    case kHilite: return "hilite";
    default: return "mode " + std::to_string(mode);
  }
}

// The Boolean operation (0 copy, 1 or, 2 xor, 3 bic, 4..7 their not
// forms) a mode draws as, or -1 for one that is not Boolean.
int BooleanOp(std::uint16_t mode) {
  const auto m = static_cast<std::uint16_t>(mode & ~std::uint16_t{kDitherCopy});  // as ModeOf reads it
  if (m == kPrinterPattern) return 0;  // drawn at all only as srcCopy
  if (!ModeOf(mode).known) return 0;   // undefined values draw as srcCopy
  return m < 16 ? (m & 7) : -1;
}

// transparent: what is of the background colour leaves the destination,
// everything else is copied; a mask, which the format can say.
bool IsTransparent(std::uint16_t mode) { return (mode & ~std::uint16_t{kDitherCopy}) == kTransparent; }

bool SameColor(Rgba8 a, Rgba8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Where a one-bit source pixel leaves the destination (nullptr) or what it
// paints, for a Boolean operation: `set` a black source pixel, else white.
const Rgba8* BooleanResult(int op, bool set, const Rgba8& fore, const Rgba8& back) {
  const bool s = op >= 4 ? !set : set;  // the not forms see the inverted source
  switch (op & 3) {
    case 0: return s ? &fore : &back;
    case 1: return s ? &fore : nullptr;
    case 3: return s ? &back : nullptr;
    default: return nullptr;
  }
}

void AddMove(VectorPath* p, double x, double y) { p->verbs.push_back(PathVerb{PathVerb::kMove, {x, 0, 0}, {y, 0, 0}}); }
void AddLine(VectorPath* p, double x, double y) { p->verbs.push_back(PathVerb{PathVerb::kLine, {x, 0, 0}, {y, 0, 0}}); }
void AddClose(VectorPath* p) { p->verbs.push_back(PathVerb{PathVerb::kClose, {0, 0, 0}, {0, 0, 0}}); }

// The arc of the oval of centre (cx, cy) and half-sides (a, b) from one arc
// angle to another (degrees, clockwise), as cubics of at most 90 degrees
// each, starting from the current point.
void AddArc(VectorPath* p, double cx, double cy, double a, double b, double from, double to) {
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(to - from) / 90.0 - 1e-9)));
  const double step = (to - from) / pieces;
  const double k = 4.0 / 3.0 * std::tan(step * kPi / 180.0 / 4.0);
  for (int i = 0; i < pieces; ++i) {
    const double t0 = (from + step * i) * kPi / 180.0, t1 = (from + step * (i + 1)) * kPi / 180.0;
    double x0, y0, x1, y1;
    ArcPoint(a, b, (from + step * i), &x0, &y0);
    ArcPoint(a, b, (from + step * (i + 1)), &x1, &y1);
    // The tangent of (a sin t, -b cos t) is (a cos t, b sin t).
    PathVerb v{PathVerb::kCubic, {}, {}};
    v.x[0] = cx + x0 + k * a * std::cos(t0);
    v.y[0] = cy + y0 + k * b * std::sin(t0);
    v.x[1] = cx + x1 - k * a * std::cos(t1);
    v.y[1] = cy + y1 - k * b * std::sin(t1);
    v.x[2] = cx + x1;
    v.y[2] = cy + y1;
    p->verbs.push_back(v);
  }
}

void AddOval(VectorPath* p, double left, double top, double right, double bottom) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2, a = (right - left) / 2, b = (bottom - top) / 2;
  AddMove(p, cx, top);
  AddArc(p, cx, cy, a, b, 0, 360);
  AddClose(p);
}

// A rounded rectangle with corner ovals ow × oh (already cut to it).
void AddRoundRect(VectorPath* p, const Rect& r, double ow, double oh) {
  if (ow <= 0 || oh <= 0) {
    AppendRect(p, r.left, r.top, r.right, r.bottom);
    return;
  }
  const double a = ow / 2, b = oh / 2;
  const double l = r.left, t = r.top, rt = r.right, bt = r.bottom;
  AddMove(p, l + a, t);
  AddLine(p, rt - a, t);
  AddArc(p, rt - a, t + b, a, b, 0, 90);
  AddLine(p, rt, bt - b);
  AddArc(p, rt - a, bt - b, a, b, 90, 180);
  AddLine(p, l + a, bt);
  AddArc(p, l + a, bt - b, a, b, 180, 270);
  AddLine(p, l, t + b);
  AddArc(p, l + a, t + b, a, b, 270, 360);
  AddClose(p);
}

// The convex hull of points (at most a few), counter-clockwise.
std::vector<std::pair<double, double>> Hull(std::vector<std::pair<double, double>> pts) {
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return pts;
  const auto cross = [](const auto& o, const auto& a, const auto& b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
  };
  std::vector<std::pair<double, double>> h(2 * pts.size());
  std::size_t k = 0;
  for (const auto& p : pts) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p) <= 0) --k;
    h[k++] = p;
  }
  for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  h.resize(k - 1);
  return h;
}

std::string GenericFamily(const std::string& family) {
  if (family.find("Mono") != std::string::npos || family.find("Courier") != std::string::npos) return "monospace";
  if (family.find("Sans") == std::string::npos &&
      (family.find("Serif") != std::string::npos || family.find("Times") != std::string::npos ||
       family.find("Roman") != std::string::npos || family.find("Georgia") != std::string::npos)) {
    return "serif";
  }
  return "sans-serif";
}


}  // namespace

struct VectorWriter::TextRotationState {
  TextRotation rotation;
  bool drewText = false;  // a turned text drawn in the block: its bitmap is its stand-in
  Region blockClip;       // the clip when the block began
  std::unique_ptr<TextEngine> engine;
  bool engineTried = false;
};

VectorWriter::VectorWriter(VectorSurface& surface, const Picture& picture, VectorOutcome* outcome)
    : surface_(surface), picture_(picture), outcome_(outcome), text_(std::make_unique<TextRotationState>()) {
  // Embedded pixels, as the raster port's work: the page eight times over
  // and some for every byte of the picture, so that however many
  // fallbacks or huge bitmaps a picture asks for, the document stays
  // bounded by its page and its bytes.
  const std::uint64_t page = static_cast<std::uint64_t>(outcome->pageWidth) * static_cast<std::uint64_t>(outcome->pageHeight);
  imageAllowance_ = 8 * page + 256 * static_cast<std::uint64_t>(picture.size) + (1u << 20);
}

bool VectorWriter::SpendImage(std::uint64_t pixels) {
  if (overImages_) return false;
  if (pixels > imageAllowance_ - imagePixels_) {
    overImages_ = true;
    return false;
  }
  imagePixels_ += pixels;
  return true;
}

VectorWriter::~VectorWriter() = default;

void VectorWriter::Finish(const Canvas& canvas) {
  if (clipOpen_) surface_.PopClip();
  clipOpen_ = false;
  if (!overImages_ || canvas.width <= 0 || canvas.height <= 0) return;
  // Past the allowance of embedded pixels: the page as the raster port
  // finished it, over everything drawn so far.
  VectorImage image;
  image.width = static_cast<std::uint32_t>(canvas.width);
  image.height = static_cast<std::uint32_t>(canvas.height);
  image.rgba.reserve(canvas.pixels.size() * 4);
  for (const Rgba8& p : canvas.pixels) image.rgba.insert(image.rgba.end(), {p.r, p.g, p.b, p.a});
  surface_.Note("the rest of the picture: drawn from the raster rendering, past the limit of embedded pixels");
  surface_.DrawImage(image, 0, 0, canvas.width, canvas.height);
  ++outcome_->elements;
  outcome_->fallbacks.push_back("page past the image limit");
}

bool VectorWriter::SyncClip(const Region& clip, const GraphicsPort& port) {
  if (clipKnown_ && clip == clip_) return !clipEmpty_;
  if (clipOpen_) surface_.PopClip();
  clipOpen_ = false;
  clip_ = clip;
  clipKnown_ = true;
  // The clip replaces the last one: a new group, not one inside it.
  const Region page(Rect{0, 0, port.canvas().height, port.canvas().width});
  const Region shown = clip_.Intersection(page);
  clipEmpty_ = shown.Empty();
  if (!clipEmpty_ && !page.Difference(shown).Empty()) {
    surface_.PushClip(RegionOutline(shown));
    clipOpen_ = true;
  }
  return !clipEmpty_;
}

void VectorWriter::Fill(const VectorPath& path, const VectorPaint& paint) {
  if (path.verbs.empty()) return;
  surface_.FillPath(path, paint);
  ++outcome_->elements;
}

void VectorWriter::Fallback(const Region& area, const GraphicsPort& port, const std::string& what) {
  const Canvas& canvas = port.canvas();
  const Region shown = area.Intersection(port.clip).Intersection(Region(Rect{0, 0, canvas.height, canvas.width}));
  if (shown.Empty()) return;
  const Rect b = shown.Bounds();
  if (!SpendImage(static_cast<std::uint64_t>(b.Width()) * static_cast<std::uint64_t>(b.Height()))) return;
  VectorImage image;
  image.width = static_cast<std::uint32_t>(b.Width());
  image.height = static_cast<std::uint32_t>(b.Height());
  image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
  shown.ForEachSpan([&](std::int32_t v, std::int32_t l, std::int32_t r) {
    std::uint8_t* row = image.rgba.data() + static_cast<std::size_t>(v - b.top) * image.width * 4;
    for (std::int32_t x = l; x < r; ++x) {
      const Rgba8 p = canvas.At(x, v);
      std::uint8_t* px = row + static_cast<std::size_t>(x - b.left) * 4;
      px[0] = p.r, px[1] = p.g, px[2] = p.b, px[3] = p.a;
    }
  });
  const std::string note = what + ": no vector equivalent, drawn from the raster rendering";
  surface_.Note(note);
  surface_.DrawImage(image, b.left, b.top, static_cast<double>(b.Width()), static_cast<double>(b.Height()));
  ++outcome_->elements;
  outcome_->fallbacks.push_back(what);
}

VectorWriter::PaintFor VectorWriter::PatternPaint(const PatternSpec& pattern, std::uint16_t mode,
                                                  const GraphicsPort& port, VectorPaint* out) {
  *out = VectorPaint{};
  const bool transparent = IsTransparent(mode);
  // transparent sees a one-bit pattern in the foreground and background
  // colours: its set cells as srcOr's, unless the two colours are one.
  const int op = transparent ? 1 : BooleanOp(mode);
  if (op < 0 || (op & 3) == 2) return PaintFor::kFallback;
  // A pixel pattern's own colours (or an RGB pattern's colour): the
  // Boolean modes see them under black and white, so copy keeps them and
  // notCopy inverts them; the others mix them with what is below.
  const PatternTile* tile = nullptr;
  if (pattern.pixPatType == 1) {
    auto it = tiles_.find(pattern.rows.offset);
    if (it == tiles_.end()) {
      PatternTile decoded;
      DecodePatternTile(picture_, pattern, &decoded);
      it = tiles_.emplace(pattern.rows.offset, std::move(decoded)).first;
    }
    if (it->second.width > 0 && it->second.height > 0) tile = &it->second;
  }
  const Rgba8 back0 = To8(port.backColor);
  if (transparent && (pattern.pixPatType == 2 || tile != nullptr)) {
    // Own colours: those of the background colour leave the destination.
    if (pattern.pixPatType == 2) {
      if (SameColor(To8(pattern.rgb), back0)) return PaintFor::kNothing;
      out->color = Rgb(To8(pattern.rgb));
      return PaintFor::kPaint;
    }
    out->kind = VectorPaint::kTile;
    out->tile.width = static_cast<std::uint32_t>(tile->width);
    out->tile.height = static_cast<std::uint32_t>(tile->height);
    for (const Rgba8& p : tile->pixels) {
      out->tile.rgba.insert(out->tile.rgba.end(), {p.r, p.g, p.b, std::uint8_t(SameColor(p, back0) ? 0 : 255)});
    }
    out->tileWidth = tile->width;
    out->tileHeight = tile->height;
    return PaintFor::kPaint;
  }
  if (pattern.pixPatType == 2 || tile != nullptr) {
    if (op != 0 && op != 4) return PaintFor::kFallback;
    const auto put = [&](Rgba8 c) { return op == 4 ? Rgba8{std::uint8_t(255 - c.r), std::uint8_t(255 - c.g), std::uint8_t(255 - c.b), 255} : c; };
    if (pattern.pixPatType == 2) {
      out->color = Rgb(put(To8(pattern.rgb)));
      return PaintFor::kPaint;
    }
    out->kind = VectorPaint::kTile;
    out->tile.width = static_cast<std::uint32_t>(tile->width);
    out->tile.height = static_cast<std::uint32_t>(tile->height);
    for (const Rgba8& p : tile->pixels) {
      const Rgba8 c = put(p);
      out->tile.rgba.insert(out->tile.rgba.end(), {c.r, c.g, c.b, 255});
    }
    out->tileWidth = tile->width;
    out->tileHeight = tile->height;
    return PaintFor::kPaint;
  }
  // One-bit patterns in the foreground and background colours, the cells
  // a mode leaves the destination in transparent; cell (0, 0) at the page's
  // top left as the raster port aligns it, one cell a point.
  const Rgba8 fore = To8(port.foreColor), back = back0;
  if (transparent && SameColor(fore, back)) return PaintFor::kNothing;
  VectorImage tile8;
  tile8.width = tile8.height = 8;
  tile8.rgba.assign(8 * 8 * 4, 0);
  bool any = false, opaque = true, uniform = true;
  const Rgba8* first = nullptr;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool set = ((pattern.bits[static_cast<std::size_t>(y)] >> (7 - x)) & 1) != 0;
      const Rgba8* c = BooleanResult(op, set, fore, back);
      if (y == 0 && x == 0) first = c;
      if (c == nullptr) {
        opaque = false;
      } else {
        any = true;
        std::uint8_t* px = &tile8.rgba[static_cast<std::size_t>((y * 8 + x) * 4)];
        px[0] = c->r, px[1] = c->g, px[2] = c->b, px[3] = 255;
      }
      if (c != first && (c == nullptr || first == nullptr || !(c->r == first->r && c->g == first->g && c->b == first->b))) {
        uniform = false;
      }
    }
  }
  if (!any) return PaintFor::kNothing;
  if (opaque && uniform) {
    out->color = Rgb(*first);
    return PaintFor::kPaint;
  }
  out->kind = VectorPaint::kTile;
  out->tile = std::move(tile8);
  return PaintFor::kPaint;
}

ShapeOutcome VectorWriter::Shape(const ShapeOp& op, const DrawCall& call) {
  ShapeOutcome none;
  const GraphicsPort& port = *call.port;
  if (!Drawing() || call.touched == nullptr || call.touched->Empty()) return none;  // the raster painted nothing
  if (!SyncClip(port)) return none;
  const Region& touched = *call.touched;
  const std::string kind = KindName(op.kind);
  if (op.verb == Verb::kInvert) {
    Fallback(touched, port, call.hilite ? "hilite " + kind : "invert " + kind);
    return none;
  }
  const PatternSpec& pattern = op.verb == Verb::kErase ? port.backPattern
                               : op.verb == Verb::kFill ? port.fillPattern
                                                        : port.pen.pattern;
  const std::uint16_t mode = (op.verb == Verb::kFrame || op.verb == Verb::kPaint) ? port.pen.mode : std::uint16_t{kPatCopy};
  if (call.hilite && ModeOf(mode).xorLike) {
    Fallback(touched, port, "hilite " + kind);
    return none;
  }
  if (!port.DrawsIn(ModeOf(mode))) return none;
  VectorPaint paint;
  switch (PatternPaint(pattern, mode, port, &paint)) {
    case PaintFor::kNothing: return none;
    case PaintFor::kFallback: Fallback(touched, port, ModeName(mode) + " " + kind); return none;
    case PaintFor::kPaint: break;
  }
  // Ovals, rounded corners and arcs as curves on the shape's device
  // rectangle, as the raster drew them; frames as the band between the
  // outline and its inset by the pen; the rest as the region traced.
  VectorPath path;
  const Rect box = port.DeviceRect(op.rect);
  const bool frame = op.verb == Verb::kFrame;
  const std::int32_t pw = DevicePenWidth(port), ph = DevicePenHeight(port);
  switch (op.kind) {
    case ShapeKind::kOval: {
      AddOval(&path, box.left, box.top, box.right, box.bottom);
      const Rect inner = FrameInset(box, pw, ph);
      if (frame && !inner.Empty()) AddOval(&path, inner.left, inner.top, inner.right, inner.bottom);
      break;
    }
    case ShapeKind::kRRect: {
      const std::int64_t ow = DeviceOvalWidth(port), oh = DeviceOvalHeight(port);
      AddRoundRect(&path, box, static_cast<double>(CornerOval(ow, box.Width())),
                   static_cast<double>(CornerOval(oh, box.Height())));
      const Rect inner = FrameInset(box, pw, ph);
      if (frame && !inner.Empty()) {
        AddRoundRect(&path, inner, static_cast<double>(CornerOval(FrameInnerOval(ow, pw), inner.Width())),
                     static_cast<double>(CornerOval(FrameInnerOval(oh, ph), inner.Height())));
      }
      break;
    }
    case ShapeKind::kArc: {
      // The wedge of the oval between the arc's angles; a frame the band
      // of the oval's frame within it (between the oval and its inset).
      ArcSweep sweep;
      if (!ResolveArc(op.startAngle, op.arcAngle, &sweep)) {
        path = RegionOutline(touched);
        break;
      }
      const Rect inner = frame ? FrameInset(box, pw, ph) : Rect{};
      if (sweep.full) {
        AddOval(&path, box.left, box.top, box.right, box.bottom);
        if (!inner.Empty()) AddOval(&path, inner.left, inner.top, inner.right, inner.bottom);
        break;
      }
      const double from = static_cast<double>(sweep.start), to = static_cast<double>(sweep.start + sweep.extent);
      const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
      const double a = box.Width() / 2.0, b = box.Height() / 2.0;
      double dx, dy;
      if (inner.Empty()) {
        ArcPoint(a, b, from, &dx, &dy);
        AddMove(&path, cx, cy);
        AddLine(&path, cx + dx, cy + dy);
        AddArc(&path, cx, cy, a, b, from, to);
        AddClose(&path);
        break;
      }
      const double ia = inner.Width() / 2.0, ib = inner.Height() / 2.0;
      ArcPoint(a, b, from, &dx, &dy);
      AddMove(&path, cx + dx, cy + dy);
      AddArc(&path, cx, cy, a, b, from, to);
      ArcPoint(ia, ib, to, &dx, &dy);
      AddLine(&path, cx + dx, cy + dy);
      AddArc(&path, cx, cy, ia, ib, to, from);
      AddClose(&path);
      break;
    }
    default: path = RegionOutline(touched);
  }
  Fill(path, paint);
  return none;
}

ShapeOutcome VectorWriter::StdLine(const LineOp&, LineEnds ends, const DrawCall& call) {
  ShapeOutcome none;
  const GraphicsPort& port = *call.port;
  if (!Drawing() || call.touched == nullptr || call.touched->Empty()) return none;
  if (!SyncClip(port)) return none;
  const std::uint16_t mode = port.pen.mode;
  if (call.hilite && ModeOf(mode).xorLike) {
    Fallback(*call.touched, port, "hilite line");
    return none;
  }
  if (!port.DrawsIn(ModeOf(mode))) return none;
  VectorPaint paint;
  switch (PatternPaint(port.pen.pattern, mode, port, &paint)) {
    case PaintFor::kNothing: return none;
    case PaintFor::kFallback: Fallback(*call.touched, port, ModeName(mode) + " line"); return none;
    case PaintFor::kPaint: break;
  }
  // The pen rectangle swept from one end to the other: the hull of its two
  // places, a hexagon (a rectangle when the line is level or upright).
  // QuickDraw steps the pen a whole pixel at a time along the line's long
  // axis, so along that axis its rectangle reaches half a pixel less on
  // each side (and a little more, so that no pixel centre falls on an
  // edge): then the pixels whose centres the hexagon holds are the
  // pixels the stepped pen covers, but where the line's rounding differs.
  const double pw = DevicePenWidth(port), ph = DevicePenHeight(port);
  const double ax = port.DeviceH(ends.start.h), ay = port.DeviceV(ends.start.v);
  const double bx = port.DeviceH(ends.end.h), by = port.DeviceV(ends.end.v);
  double left = 0, right = pw, top = 0, bottom = ph;
  if (ax != bx && ay != by) {
    constexpr double kOff = 1.0 / 64;
    if (std::abs(bx - ax) >= std::abs(by - ay)) {
      left = 0.5 - kOff;
      right = pw - 0.5 + kOff;
    } else {
      top = 0.5 - kOff;
      bottom = ph - 0.5 + kOff;
    }
  }
  std::vector<std::pair<double, double>> corners;
  for (const auto& [x, y] : {std::pair{ax, ay}, std::pair{bx, by}}) {
    corners.insert(corners.end(), {{x + left, y + top}, {x + right, y + top}, {x + left, y + bottom}, {x + right, y + bottom}});
  }
  const auto hull = Hull(std::move(corners));
  VectorPath path;
  path.evenOdd = false;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    if (i == 0) {
      AddMove(&path, hull[i].first, hull[i].second);
    } else {
      AddLine(&path, hull[i].first, hull[i].second);
    }
  }
  AddClose(&path);
  Fill(path, paint);
  return none;
}

BitmapOutcome VectorWriter::StdBits(const BitmapOp& op, const SourceCoverage* matte, const DrawCall& call) {
  BitmapOutcome none;
  const GraphicsPort& port = *call.port;
  // Inside a turned text block, after its text: the block's picture of the
  // text for those who cannot turn it, which this output did.
  if (text_->rotation.active && text_->rotation.angle != 0 && text_->drewText) return none;
  const unsigned bits = op.map.isPixMap ? op.map.pixelSize : 1u;
  if (!(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32)) return none;
  if (!Drawing() || op.srcRect.Empty() || op.dstRect.Empty()) return none;
  if (!SyncClip(port)) return none;
  const Rect device = port.DeviceRect(op.dstRect);
  Region area(device);
  if (op.hasMask) area = area.Intersection(port.DeviceRegion(op.mask));
  if (area.Intersection(port.clip).Empty()) return none;
  const bool transparent = IsTransparent(op.mode);
  const int boolean = BooleanOp(op.mode);
  if (!transparent && (boolean < 0 || (boolean & 3) == 2)) {
    Fallback(area, port, ModeName(op.mode) + " bitmap");
    return none;
  }
  // The source rectangle's pixels at the bitmap's own resolution; rows and
  // columns outside its bounds (or not in the data) transparent.
  const Rect& src = op.srcRect;
  const Rect& bounds = op.map.bounds;
  const std::int64_t w = src.Width(), h = src.Height();
  const std::int64_t bw = std::clamp<std::int64_t>(bounds.Width(), 0, std::int64_t{1} << 20);
  if (w > (1 << 16) || h > (1 << 16) || !SpendImage(static_cast<std::uint64_t>(w * h))) {
    Fallback(area, port, "large bitmap");
    return none;
  }
  VectorImage image;
  image.width = static_cast<std::uint32_t>(w);
  image.height = static_cast<std::uint32_t>(h);
  image.rgba.assign(static_cast<std::size_t>(w * h * 4), 0);
  std::vector<std::uint8_t> row(op.map.rowBytes);
  std::vector<Rgba8> pixels(static_cast<std::size_t>(bw));
  RowCursor cursor;
  const ModeColors colors = port.Colors();
  const TransferFn fn = ModeOf(op.mode).fn;
  bool pureOnly = true;  // every pixel black or white: the or and bic forms are masks then
  const std::int64_t lastRow = std::min<std::int64_t>(src.bottom - bounds.top, op.rows.rows);
  for (std::int64_t r = 0; r < lastRow; ++r) {
    if (!UnpackPixelRow(picture_, op.map, op.rows, &cursor, row.data())) break;
    const std::int64_t y = r + bounds.top - src.top;
    if (y < 0) continue;
    if (!ConvertBitmapRow(op, row.data(), row.size(), static_cast<std::int32_t>(bw), pixels.data())) return none;
    for (std::int64_t x = 0; x < w; ++x) {
      const std::int64_t col = src.left + x - bounds.left;
      if (col < 0 || col >= bw) continue;
      Rgba8 s = pixels[static_cast<std::size_t>(col)];
      std::uint8_t* px = &image.rgba[static_cast<std::size_t>((y * w + x) * 4)];
      std::uint8_t alpha = s.a;
      if (matte != nullptr) alpha = static_cast<std::uint8_t>((unsigned{alpha} * matte->At(col, r) + 127u) / 255u);
      if (transparent) {
        // Pixels of the background colour leave the destination.
        if (!SameColor(s, colors.back)) px[0] = s.r, px[1] = s.g, px[2] = s.b, px[3] = alpha;
        continue;
      }
      if ((boolean & 3) == 0) {
        const Rgba8 c = fn(s, s, colors);  // the copy modes read the source alone
        px[0] = c.r, px[1] = c.g, px[2] = c.b, px[3] = alpha;
        continue;
      }
      const bool black = s.r == 0 && s.g == 0 && s.b == 0, white = s.r == 255 && s.g == 255 && s.b == 255;
      if (!black && !white) {
        pureOnly = false;
        break;
      }
      const Rgba8* c = BooleanResult(boolean, black, colors.fore, colors.back);
      if (c != nullptr) px[0] = c->r, px[1] = c->g, px[2] = c->b, px[3] = alpha;
    }
    if (!pureOnly) break;
  }
  if (!pureOnly) {
    Fallback(area, port, ModeName(op.mode) + " bitmap of colours");
    return none;
  }
  // Drawn larger than its pixels, the bitmap is written on the device grid,
  // each device pixel the source pixel CopyBits takes (BitmapSourceAt):
  // viewers smooth an image they enlarge whatever they are told, and the
  // raster port repeats whole pixels, not always as many times each.
  const std::int64_t dw = device.Width(), dh = device.Height();
  if ((dw > w || dh > h) && dw <= (1 << 16) && dh <= (1 << 16)) {
    const std::int64_t gw = std::max(dw, w), gh = std::max(dh, h);
    if (SpendImage(static_cast<std::uint64_t>(gw * gh))) {
      std::vector<std::int64_t> cols(static_cast<std::size_t>(gw)), rows(static_cast<std::size_t>(gh));
      for (std::int64_t x = 0; x < gw; ++x) {
        cols[static_cast<std::size_t>(x)] = dw > w ? BitmapSourceAt(port, op, true, device.left + x) - src.left : x;
      }
      for (std::int64_t y = 0; y < gh; ++y) {
        rows[static_cast<std::size_t>(y)] = dh > h ? BitmapSourceAt(port, op, false, device.top + y) - src.top : y;
      }
      VectorImage grid;
      grid.width = static_cast<std::uint32_t>(gw);
      grid.height = static_cast<std::uint32_t>(gh);
      grid.rgba.resize(static_cast<std::size_t>(gw * gh * 4));
      std::uint8_t* to = grid.rgba.data();
      for (const std::int64_t y : rows) {
        for (const std::int64_t x : cols) {
          const std::uint8_t* from = &image.rgba[static_cast<std::size_t>((y * w + x) * 4)];
          to = std::copy(from, from + 4, to);
        }
      }
      image = std::move(grid);
    }
  }
  if (op.hasMask) surface_.PushClip(RegionOutline(port.DeviceRegion(op.mask)));
  surface_.DrawImage(image, device.left, device.top, static_cast<double>(device.Width()),
                     static_cast<double>(device.Height()));
  ++outcome_->elements;
  if (op.hasMask) surface_.PopClip();
  return none;
}

QuickTimeOutcome VectorWriter::StdQuickTime(const QuickTimeOp& op, const QuickTimeLimits& limits,
                                            const DrawCall& call) {
  QuickTimeOutcome none;
  const GraphicsPort& port = *call.port;
  const QuickTimeRecord& rec = op.record;
  if (!Drawing() || !rec.compressed || call.touched == nullptr || call.touched->Empty()) return none;  // the raster drew nothing
  if (!SyncClip(port)) return none;
  Region area = *call.touched;
  Region mask;
  const bool masked = rec.mask != nullptr && rec.maskSize > 0 && Region::FromRecord(rec.mask, rec.maskSize, &mask);
  if (masked) area = area.Intersection(port.DeviceRegion(mask));
  // Drawn as it stands only when nothing but a scale and a move places it
  // and it is copied as it is: without a matte, in srcCopy (or
  // ditherCopy) with the black and white that leave colours alone.
  const ModeColors c = port.Colors();
  const bool plainColors = c.fore.r == 0 && c.fore.g == 0 && c.fore.b == 0 && c.back.r == 255 && c.back.g == 255 &&
                           c.back.b == 255;
  const bool copies = (rec.transferMode == kSrcCopy || rec.transferMode == kDitherCopy) && plainColors;
  DecodedImage image;
  std::uint64_t pixels = 0;
  DecodeLimits decodeLimits;
  decodeLimits.maxPixels = limits.maxPixels;
  decodeLimits.workUnits = limits.workUnits;
  const std::int32_t* m = rec.matrix;
  const bool scaled = m[1] == 0 && m[3] == 0 && m[2] == 0 && m[5] == 0 && m[0] > 0 && m[4] > 0 && m[8] == 0x40000000;
  if (!copies || !scaled || rec.matteSize != 0 ||
      DecodeImage(rec.description, rec.data, rec.dataSize, decodeLimits, &image, &pixels) != DecodeStatus::kOk) {
    Fallback(area, port, "QuickTime image");
    return none;
  }
  if (!SpendImage(static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height))) return none;
  Rect imageRect{0, 0, image.height, image.width};
  const Rect inside = Intersect(rec.srcRect, imageRect);
  if (!inside.Empty()) imageRect = inside;
  Rect placed;
  if (!QuickTimePlacedRect(m, imageRect, &placed)) return none;
  const Rect device = port.DeviceRect(placed);
  VectorImage out;
  out.width = static_cast<std::uint32_t>(imageRect.Width());
  out.height = static_cast<std::uint32_t>(imageRect.Height());
  const bool whole = imageRect.left == 0 && imageRect.top == 0 && imageRect.right == image.width &&
                     imageRect.bottom == image.height;
  if (whole && CodecText(rec.description.codec) == "jpeg") {
    out.jpeg.assign(rec.data, rec.data + rec.dataSize);  // its own bytes, not encoded again
  } else {
    for (std::int32_t y = imageRect.top; y < imageRect.bottom; ++y) {
      const auto* rowStart = image.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                                  static_cast<std::size_t>(imageRect.left)) * 4;
      out.rgba.insert(out.rgba.end(), rowStart, rowStart + static_cast<std::size_t>(imageRect.Width()) * 4);
    }
  }
  if (masked) surface_.PushClip(RegionOutline(port.DeviceRegion(mask)));
  surface_.DrawImage(out, device.left, device.top, static_cast<double>(device.Width()),
                     static_cast<double>(device.Height()));
  ++outcome_->elements;
  if (masked) surface_.PopClip();
  return none;
}

bool VectorWriter::StdComment(const CommentOp& op, bool, const GraphicsPort& port) {
  // Turned text is written turned whether or not the picture is read as a
  // printer read it: the words are what this output keeps. The block keeps
  // the clip it began with, as a printer keeps it (writers hide the turned
  // text from screens by a clip set after TextBegin).
  const bool begins = op.kind == kCommentTextBegin;
  if (!FollowTextComment(op, &text_->rotation)) return false;
  if (begins || !text_->rotation.active) text_->drewText = false;
  if (begins) text_->blockClip = port.clip;
  return true;
}

TextDrawOutcome VectorWriter::StdText(const TextOp& op, const DrawCall& call) {
  TextDrawOutcome none;
  const GraphicsPort& port = *call.port;
  if (!text_->engineTried) {
    text_->engineTried = true;
    text_->engine = TextEngine::Create();
  }
  TextEngine* engine = text_->engine.get();
  if (!Drawing() || engine == nullptr || op.bytes.empty()) return none;
  const bool turned = text_->rotation.active && text_->rotation.angle != 0;
  if (!SyncClip(turned ? text_->blockClip : port.clip, port)) return none;
  const TextState& ts = port.text;
  const TextStyle style = PortTextStyle(port);
  const TextRotation& rot = text_->rotation;
  const TextPlacement place = PlaceText(port, rot);
  const double glyphScale = place.glyphScale, stretch = place.stretch, x0 = place.x0, y0 = place.y0;
  const bool rotated = place.rotated;

  const ModeTraits traits = ModeOf(ts.mode);
  if (!port.DrawsIn(traits)) return none;
  const int boolean = BooleanOp(ts.mode);
  const ModeColors colors = port.Colors();

  // Each character's pen position from our widths, with the extras the
  // raster text gets (SpExtra after spaces, ChExtra after the others).
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(op.bytes.data());
  const ClassicFont& font = ClassicFontFor(style.fontNumber, style.fontName);
  VectorTextRun run;
  double advance = 0;
  for (std::size_t i = 0; i < op.bytes.size(); ++i) {
    char32_t ch = font.encoding == FontEncoding::kSymbol     ? SymbolToUnicode(bytes[i])
                  : font.encoding == FontEncoding::kDingbats ? DingbatsToUnicode(bytes[i])
                                                             : MacRomanToUnicode(bytes[i]);
    if (ch == 0) ch = ' ';  // a byte the font leaves empty still advances
    AppendUtf8(&run.utf8, ch);
    run.charX.push_back(x0 + advance * stretch);
    advance += engine->Measure(style, bytes + i, 1, glyphScale) + CharExtra(bytes[i], place);
  }
  if (boolean < 0 || (boolean & 3) == 2 || boolean >= 4) {
    // The characters' box and a pixel round it (ink may reach a little
    // past it), from the raster's pixels.
    const Rect cell = CharacterBox(x0, y0, advance * stretch, engine->Metrics(style, glyphScale));
    const Rect box{cell.top - 1, cell.left - 1, cell.bottom + 1, cell.right + 2};
    if (!rotated && !cell.Empty()) {
      Fallback(Region(box), port, ModeName(ts.mode) + " text");
      return none;
    }
  }
  run.baselineY = y0;
  run.size = style.size * glyphScale;
  run.family = TextEngine::FamilyFor(style.fontNumber, style.fontName);
  run.genericFamily = GenericFamily(run.family);
  run.bold = (style.face & kFaceBold) != 0 || font.heavy;
  run.italic = (style.face & kFaceItalic) != 0 || font.slanted;
  run.underline = (style.face & kFaceUnderline) != 0;
  run.outline = (style.face & kFaceOutline) != 0;
  run.shadow = (style.face & kFaceShadow) != 0;
#ifdef PICTRENDER_FONT_FILES
  if (const std::optional<FontFile> file = FindFontFile(run.family.c_str(), run.bold, run.italic)) {
    run.fontFile = file->path;
    run.fontIndex = file->index;
    run.syntheticBold = run.bold && !file->bold;
    run.syntheticItalic = run.italic && !file->italic;
  }
#endif
  // srcOr (and the copy that also paints the box) ink in the foreground,
  // srcBic in the background.
  run.color = Rgb(boolean >= 0 && (boolean & 3) == 3 ? colors.back : colors.fore);
  if ((boolean & 3) == 0 && !rotated) {
    // srcCopy paints the characters' box in the background colour too.
    const Rect cell = CharacterBox(x0, y0, advance * stretch, engine->Metrics(style, glyphScale));
    VectorPath box;
    if (!cell.Empty()) AppendRect(&box, cell.left, cell.top, cell.right, cell.bottom);
    VectorPaint back;
    back.color = Rgb(colors.back);
    Fill(box, back);
  }
  if (rotated) {
    run.angle = rot.angle;
    run.pivotX = place.pivotX;
    run.pivotY = place.pivotY;
    text_->drewText = true;
  }
  surface_.DrawText(run);
  ++outcome_->elements;
  ++outcome_->textRuns;
  return none;
}

}  // namespace pictrender
