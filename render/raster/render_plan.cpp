#include "render/raster/render_plan.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace pictrender {
namespace {

// The finest image ratio the default resolution follows: 16 device pixels
// a point (1152 dpi), past every real picture's scans, so that a bitmap or
// QuickTime matrix that squeezes thousands of pixels into a point cannot
// make a small frame a huge canvas.
constexpr double kMaxDefaultScale = 16;

// An image drawn at `h` × `v` source pixels per picture point on each axis.
struct Ratio {
  double h = 1;
  double v = 1;
};

// The canvas keeps the frame's proportions: an image's own two ratios are
// taken only when they agree within 1% (a frame rounded to whole points, as
// a 300-dpi scan's is), so that its pixels land one to one; otherwise the
// finer of the two on both axes.
// True when the image's ratio is taken and drawn one to one (its own two
// ratios, not equalised or capped).
bool Consider(double h, double v, Ratio* best) {
  if (!(h > 0) || !(v > 0) || !std::isfinite(h) || !std::isfinite(v)) return false;
  const double finer = std::max(h, v);
  const bool own = std::abs(h - v) <= 0.01 * finer && finer <= kMaxDefaultScale;
  Ratio r = std::abs(h - v) <= 0.01 * finer ? Ratio{h, v} : Ratio{finer, finer};
  if (finer > kMaxDefaultScale) r = Ratio{r.h * kMaxDefaultScale / finer, r.v * kMaxDefaultScale / finer};
  if (!(std::max(r.h, r.v) > std::max(best->h, best->v))) return false;
  *best = r;
  return own;
}

// The whole coordinate units, fewer than one device pixel's worth, by which
// the shown rectangle's start moves so that `anchor` (a one-to-one bitmap's
// edge) falls on a device pixel's edge: (anchor − start − s) × canvas is a
// multiple of `units` (the coordinate frame's size on that axis). 0 when
// none is that near.
std::int32_t AlignShift(std::int64_t anchor, std::int64_t start, std::int64_t units, std::int64_t canvas) {
  if (units <= 0 || canvas <= 0) return 0;
  const std::int64_t reach = (units + canvas - 1) / canvas;  // one device pixel, in units, rounded up
  if (reach > 64) return 0;
  for (std::int64_t d = 0; d < reach; ++d) {
    for (const std::int64_t s : {d, -d}) {
      if (std::abs(s) * canvas >= units && s != 0) continue;
      const std::int64_t off = (anchor - start - s) * canvas;
      if (off % units == 0) return static_cast<std::int32_t>(s);
    }
  }
  return 0;
}

}  // namespace

Rect CoordinateFrame(const Picture& picture) {
  const Rect& f = picture.frame;
  const Rect& s = picture.sourceFrame;
  if (s.Empty() || f.Empty() || s == f) return f;
  if (picture.extendedHeader) return s;
  const double h = static_cast<double>(s.Width()) / static_cast<double>(f.Width());
  const double v = static_cast<double>(s.Height()) / static_cast<double>(f.Height());
  return std::abs(h - v) <= 0.01 * std::max(h, v) ? s : f;
}

CanvasPlan PlanCanvas(const Picture& picture, const ScaleChoice& choice) {
  const double fw = static_cast<double>(picture.frame.Width());
  const double fh = static_cast<double>(picture.frame.Height());
  // Coordinate units per frame point on each axis.
  const Rect coords = CoordinateFrame(picture);
  const double ch = fw > 0 ? static_cast<double>(coords.Width()) / fw : 1;
  const double cv = fh > 0 ? static_cast<double>(coords.Height()) / fh : 1;
  CanvasPlan plan;
  plan.shown = coords;
  Ratio ratio;
  const BitmapOp* anchor = nullptr;  // a bitmap drawn one to one at the default resolution
  bool ownChosen = false;            // the default resolution is a bitmap's own ratios
  // Each bitmap's srcRect against its dstRect: its pixels per point.
  const auto BitmapRatio = [&](const BitmapOp& b) {
    return Ratio{ch * static_cast<double>(b.srcRect.Width()) / static_cast<double>(b.dstRect.Width()),
                 cv * static_cast<double>(b.srcRect.Height()) / static_cast<double>(b.dstRect.Height())};
  };
  if (choice.scale > 0) {
    ratio = Ratio{choice.scale, choice.scale};
  } else if (choice.dpi > 0) {
    ratio = Ratio{choice.dpi / 72.0, choice.dpi / 72.0};
  } else {
    // Each bitmap's srcRect against its dstRect says how many of its pixels
    // fall on a picture point; the picture is drawn at the finest of them
    // (at least 72 dpi), so that the finest bitmap's pixels land one to one.
    for (const Operation& op : picture.ops) {
      if (const auto* b = std::get_if<BitmapOp>(&op.body)) {
        if (b->srcRect.Empty() || b->dstRect.Empty()) continue;
        const Ratio before = ratio;
        const bool own = Consider(BitmapRatio(*b).h, BitmapRatio(*b).v, &ratio);
        if (ratio.h != before.h || ratio.v != before.v) ownChosen = own;
      } else if (const auto* q = std::get_if<QuickTimeOp>(&op.body)) {
        // The matrix's scale takes image pixels to picture points.
        const std::int32_t a = q->record.matrix[0], d = q->record.matrix[4];
        const Ratio before = ratio;
        if (a > 0 && d > 0) Consider(ch * 65536.0 / a, cv * 65536.0 / d, &ratio);
        if (ratio.h != before.h || ratio.v != before.v) ownChosen = false;
      }
    }
    // The first bitmap drawn one to one at that resolution (bands that
    // continue an image, of rows rounded apart, within 1%) is the one
    // whose pixels the canvas's are.
    for (const Operation& op : picture.ops) {
      const auto* b = std::get_if<BitmapOp>(&op.body);
      if (!ownChosen || b == nullptr || b->srcRect.Empty() || b->dstRect.Empty()) continue;
      const Ratio r = BitmapRatio(*b);
      if (std::abs(r.h - ratio.h) <= 0.01 * ratio.h && std::abs(r.v - ratio.v) <= 0.01 * ratio.v) {
        anchor = b;
        break;
      }
    }
  }
  plan.width = static_cast<std::int64_t>(std::llround(std::min(fw * ratio.h, 1e15)));
  plan.height = static_cast<std::int64_t>(std::llround(std::min(fh * ratio.v, 1e15)));
  if (plan.width < 1 && fw > 0) plan.width = 1;
  if (plan.height < 1 && fh > 0) plan.height = 1;
  if (anchor != nullptr) {
    const std::int32_t sh = AlignShift(anchor->dstRect.left, coords.left, coords.Width(), plan.width);
    const std::int32_t sv = AlignShift(anchor->dstRect.top, coords.top, coords.Height(), plan.height);
    plan.shown = Rect{coords.top + sv, coords.left + sh, coords.bottom + sv, coords.right + sh};
  }
  plan.scaleH = fw > 0 ? static_cast<double>(plan.width) / fw : 1;
  plan.scaleV = fh > 0 ? static_cast<double>(plan.height) / fh : 1;
  return plan;
}

}  // namespace pictrender
