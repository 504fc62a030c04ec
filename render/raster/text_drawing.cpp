#include "render/raster/text_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "render/raster/transfer_modes.h"
#include "render/text/text_engine.h"

namespace pictrender {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxStretchedBytes = double(1 << 26);

std::int32_t Be16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1]));
}
double Fixed(const std::uint8_t* p) {
  const std::uint32_t u = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  return static_cast<double>(static_cast<std::int32_t>(u)) / 65536.0;
}

// A numerator over a denominator, or 1 when either is not positive.
double Ratio(std::int32_t numer, std::int32_t denom) {
  if (numer <= 0 || denom <= 0) return 1.0;
  return static_cast<double>(numer) / denom;
}

// The coverage of one string, gathered row by row from the engine's runs
// (several Draw calls may cover the same pixel: their coverage adds, up to
// full). Only pixels on the canvas are kept, so the memory is bounded by
// the canvas, not by the picture's numbers.
class CoverageRows {
 public:
  CoverageRows(std::int32_t width, std::int32_t height)
      : width_(width), height_(height), keepLeft_(0), keepRight_(width) {}

  // The columns runs are kept in (the canvas's by default; wider when the
  // rows are stretched onto the canvas afterwards).
  void KeepColumns(std::int32_t left, std::int32_t right) {
    keepLeft_ = left;
    keepRight_ = right;
  }

  CoverageSink Sink() { return CoverageSink{&CoverageRows::Run, this}; }

  struct Row {
    std::int32_t left = 0;
    std::vector<std::uint8_t> alpha;
    std::int32_t Right() const { return left + static_cast<std::int32_t>(alpha.size()); }
    std::uint8_t At(std::int32_t x) const {
      return x >= left && x < Right() ? alpha[static_cast<std::size_t>(x - left)] : 0;
    }
  };

  std::map<std::int32_t, Row>& rows() { return rows_; }

  // The box of every row's pixels; empty when none.
  Rect Bounds() const {
    if (rows_.empty()) return Rect{};
    Rect b{rows_.begin()->first, INT32_MAX, rows_.rbegin()->first + 1, INT32_MIN};
    for (const auto& [y, row] : rows_) {
      b.left = std::min(b.left, row.left);
      b.right = std::max(b.right, row.Right());
    }
    return b;
  }

  // Stretches every row by `factor` about device x `anchor`: each new pixel
  // takes the mean coverage of the old pixels' stretch of it (a box filter),
  // so that a line keeps its ink whether it is widened or narrowed.
  // Returns false, leaving the rows as they are, when the stretched rows
  // would pass kMaxStretchedBytes (a hostile ratio on a large canvas).
  bool StretchH(double anchor, double factor) {
    double bytes = 0;
    for (const auto& [y, row] : rows_) bytes += std::min<double>(std::ceil(row.alpha.size() * factor) + 2, width_);
    if (bytes > kMaxStretchedBytes) return false;
    for (auto& [y, row] : rows_) {
      const double newLeft = anchor + (row.left - anchor) * factor;
      const double newRight = anchor + (row.Right() - anchor) * factor;
      const auto l = static_cast<std::int32_t>(std::clamp(std::floor(newLeft), 0.0, double(width_)));
      const auto r = static_cast<std::int32_t>(std::clamp(std::ceil(newRight), 0.0, double(width_)));
      std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(0, r - l)));
      for (std::int32_t x = l; x < r; ++x) {
        // The new pixel [x, x+1) is the old interval [a, b).
        const double a = anchor + (x - anchor) / factor;
        const double b = anchor + (x + 1 - anchor) / factor;
        double sum = 0;
        const double from = std::max<double>(std::floor(a), row.left);
        const double to = std::min<double>(b, row.Right());
        for (auto sx = static_cast<std::int32_t>(from); sx < to; ++sx) {
          const double overlap = std::min<double>(b, sx + 1) - std::max<double>(a, sx);
          if (overlap > 0) sum += overlap * row.At(sx);
        }
        out[static_cast<std::size_t>(x - l)] = static_cast<std::uint8_t>(std::clamp(sum / (b - a) + 0.5, 0.0, 255.0));
      }
      row.left = l;
      row.alpha = std::move(out);
    }
    return true;
  }

 private:
  static void Run(void* context, std::int32_t x, std::int32_t y, const std::uint8_t* alpha, std::int32_t n) {
    auto* self = static_cast<CoverageRows*>(context);
    if (y < 0 || y >= self->height_ || n <= 0) return;
    // Clip the run to the kept columns in 64 bits: x + n may pass 2^31.
    const std::int64_t l = std::max<std::int64_t>(x, self->keepLeft_);
    const std::int64_t r = std::min<std::int64_t>(std::int64_t{x} + n, self->keepRight_);
    if (r <= l) return;
    self->Add(y, static_cast<std::int32_t>(l), alpha + (l - x), static_cast<std::int32_t>(r - l));
  }

  void Add(std::int32_t y, std::int32_t x, const std::uint8_t* alpha, std::int32_t n) {
    Row& row = rows_[y];
    if (row.alpha.empty()) {
      row.left = x;
      row.alpha.assign(alpha, alpha + n);
      return;
    }
    const std::int32_t left = std::min(row.left, x);
    const std::int32_t right = std::max(row.Right(), x + n);
    if (left != row.left || right != row.Right()) {
      std::vector<std::uint8_t> grown(static_cast<std::size_t>(right - left), 0);
      std::memcpy(grown.data() + (row.left - left), row.alpha.data(), row.alpha.size());
      row.left = left;
      row.alpha = std::move(grown);
    }
    std::uint8_t* dst = row.alpha.data() + (x - row.left);
    for (std::int32_t i = 0; i < n; ++i) {
      dst[i] = static_cast<std::uint8_t>(std::min(255u, unsigned{dst[i]} + alpha[i]));
    }
  }

  std::int32_t width_, height_;
  std::int32_t keepLeft_, keepRight_;
  std::map<std::int32_t, Row> rows_;
};

}  // namespace

