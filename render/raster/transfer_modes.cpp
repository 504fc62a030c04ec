#include "render/raster/transfer_modes.h"

#include <algorithm>

namespace pictrender {
namespace {

using U = std::uint32_t;

std::uint8_t Byte(U v) { return static_cast<std::uint8_t>(v); }

// Colourizing: a source component's nearness to black takes that share of
// `toBlack`, its nearness to white that share of `toWhite`. With the
// default black foreground and white background srcCopy is the identity.
std::uint8_t Mix(std::uint8_t s, std::uint8_t toBlack, std::uint8_t toWhite) {
  return Byte((U{toBlack} * (255u - s) + U{toWhite} * s + 127u) / 255u);
}

Rgba8 Invert(Rgba8 s) { return Rgba8{Byte(255u - s.r), Byte(255u - s.g), Byte(255u - s.b), s.a}; }

// The Boolean modes on colour pixels.
Rgba8 Copy(Rgba8 s, Rgba8, const ModeColors& c) {
  return Rgba8{Mix(s.r, c.fore.r, c.back.r), Mix(s.g, c.fore.g, c.back.g), Mix(s.b, c.fore.b, c.back.b), 255};
}
// Black source pixels take the foreground; white ones leave the destination.
Rgba8 Or(Rgba8 s, Rgba8 d, const ModeColors& c) {
  return Rgba8{Mix(s.r, c.fore.r, d.r), Mix(s.g, c.fore.g, d.g), Mix(s.b, c.fore.b, d.b), 255};
}
// Black source pixels complement the destination; white ones leave it.
Rgba8 Xor(Rgba8 s, Rgba8 d, const ModeColors&) {
  return Rgba8{Byte(d.r ^ (255u - s.r)), Byte(d.g ^ (255u - s.g)), Byte(d.b ^ (255u - s.b)), 255};
}
// Black source pixels take the background; white ones leave the destination.
Rgba8 Bic(Rgba8 s, Rgba8 d, const ModeColors& c) {
  return Rgba8{Mix(s.r, c.back.r, d.r), Mix(s.g, c.back.g, d.g), Mix(s.b, c.back.b, d.b), 255};
}
Rgba8 NotCopy(Rgba8 s, Rgba8 d, const ModeColors& c) { return Copy(Invert(s), d, c); }
Rgba8 NotOr(Rgba8 s, Rgba8 d, const ModeColors& c) { return Or(Invert(s), d, c); }
Rgba8 NotXor(Rgba8 s, Rgba8 d, const ModeColors& c) { return Xor(Invert(s), d, c); }
Rgba8 NotBic(Rgba8 s, Rgba8 d, const ModeColors& c) { return Bic(Invert(s), d, c); }

// The arithmetic modes take the source's own colours; the foreground and
// background play no part (but transparent's and hilite's background).
std::uint8_t BlendComponent(std::uint8_t s, std::uint8_t d, std::uint16_t w) {
  return Byte((U{s} * w + U{d} * (65536u - w) + 32768u) >> 16);
}
Rgba8 Blend(Rgba8 s, Rgba8 d, const ModeColors& c) {
  return Rgba8{BlendComponent(s.r, d.r, c.op.red), BlendComponent(s.g, d.g, c.op.green),
               BlendComponent(s.b, d.b, c.op.blue), 255};
}
Rgba8 AddPin(Rgba8 s, Rgba8 d, const ModeColors& c) {
  const Rgba8 pin = To8(c.op);
  return Rgba8{Byte(std::min(U{s.r} + d.r, U{pin.r})), Byte(std::min(U{s.g} + d.g, U{pin.g})),
               Byte(std::min(U{s.b} + d.b, U{pin.b})), 255};
}
Rgba8 AddOver(Rgba8 s, Rgba8 d, const ModeColors&) {
  return Rgba8{Byte((U{s.r} + d.r) & 255u), Byte((U{s.g} + d.g) & 255u), Byte((U{s.b} + d.b) & 255u), 255};
}
std::uint8_t SubPinComponent(std::uint8_t s, std::uint8_t d, std::uint8_t pin) {
  const std::int32_t v = std::int32_t{d} - std::int32_t{s};
  return Byte(static_cast<U>(std::max(v, std::int32_t{pin})));
}
Rgba8 SubPin(Rgba8 s, Rgba8 d, const ModeColors& c) {
  const Rgba8 pin = To8(c.op);
  return Rgba8{SubPinComponent(s.r, d.r, pin.r), SubPinComponent(s.g, d.g, pin.g),
               SubPinComponent(s.b, d.b, pin.b), 255};
}
Rgba8 SubOver(Rgba8 s, Rgba8 d, const ModeColors&) {
  return Rgba8{Byte((U{d.r} - s.r) & 255u), Byte((U{d.g} - s.g) & 255u), Byte((U{d.b} - s.b) & 255u), 255};
}
Rgba8 AddMax(Rgba8 s, Rgba8 d, const ModeColors&) {
  return Rgba8{std::max(s.r, d.r), std::max(s.g, d.g), std::max(s.b, d.b), 255};
}
Rgba8 AdMin(Rgba8 s, Rgba8 d, const ModeColors&) {
  return Rgba8{std::min(s.r, d.r), std::min(s.g, d.g), std::min(s.b, d.b), 255};
}
bool SameColor(Rgba8 a, Rgba8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
// Source pixels of the background colour leave the destination.
Rgba8 Transparent(Rgba8 s, Rgba8 d, const ModeColors& c) {
  if (SameColor(s, c.back)) return Rgba8{d.r, d.g, d.b, 255};
  return Rgba8{s.r, s.g, s.b, 255};
}
// Where the source is not white, the destination's background-coloured
// pixels take the highlight colour and its highlight-coloured ones the
// background; every other colour stays.
Rgba8 Hilite(Rgba8 s, Rgba8 d, const ModeColors& c) {
  if (s.r == 255 && s.g == 255 && s.b == 255) return Rgba8{d.r, d.g, d.b, 255};
  if (SameColor(d, c.back)) return Rgba8{c.hilite.r, c.hilite.g, c.hilite.b, 255};
  if (SameColor(d, c.hilite)) return Rgba8{c.back.r, c.back.g, c.back.b, 255};
  return Rgba8{d.r, d.g, d.b, 255};
}

// grayishTextOr: srcOr with the ink dimmed halfway from the foreground
// to the background, the colour a colour screen shows dimmed text in.
Rgba8 GrayishOr(Rgba8 s, Rgba8 d, const ModeColors& c) {
  ModeColors dim = c;
  dim.fore = Rgba8{Byte((U{c.fore.r} + c.back.r + 1u) / 2u), Byte((U{c.fore.g} + c.back.g + 1u) / 2u),
                   Byte((U{c.fore.b} + c.back.b + 1u) / 2u), 255};
  return Or(s, d, dim);
}

}  // namespace

ModeTraits ModeOf(std::uint16_t mode) {
  static constexpr TransferFn kBoolean[8] = {Copy, Or, Xor, Bic, NotCopy, NotOr, NotXor, NotBic};
  static constexpr TransferFn kArithmetic[8] = {Blend, AddPin, AddOver, SubPin, Transparent, AddMax, SubOver, AdMin};
  const auto m = static_cast<std::uint16_t>(mode & ~kDitherCopy);  // ditherCopy alone is srcCopy
  ModeTraits t;
  t.known = true;
  if (m < 16) {
    const unsigned b = m & 7u;
    t.fn = kBoolean[b];
    t.colorizes = true;
    t.paintsBox = b == kSrcCopy || b >= kNotSrcCopy;
    t.xorLike = b == kSrcXor;
    t.copies = (b & 3u) == 0;
    return t;
  }
  if (m >= kBlend && m <= kAdMin) {
    t.fn = kArithmetic[m - kBlend];
    t.arithmetic = true;
    return t;
  }
  if (m == kGrayishTextOr) {
    t.fn = GrayishOr;
    return t;
  }
  if (m == kHilite) {
    t.fn = Hilite;
    return t;
  }
  t = ModeOf(kSrcCopy);
  if (m == kPrinterPattern) {
    t.onScreen = false;
    return t;
  }
  t.known = false;
  return t;
}

TransferFn TransferFor(std::uint16_t mode, bool* known) {
  const ModeTraits t = ModeOf(mode);
  if (known != nullptr) *known = t.known;
  return t.fn;
}

}  // namespace pictrender
