// Each transfer mode's arithmetic on one pixel, inline, for the loops that
// apply one mode to many pixels: the port picks the mode once per drawing
// (WithModeKernel) and runs a loop made for it, with no call per pixel.
// ModeOf's functions are these same ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "render/raster/pixel.h"
#include "render/raster/transfer_modes.h"

namespace pictrender {
namespace mode_pixels {

using U = std::uint32_t;

inline std::uint8_t Byte(U v) { return static_cast<std::uint8_t>(v); }

// Colourizing: a source component's nearness to black takes that share of
// `toBlack`, its nearness to white that share of `toWhite`. With the
// default black foreground and white background srcCopy is the identity.
inline std::uint8_t Mix(std::uint8_t s, std::uint8_t toBlack, std::uint8_t toWhite) {
  return Byte((U{toBlack} * (255u - s) + U{toWhite} * s + 127u) / 255u);
}

inline Rgba8 Invert(Rgba8 s) { return Rgba8{Byte(255u - s.r), Byte(255u - s.g), Byte(255u - s.b), s.a}; }

// The Boolean modes on colour pixels.
inline Rgba8 Copy(Rgba8 s, Rgba8, const ModeColors& c) {
  return Rgba8{Mix(s.r, c.fore.r, c.back.r), Mix(s.g, c.fore.g, c.back.g), Mix(s.b, c.fore.b, c.back.b), 255};
}
// Black source pixels take the foreground; white ones leave the destination.
inline Rgba8 Or(Rgba8 s, Rgba8 d, const ModeColors& c) {
  return Rgba8{Mix(s.r, c.fore.r, d.r), Mix(s.g, c.fore.g, d.g), Mix(s.b, c.fore.b, d.b), 255};
}
// Black source pixels complement the destination; white ones leave it.
inline Rgba8 Xor(Rgba8 s, Rgba8 d, const ModeColors&) {
  return Rgba8{Byte(d.r ^ (255u - s.r)), Byte(d.g ^ (255u - s.g)), Byte(d.b ^ (255u - s.b)), 255};
}
// Black source pixels take the background; white ones leave the destination.
inline Rgba8 Bic(Rgba8 s, Rgba8 d, const ModeColors& c) {
  return Rgba8{Mix(s.r, c.back.r, d.r), Mix(s.g, c.back.g, d.g), Mix(s.b, c.back.b, d.b), 255};
}
inline Rgba8 NotCopy(Rgba8 s, Rgba8 d, const ModeColors& c) { return Copy(Invert(s), d, c); }
inline Rgba8 NotOr(Rgba8 s, Rgba8 d, const ModeColors& c) { return Or(Invert(s), d, c); }
inline Rgba8 NotXor(Rgba8 s, Rgba8 d, const ModeColors& c) { return Xor(Invert(s), d, c); }
inline Rgba8 NotBic(Rgba8 s, Rgba8 d, const ModeColors& c) { return Bic(Invert(s), d, c); }

// The arithmetic modes take the source's own colours; the foreground and
// background play no part (but transparent's and hilite's background).
inline std::uint8_t BlendComponent(std::uint8_t s, std::uint8_t d, std::uint16_t w) {
  return Byte((U{s} * w + U{d} * (65536u - w) + 32768u) >> 16);
}
inline Rgba8 Blend(Rgba8 s, Rgba8 d, const ModeColors& c) {
  return Rgba8{BlendComponent(s.r, d.r, c.op.red), BlendComponent(s.g, d.g, c.op.green),
               BlendComponent(s.b, d.b, c.op.blue), 255};
}
inline Rgba8 AddPin(Rgba8 s, Rgba8 d, const ModeColors& c) {
  const Rgba8 pin = To8(c.op);
  return Rgba8{Byte(std::min(U{s.r} + d.r, U{pin.r})), Byte(std::min(U{s.g} + d.g, U{pin.g})),
               Byte(std::min(U{s.b} + d.b, U{pin.b})), 255};
}
inline Rgba8 AddOver(Rgba8 s, Rgba8 d, const ModeColors&) {
  return Rgba8{Byte((U{s.r} + d.r) & 255u), Byte((U{s.g} + d.g) & 255u), Byte((U{s.b} + d.b) & 255u), 255};
}
inline std::uint8_t SubPinComponent(std::uint8_t s, std::uint8_t d, std::uint8_t pin) {
  const std::int32_t v = std::int32_t{d} - std::int32_t{s};
  return Byte(static_cast<U>(std::max(v, std::int32_t{pin})));
}
inline Rgba8 SubPin(Rgba8 s, Rgba8 d, const ModeColors& c) {
  const Rgba8 pin = To8(c.op);
  return Rgba8{SubPinComponent(s.r, d.r, pin.r), SubPinComponent(s.g, d.g, pin.g),
               SubPinComponent(s.b, d.b, pin.b), 255};
}
inline Rgba8 SubOver(Rgba8 s, Rgba8 d, const ModeColors&) {
  return Rgba8{Byte((U{d.r} - s.r) & 255u), Byte((U{d.g} - s.g) & 255u), Byte((U{d.b} - s.b) & 255u), 255};
}
inline Rgba8 AddMax(Rgba8 s, Rgba8 d, const ModeColors&) {
  return Rgba8{std::max(s.r, d.r), std::max(s.g, d.g), std::max(s.b, d.b), 255};
}
inline Rgba8 AdMin(Rgba8 s, Rgba8 d, const ModeColors&) {
  return Rgba8{std::min(s.r, d.r), std::min(s.g, d.g), std::min(s.b, d.b), 255};
}
inline bool SameColor(Rgba8 a, Rgba8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
// Source pixels of the background colour leave the destination.
inline Rgba8 Transparent(Rgba8 s, Rgba8 d, const ModeColors& c) {
  if (SameColor(s, c.back)) return Rgba8{d.r, d.g, d.b, 255};
  return Rgba8{s.r, s.g, s.b, 255};
}
// Where the source is not white, the destination's background-coloured
// pixels take the highlight colour and its highlight-coloured ones the
// background; every other colour stays.
inline Rgba8 Hilite(Rgba8 s, Rgba8 d, const ModeColors& c) {
  if (s.r == 255 && s.g == 255 && s.b == 255) return Rgba8{d.r, d.g, d.b, 255};
  if (SameColor(d, c.back)) return Rgba8{c.hilite.r, c.hilite.g, c.hilite.b, 255};
  if (SameColor(d, c.hilite)) return Rgba8{c.back.r, c.back.g, c.back.b, 255};
  return Rgba8{d.r, d.g, d.b, 255};
}

// grayishTextOr: srcOr with the ink dimmed halfway from the foreground
// to the background, the colour a colour screen shows dimmed text in.
inline Rgba8 GrayishOr(Rgba8 s, Rgba8 d, const ModeColors& c) {
  ModeColors dim = c;
  dim.fore = Rgba8{Byte((U{c.fore.r} + c.back.r + 1u) / 2u), Byte((U{c.fore.g} + c.back.g + 1u) / 2u),
                   Byte((U{c.fore.b} + c.back.b + 1u) / 2u), 255};
  return Or(s, d, dim);
}

}  // namespace mode_pixels

// A mode's pixel function as a type, for loops instantiated per mode.
template <ModeKernel K>
struct ModePixel {
  static Rgba8 Apply(Rgba8 s, Rgba8 d, const ModeColors& c) {
    using namespace mode_pixels;
    if constexpr (K == ModeKernel::kCopy) return Copy(s, d, c);
    else if constexpr (K == ModeKernel::kOr) return Or(s, d, c);
    else if constexpr (K == ModeKernel::kXor) return Xor(s, d, c);
    else if constexpr (K == ModeKernel::kBic) return Bic(s, d, c);
    else if constexpr (K == ModeKernel::kNotCopy) return NotCopy(s, d, c);
    else if constexpr (K == ModeKernel::kNotOr) return NotOr(s, d, c);
    else if constexpr (K == ModeKernel::kNotXor) return NotXor(s, d, c);
    else if constexpr (K == ModeKernel::kNotBic) return NotBic(s, d, c);
    else if constexpr (K == ModeKernel::kBlend) return Blend(s, d, c);
    else if constexpr (K == ModeKernel::kAddPin) return AddPin(s, d, c);
    else if constexpr (K == ModeKernel::kAddOver) return AddOver(s, d, c);
    else if constexpr (K == ModeKernel::kSubPin) return SubPin(s, d, c);
    else if constexpr (K == ModeKernel::kTransparent) return Transparent(s, d, c);
    else if constexpr (K == ModeKernel::kAddMax) return AddMax(s, d, c);
    else if constexpr (K == ModeKernel::kSubOver) return SubOver(s, d, c);
    else if constexpr (K == ModeKernel::kAdMin) return AdMin(s, d, c);
    else if constexpr (K == ModeKernel::kGrayishOr) return GrayishOr(s, d, c);
    else return Hilite(s, d, c);
  }
};

// Calls f(std::integral_constant<ModeKernel, k>{}): the one switch over the
// modes, outside the loop f runs.
template <typename F>
decltype(auto) WithModeKernel(ModeKernel k, F&& f) {
  switch (k) {
#define PICTRENDER_MODE_CASE(name) \
  case ModeKernel::name: return f(std::integral_constant<ModeKernel, ModeKernel::name>{});
    PICTRENDER_MODE_CASE(kCopy)
    PICTRENDER_MODE_CASE(kOr)
    PICTRENDER_MODE_CASE(kXor)
    PICTRENDER_MODE_CASE(kBic)
    PICTRENDER_MODE_CASE(kNotCopy)
    PICTRENDER_MODE_CASE(kNotOr)
    PICTRENDER_MODE_CASE(kNotXor)
    PICTRENDER_MODE_CASE(kNotBic)
    PICTRENDER_MODE_CASE(kBlend)
    PICTRENDER_MODE_CASE(kAddPin)
    PICTRENDER_MODE_CASE(kAddOver)
    PICTRENDER_MODE_CASE(kSubPin)
    PICTRENDER_MODE_CASE(kTransparent)
    PICTRENDER_MODE_CASE(kAddMax)
    PICTRENDER_MODE_CASE(kSubOver)
    PICTRENDER_MODE_CASE(kAdMin)
    PICTRENDER_MODE_CASE(kGrayishOr)
    PICTRENDER_MODE_CASE(kHilite)
#undef PICTRENDER_MODE_CASE
  }
  return f(std::integral_constant<ModeKernel, ModeKernel::kCopy>{});
}

}  // namespace pictrender