TextDrawing::TextDrawing(GraphicsPort* port) : port_(port) {}
TextDrawing::~TextDrawing() = default;

Point NextTextLocation(Point last, const TextOp& op) {
  Point p = last;
  if (op.absolute) {
    p = op.location;
  } else {
    p.h += op.location.h;
    p.v += op.location.v;
  }
  p.h = std::clamp<std::int32_t>(p.h, -0x40000000, 0x40000000);
  p.v = std::clamp<std::int32_t>(p.v, -0x40000000, 0x40000000);
  return p;
}

TextStyle PortTextStyle(const GraphicsPort& port) {
  const TextState& ts = port.text;
  TextStyle style;
  style.fontNumber = ts.font;
  if (const auto it = ts.fontNames.find(ts.font); it != ts.fontNames.end()) style.fontName = it->second;
  style.size = ts.size >= 1 ? std::min(ts.size, std::int32_t{32767}) : 12;
  style.face = ts.face;
  return style;
}

Rect CharacterBox(double x0, double y0, double advance, const FontMetrics& metrics) {
  const double l = std::min(x0, x0 + advance), r = std::max(x0, x0 + advance);
  const auto clampD = [](double v) { return static_cast<std::int32_t>(std::clamp(std::round(v), -1e9, 1e9)); };
  return Rect{clampD(y0 - metrics.ascent), clampD(l), clampD(y0 + metrics.descent), clampD(r)};
}

TextPlacement PlaceText(const GraphicsPort& port, const TextRotation& rotation) {
  TextPlacement p;
  const Canvas& canvas = port.canvas();
  const Rect& frame = port.frame();
  const TextState& ts = port.text;
  p.sx = static_cast<double>(canvas.width) / static_cast<double>(frame.Width());
  p.sy = static_cast<double>(canvas.height) / static_cast<double>(frame.Height());
  // TxRatio scales the glyphs numer / denom on each axis. The engine draws
  // at one scale (the vertical one); the horizontal ratio is applied to the
  // coverage afterwards. Turned text keeps one scale.
  const double rh = Ratio(ts.ratioNumer.h, ts.ratioDenom.h);
  const double rv = Ratio(ts.ratioNumer.v, ts.ratioDenom.v);
  p.glyphScale = p.sy * rv;
  p.rotated = rotation.active && rotation.angle != 0;
  p.angle = p.rotated ? rotation.angle : 0.0;
  p.stretch = p.rotated ? 1.0 : (p.sx * rh) / p.glyphScale;
  p.x0 = (static_cast<double>(ts.location.h) - port.origin.h - frame.left) * p.sx;
  p.y0 = (static_cast<double>(ts.location.v) - port.origin.v - frame.top) * p.sy;
  p.pivotX = p.x0 + rotation.centerH * p.sx;
  p.pivotY = p.y0 + rotation.centerV * p.sy;
  p.spExtra = std::clamp(static_cast<double>(ts.spExtra) / 65536.0, -32767.0, 32767.0) * p.glyphScale;
  // ChExtra records the colour port's chExtra field: 4.12 fixed point.
  p.chExtra = static_cast<double>(static_cast<std::int16_t>(ts.chExtra & 0xFFFF)) / 4096.0 * p.glyphScale;
  return p;
}

