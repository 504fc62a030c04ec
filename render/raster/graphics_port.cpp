#include "render/raster/graphics_port.h"

#include <algorithm>
#include <cstring>

#include "render/raster/old_style_colors.h"
#include "render/raster/transfer_mode_pixels.h"

namespace pictrender {
namespace {

// Floor of a / b for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

// Partial coverage (an image's alpha, a glyph's edge): the mode's result
// over the destination by that share, rounded.
std::uint8_t CoverComponent(std::uint8_t d, std::uint8_t f, std::uint32_t a) {
  return static_cast<std::uint8_t>((std::uint32_t{f} * a + std::uint32_t{d} * (255u - a) + 127u) / 255u);
}
Rgba8 Cover(Rgba8 d, Rgba8 f, std::uint8_t a) {
  return Rgba8{CoverComponent(d.r, f.r, a), CoverComponent(d.g, f.g, a), CoverComponent(d.b, f.b, a),
               static_cast<std::uint8_t>(std::max<std::uint32_t>(d.a, CoverComponent(d.a, 255, a)))};
}

Pattern8 Solid(std::uint8_t v) {
  Pattern8 p;
  p.fill(v);
  return p;
}

}  // namespace

GraphicsPort::GraphicsPort(Canvas* canvas, const Rect& frame)
    : clip(Rect{0, 0, canvas->height, canvas->width}), canvas_(canvas), frame_(frame) {
  pen.pattern.bits = Solid(0xFF);
  fillPattern.bits = Solid(0xFF);
  backPattern.bits = Solid(0x00);
}

std::int32_t GraphicsPort::DeviceH(std::int32_t h) const {
  const std::int64_t rel = std::int64_t{h} - origin.h - frame_.left;
  return Clamp32(FloorDiv(rel * canvas_->width, frame_.Width()));
}

std::int32_t GraphicsPort::DeviceV(std::int32_t v) const {
  const std::int64_t rel = std::int64_t{v} - origin.v - frame_.top;
  return Clamp32(FloorDiv(rel * canvas_->height, frame_.Height()));
}

Rect GraphicsPort::DeviceRect(const Rect& r) const {
  return Rect{DeviceV(r.top), DeviceH(r.left), DeviceV(r.bottom), DeviceH(r.right)};
}

Rect GraphicsPort::LocalFrame() const {
  return Rect{frame_.top + origin.v, frame_.left + origin.h, frame_.bottom + origin.v, frame_.right + origin.h};
}

Region GraphicsPort::DeviceRegion(const Region& r) const {
  if (r.Empty()) return Region();
  if (r.IsRect()) return Region(DeviceRect(r.Bounds()));
  return r.Mapped(LocalFrame(), Rect{0, 0, canvas_->height, canvas_->width});
}

bool GraphicsPort::Apply(const StateChange& c) {
  switch (c.field) {
    case StateField::kClipRgn:
      clipLocal_ = c.region;
      clipSet_ = true;
      clip = DeviceRegion(clipLocal_);
      return true;
    case StateField::kOrigin:
      // Kept within ±2^20: far past any coordinate a picture can reach, and
      // every mapping's products stay inside 64 bits.
      origin.h = std::clamp(origin.h + c.point.h, -(1 << 20), 1 << 20);
      origin.v = std::clamp(origin.v + c.point.v, -(1 << 20), 1 << 20);
      // SetOrigin offsets neither the clip region nor the pen: both keep
      // their coordinates, so on the canvas both move with what is drawn
      // after it. (Before any ClipRgn the clip is the whole canvas.)
      if (clipSet_) clip = DeviceRegion(clipLocal_);
      return true;
    case StateField::kFgColor:
    case StateField::kBkColor: {
      Rgb48 rgb;
      if (!OldStyleColor(c.a, &rgb)) return false;
      (c.field == StateField::kFgColor ? foreColor : backColor) = rgb;
      return true;
    }
    case StateField::kRGBFgCol: foreColor = c.rgb; return true;
    case StateField::kRGBBkCol: backColor = c.rgb; return true;
    case StateField::kOpColor: opColor = c.rgb; return true;
    case StateField::kHiliteColor:
      hiliteColor = c.rgb;
      hiliteIsDefault = false;
      return true;
    case StateField::kDefHilite:
      hiliteColor = Rgb48{0, 0, 0};
      hiliteIsDefault = true;
      return true;
    case StateField::kHiliteMode: return true;  // drawings take the highlight from mode 50 alone
    case StateField::kPnSize: pen.size = c.point; return true;
    case StateField::kPnMode: pen.mode = static_cast<std::uint16_t>(c.a); return true;
    case StateField::kPnPat:
    case StateField::kPnPixPat: pen.pattern = c.pattern; return true;
    case StateField::kFillPat:
    case StateField::kFillPixPat: fillPattern = c.pattern; return true;
    case StateField::kBkPat:
    case StateField::kBkPixPat: backPattern = c.pattern; return true;
    case StateField::kPnLocHFrac: pen.locHFrac = c.a; return true;
    case StateField::kOvSize: ovalSize = c.point; return true;
    case StateField::kTxFont: text.font = static_cast<std::int16_t>(c.a); return true;
    case StateField::kFontName:
      text.font = static_cast<std::int16_t>(c.a);
      text.fontName = c.text;
      // A picture names only the fonts it uses; a hostile one is still
      // bounded by its own size, one entry per number.
      text.fontNames[static_cast<std::int16_t>(c.a)] = c.text;
      return true;
    case StateField::kTxFace: text.face = static_cast<std::uint8_t>(c.a); return true;
    case StateField::kTxMode: text.mode = static_cast<std::uint16_t>(c.a); return true;
    case StateField::kTxSize: text.size = c.a; return true;
    case StateField::kSpExtra: text.spExtra = c.a; return true;
    case StateField::kChExtra: text.chExtra = c.a; return true;
    case StateField::kTxRatio:
      text.ratioNumer = c.point;
      text.ratioDenom = c.point2;
      return true;
    case StateField::kLineJustify: text.lineJustify = c.text; return true;
    case StateField::kGlyphState: text.glyphState = c.text; return true;
  }
  return true;
}

ModeColors GraphicsPort::Colors() const {
  ModeColors m;
  m.fore = To8(foreColor);
  m.back = To8(backColor);
  m.op = opColor;
  m.hilite = To8(hiliteColor);
  return m;
}

namespace {

std::uint32_t Bits(Rgba8 p) {
  std::uint32_t v;
  std::memcpy(&v, &p, sizeof v);
  return v;
}

bool IsBlack(Rgba8 c) { return c.r == 0 && c.g == 0 && c.b == 0; }
bool IsWhite(Rgba8 c) { return c.r == 255 && c.g == 255 && c.b == 255; }

}  // namespace

const Region& GraphicsPort::Within(const Region& region, const Region& clipRegion, Region* cut) const {
  const Rect canvasBox{0, 0, canvas_->height, canvas_->width};
  auto holds = [](const Rect& outer, const Rect& inner) { return Intersect(outer, inner) == inner; };
  // Most drawings lie inside a rectangular clip and the canvas: they are
  // painted as they are, not copied.
  const Region* target = &region;
  if (!(clipRegion.IsRect() && holds(clipRegion.Bounds(), region.Bounds()))) {
    *cut = region.Intersection(clipRegion);
    target = cut;
  }
  if (!target->Empty() && !holds(canvasBox, target->Bounds())) {
    *cut = target->Intersection(Region(canvasBox));
    target = cut;
  }
  return *target;
}

std::uint64_t GraphicsPort::Paint(const Region& deviceRegion, PixelSource& source, std::uint16_t mode) {
  Region cut;
  const Region& target = Within(deviceRegion, clip, &cut);
  if (target.Empty()) return 0;
  const ModeTraits traits = ModeOf(mode);
  if (!DrawsIn(traits)) return 0;
  const ModeColors colors = Colors();
  Rgba8 solid;
  const bool isSolid = source.Solid(&solid);
  solid.a = 255;
  std::uint64_t visited = 0;
  const std::int32_t width = canvas_->width, height = canvas_->height;
  // The mode is chosen once; each loop below is made for it.
  WithModeKernel(traits.kernel, [&](auto kernel) {
    constexpr ModeKernel k = decltype(kernel)::value;
    using Px = ModePixel<k>;
    // The copy modes' result depends on the source pixel alone.
    constexpr bool copies = k == ModeKernel::kCopy || k == ModeKernel::kNotCopy;
    if (isSolid) {
      const Rgba8 result = Px::Apply(solid, solid, colors);
      target.ForEachSpan([&](std::int32_t v, std::int32_t l, std::int32_t r) {
        if (v < 0 || v >= height) return;
        l = std::max(l, 0);
        r = std::min(r, width);
        if (r <= l) return;
        Rgba8* dst = &canvas_->At(l, v);
        if constexpr (copies) {
          FillPixels(dst, static_cast<std::size_t>(r - l), result);  // a span fill
        } else {
          for (std::int32_t i = 0; i < r - l; ++i) dst[i] = Px::Apply(solid, dst[i], colors);
        }
        visited += static_cast<std::uint64_t>(r - l);
      });
      return;
    }
    // srcCopy in black on white is the identity: opaque runs are copied.
    const bool identity = k == ModeKernel::kCopy && IsBlack(colors.fore) && IsWhite(colors.back);
    target.ForEachSpan([&](std::int32_t v, std::int32_t l, std::int32_t r) {
      if (v < 0 || v >= height) return;
      l = std::max(l, 0);
      r = std::min(r, width);
      if (r <= l) return;
      const std::int32_t n = r - l;
      if (row_.size() < static_cast<std::size_t>(n)) row_.resize(static_cast<std::size_t>(n));
      Rgba8* src = row_.data();
      source.Row(v, l, n, src);
      Rgba8* dst = &canvas_->At(l, v);
      if (identity) {
        std::int32_t i = 0;
        while (i < n) {
          std::int32_t j = i;
          while (j < n && src[j].a == 255) ++j;
          if (j > i) {
            std::memcpy(dst + i, src + i, static_cast<std::size_t>(j - i) * sizeof(Rgba8));
            i = j;
            continue;
          }
          const Rgba8 s = src[i];
          if (s.a != 0) dst[i] = Cover(dst[i], Rgba8{s.r, s.g, s.b, 255}, s.a);
          ++i;
        }
      } else if constexpr (copies) {
        // An opaque pixel equal to the last (or the one before, a one-bit
        // pattern's two colours) takes its result again.
        std::uint32_t last[2] = {};
        Rgba8 result[2] = {};
        int known = 0;
        for (std::int32_t i = 0; i < n; ++i) {
          const Rgba8 s = src[i];
          if (s.a != 255) {
            if (s.a != 0) dst[i] = Cover(dst[i], Px::Apply(s, dst[i], colors), s.a);
            continue;
          }
          const std::uint32_t b = Bits(s);
          if (known > 0 && b == last[0]) {
            dst[i] = result[0];
          } else if (known > 1 && b == last[1]) {
            dst[i] = result[1];
          } else {
            last[1] = last[0];
            result[1] = result[0];
            last[0] = b;
            result[0] = Px::Apply(s, dst[i], colors);
            known = std::min(known + 1, 2);
            dst[i] = result[0];
          }
        }
      } else {
        for (std::int32_t i = 0; i < n; ++i) {
          const Rgba8 s = src[i];
          if (s.a == 0) continue;
          const Rgba8 full = Px::Apply(s, dst[i], colors);
          dst[i] = s.a == 255 ? full : Cover(dst[i], full, s.a);
        }
      }
      visited += static_cast<std::uint64_t>(n);
    });
  });
  return visited;
}

namespace {
std::uint8_t Lerp(std::uint8_t from, std::uint8_t to, unsigned c) {
  return static_cast<std::uint8_t>((unsigned{from} * (255u - c) + unsigned{to} * c + 127u) / 255u);
}
}  // namespace

std::uint64_t GraphicsPort::PaintCoverage(const Region& deviceRegion, CoverageSource& coverage, const Rect& box,
                                          std::uint16_t mode, const Region* clipOverride) {
  if (leaveOutText) return 0;
  Region cut;
  const Region& target = Within(deviceRegion, clipOverride != nullptr ? *clipOverride : clip, &cut);
  if (target.Empty()) return 0;
  const ModeTraits traits = ModeOf(mode);
  const ModeColors colors = Colors();
  // The source: ink black and no ink white for the Boolean modes (which
  // colour them with the foreground and background); the foreground and
  // background colours themselves for the arithmetic modes.
  const Rgba8 ink = traits.arithmetic ? colors.fore : Rgba8{0, 0, 0, 255};
  const Rgba8 noInk = traits.arithmetic ? colors.back : Rgba8{255, 255, 255, 255};
  std::uint64_t visited = 0;
  WithModeKernel(traits.kernel, [&](auto kernel) {
    using Px = ModePixel<decltype(kernel)::value>;
    target.ForEachSpan([&](std::int32_t v, std::int32_t l, std::int32_t r) {
      l = std::max(l, 0);
      r = std::min(r, canvas_->width);
      if (v < 0 || v >= canvas_->height || r <= l) return;
      if (coverageRow_.size() < static_cast<std::size_t>(r - l)) coverageRow_.resize(static_cast<std::size_t>(r - l));
      const std::uint8_t* row = coverageRow_.data();
      coverage.Row(v, l, r - l, coverageRow_.data());
      const bool rowInBox = v >= box.top && v < box.bottom;
      Rgba8* dst = &canvas_->At(l, v);
      for (std::int32_t x = l; x < r; ++x) {
        const unsigned c = row[x - l];
        const bool inBox = rowInBox && x >= box.left && x < box.right;
        if (c == 0 && !inBox) continue;
        Rgba8& d = dst[x - l];
        ++visited;
        // Full coverage is the mode's result with ink, none inside the box
        // its result with no ink.
        if (c == 255) {
          d = Px::Apply(ink, d, colors);
          continue;
        }
        if (c == 0) {
          d = Px::Apply(noInk, d, colors);
          continue;
        }
        // Partial coverage: the mode's result for ink and for no ink, mixed
        // by the coverage. Outside the box, no ink leaves the destination.
        const Rgba8 withInk = Px::Apply(ink, d, colors);
        const Rgba8 without = inBox ? Px::Apply(noInk, d, colors) : d;
        d = Rgba8{Lerp(without.r, withInk.r, c), Lerp(without.g, withInk.g, c), Lerp(without.b, withInk.b, c), 255};
      }
    });
  });
  return visited;
}

}  // namespace pictrender
