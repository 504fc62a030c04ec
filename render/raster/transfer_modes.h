// QuickDraw's transfer modes as Color QuickDraw applies them to direct
// colour pixels: one small function per mode, looked up once per drawing.
#pragma once

#include <cstdint>

#include "render/geometry/geometry.h"
#include "render/raster/pixel.h"

namespace pictrender {

enum TransferMode : std::uint16_t {
  kSrcCopy = 0, kSrcOr = 1, kSrcXor = 2, kSrcBic = 3,
  kNotSrcCopy = 4, kNotSrcOr = 5, kNotSrcXor = 6, kNotSrcBic = 7,
  kPatCopy = 8,  // 8..15: the same eight with a pattern as the source
  kPrinterPattern = 23,  // drawn by PostScript printers as srcCopy, by QuickDraw not at all
  kBlend = 32, kAddPin = 33, kAddOver = 34, kSubPin = 35, kTransparent = 36, kAddMax = 37, kSubOver = 38,
  kAdMin = 39, kGrayishTextOr = 49, kHilite = 50, kDitherCopy = 64,
};

// The port's colours a mode reads, already in pixel form.
struct ModeColors {
  Rgba8 fore{0, 0, 0, 255};
  Rgba8 back{255, 255, 255, 255};
  Rgb48 op{0, 0, 0};  // OpColor: blend's weight, addPin's and subPin's pin (16 bits kept for the weight)
  Rgba8 hilite{0, 0, 0, 255};
};

// Source (what is drawn) and destination (what the canvas holds) to the new
// destination. The result is opaque.
using TransferFn = Rgba8 (*)(Rgba8 src, Rgba8 dst, const ModeColors& colors);

// Which of the modes' pixel functions a mode applies
// (render/raster/transfer_mode_pixels.h).
enum class ModeKernel : std::uint8_t {
  kCopy, kOr, kXor, kBic, kNotCopy, kNotOr, kNotXor, kNotBic,
  kBlend, kAddPin, kAddOver, kSubPin, kTransparent, kAddMax, kSubOver, kAdMin,
  kGrayishOr, kHilite,
};

// What a mode value does, as one table says it for every drawer (shapes,
// patterns, bitmaps, text). Values with the dither bit (64) set are the
// mode without it; values QuickDraw does not define are srcCopy, traits
// and all, with `known` false.
struct ModeTraits {
  TransferFn fn = nullptr;
  ModeKernel kernel = ModeKernel::kCopy;  // the same function, for loops made per mode
  bool known = false;
  // Blend … adMin (32–39): the source's own colours, not coloured by the
  // foreground and background (text's ink is the foreground itself).
  bool arithmetic = false;
  // The Boolean modes (0–15) and what draws as them: they colour a source
  // with the foreground (black) and background (white) colours.
  bool colorizes = false;
  // Text in it paints the characters' box, not only their ink: a no-ink
  // source pixel changes the destination (srcCopy and the inverted forms).
  bool paintsBox = false;
  // srcXor and patXor: HiliteMode turns the next drawing in it into hilite.
  bool xorLike = false;
  // The result depends on the source pixel alone (the copy modes).
  bool copies = false;
  // False for pattern mode 23: QuickDraw draws nothing in it on a screen
  // (a printer draws it as srcCopy, `fn`).
  bool onScreen = true;
};

ModeTraits ModeOf(std::uint16_t mode);

// ModeOf(mode).fn, and its `known`.
TransferFn TransferFor(std::uint16_t mode, bool* known = nullptr);

}  // namespace pictrender