bool FollowTextComment(const CommentOp& c, TextRotation* rotation) {
  const std::size_t size = c.data != nullptr ? c.size : 0;
  switch (c.kind) {
    case kCommentTextBegin: {
      *rotation = TextRotation{};
      rotation->active = true;
      // tJus, tFlip (bytes), tAngle (integer degrees), tLine, tCmnt, then
      // the angle again as Fixed in the longer form, which wins.
      double angle = 0;
      if (size >= 4) angle = Be16(c.data + 2);
      if (size >= 10) {
        const double fixedAngle = Fixed(c.data + 6);
        if (std::isfinite(fixedAngle)) angle = fixedAngle;
      }
      angle = std::fmod(angle, 360.0);
      if (angle < 0) angle += 360.0;
      rotation->angle = angle;
      return true;
    }
    case kCommentTextCenter:
      // y then x, each Fixed: the centre of rotation from the text's location.
      if (rotation->active && size >= 8) {
        rotation->centerV = Fixed(c.data);
        rotation->centerH = Fixed(c.data + 4);
      }
      return true;
    case kCommentTextEnd: *rotation = TextRotation{}; return true;
    default: return false;
  }
}

bool TextDrawing::Comment(const CommentOp& c) {
  const bool begins = c.kind == kCommentTextBegin;
  if (!FollowTextComment(c, &block_)) return false;
  if (begins) {
    block_.drewText = false;
    block_.clip = port_->clip;
  } else if (!block_.active) {
    block_ = RotatedBlock{};
  }
  return true;
}

TextDrawOutcome TextDrawing::Draw(const TextOp& op, std::uint64_t workLimit) {
  // The player has set the text location (and the pen to it).
  TextDrawOutcome out;
  const Point location_ = port_->text.location;

  if (!engineTried_) {
    engineTried_ = true;
    engine_ = TextEngine::Create();
  }
  if (engine_ == nullptr) return out;

  Canvas& canvas = port_->canvas();
  const TextState& ts = port_->text;

  const TextStyle style = PortTextStyle(*port_);
  const TextPlacement place = PlaceText(*port_, block_);
  const double sx = place.sx;
  const double glyphScale = place.glyphScale;
  const bool rotated = place.rotated;
  const double angle = place.angle;
  const double stretch = place.stretch;
  const bool stretched = std::abs(stretch - 1.0) > 1e-9;

  // The left end of the baseline, device pixels.
  double x0 = place.x0;
  double y0 = place.y0;
  const double cosA = std::cos(angle * kPi / 180.0);
  const double sinA = std::sin(angle * kPi / 180.0);
  if (rotated) {
    // Turned clockwise about the centre TextCenter gave, from the location.
    const double cx = place.pivotX;
    const double cy = place.pivotY;
    const double dx = x0 - cx, dy = y0 - cy;
    x0 = cx + dx * cosA - dy * sinA;
    y0 = cy + dx * sinA + dy * cosA;
  }

  // The string, split where SpExtra or ChExtra add room: each piece is
  // drawn where the extras before it put it.
  CoverageRows coverage(canvas.width, canvas.height);
  CoverageSink sink = coverage.Sink();
  // Only what can show is rasterised: the canvas within the clip's box,
  // taken back through the horizontal stretch applied afterwards.
  const Region& clip = rotated ? block_.clip : port_->clip;
  const Rect shown = Intersect(clip.Bounds(), Rect{0, 0, canvas.height, canvas.width});
  // Text the clip hides entirely (writers hide screen text so) is drawn as
  // QuickDraw draws it, to nothing: measured for the pen, not rasterised.
  const bool hidden = shown.Empty();
  if (!hidden) {
    const auto unstretched = [&](double v) { return x0 + (v - x0) / stretch; };
    const double l = stretched ? unstretched(shown.left) : shown.left;
    const double r = stretched ? unstretched(shown.right) : shown.right;
    const auto edge = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -2.0e9, 2.0e9)); };
    // Narrowed text is gathered wider than the canvas before it is
    // narrowed; eight canvases either way is as far as it is followed.
    const double far = 8.0 * canvas.width + 64;
    sink.clipLeft = edge(std::max(std::floor(std::min(l, r)) - 1, -far));
    sink.clipRight = edge(std::min(std::ceil(std::max(l, r)) + 1, canvas.width + far));
    sink.clipTop = shown.top;
    sink.clipBottom = shown.bottom;
    coverage.KeepColumns(sink.clipLeft, sink.clipRight);
  }
  std::uint64_t rasterised = 0;
  sink.work = &rasterised;
  sink.workLimit = workLimit;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(op.bytes.data());
  const std::size_t n = op.bytes.size();
  const double spExtra = place.spExtra;
  const double chExtra = place.chExtra;
  double advance = 0;  // along the baseline, in the engine's (unstretched) pixels
  const auto drawPiece = [&](std::size_t from, std::size_t count) {
    advance += hidden ? engine_->Measure(style, bytes + from, count, glyphScale)
                      : engine_->Draw(style, bytes + from, count, x0 + advance * cosA, y0 + advance * sinA,
                                      glyphScale, angle, sink);
  };
  if (spExtra == 0 && chExtra == 0) {
    drawPiece(0, n);
  } else {
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const bool space = bytes[i] == ' ';
      if (chExtra == 0 && !space) continue;
      drawPiece(start, i + 1 - start);
      start = i + 1;
      advance += CharExtra(bytes[i], place);
    }
    if (start < n) drawPiece(start, n - start);
  }
  if (stretched) coverage.StretchH(x0, stretch);

  // The pen ends past the string: its advance in picture points.
  const double advancePoints = advance * stretch / sx;
  if (std::isfinite(advancePoints)) {
    port_->pen.location.h =
        static_cast<std::int32_t>(std::clamp(location_.h + std::round(advancePoints), -0x40000000 * 1.0, 0x40000000 * 1.0));
  }
  if (rotated) block_.drewText = true;
  out.drawn = true;

  // What is painted: the ink; in the modes that paint the characters' box,
  // the box from ascent to descent over the advance too (level text only).
  const ModeTraits traits = ModeOf(ts.mode);
  if (!port_->DrawsIn(traits)) {
    out.pixels = rasterised;
    return out;
  }
  const bool box = traits.paintsBox && !rotated;
  Rect area = coverage.Bounds();
  Rect boxRect{};
  if (box) {
    boxRect = CharacterBox(x0, y0, advance * stretch, engine_->Metrics(style, glyphScale));
    if (!boxRect.Empty()) {
      area = area.Empty() ? boxRect
                          : Rect{std::min(area.top, boxRect.top), std::min(area.left, boxRect.left),
                                 std::max(area.bottom, boxRect.bottom), std::max(area.right, boxRect.right)};
    }
  }
  out.pixels = rasterised;
  area = Intersect(area, shown);
  if (area.Empty()) return out;
  // The coverage gathered, as the port's coverage paint takes it.
  class Rows final : public CoverageSource {
   public:
    explicit Rows(std::map<std::int32_t, CoverageRows::Row>& rows) : rows_(rows) {}
    void Row(std::int32_t y, std::int32_t x, std::int32_t n, std::uint8_t* out) override {
      const auto it = rows_.find(y);
      for (std::int32_t i = 0; i < n; ++i) out[i] = it != rows_.end() ? it->second.At(x + i) : 0;
    }

   private:
    std::map<std::int32_t, CoverageRows::Row>& rows_;
  } source(coverage.rows());
  const std::uint64_t visited =
      port_->PaintCoverage(Region(area), source, box ? boxRect : Rect{}, ts.mode, rotated ? &block_.clip : nullptr);
  out.pixels = rasterised + visited;
  return out;
}

}  // namespace pictrender
