// The graphics port a picture is played on: the canvas (the picture frame
// × a scale), the coordinate mapping with the picture's origin, the clip
// region and the drawing state QuickDraw keeps (colours, pen, patterns,
// text). Every drawing ends in the port: Paint (a device region, a pixel
// source and a mode: bitmaps, images, shapes, lines) or PaintCoverage (the
// same with a coverage in place of the source: text's glyphs).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/geometry/geometry.h"
#include "render/geometry/region.h"
#include "render/model/picture_ops.h"
#include "render/raster/canvas.h"
#include "render/raster/pixel_source.h"
#include "render/raster/transfer_modes.h"

namespace pictrender {

struct PenState {
  Point location{};
  Point size{1, 1};  // h = width, v = height
  std::uint16_t mode = kPatCopy;
  PatternSpec pattern;  // black
  std::int32_t locHFrac = 0x8000;
};

struct TextState {
  std::int16_t font = 0;
  std::string fontName;
  std::uint8_t face = 0;
  std::uint16_t mode = kSrcOr;
  std::int32_t size = 0;     // 0: the default size
  std::int32_t spExtra = 0;  // 16.16
  std::int32_t chExtra = 0;
  Point ratioNumer{1, 1};
  Point ratioDenom{1, 1};
  std::string lineJustify;  // as stored, for the text engine
  std::string glyphState;
  Point location{};  // the last text location, picture coordinates
  // FontName binds its name to its number for every later TxFont of it.
  std::map<std::int16_t, std::string> fontNames;
};

class GraphicsPort {
 public:
  // `canvas` is sized already; `frame` (the rectangle of the picture's
  // coordinates, non-empty) maps onto the whole of it.
  GraphicsPort(Canvas* canvas, const Rect& frame);

  Canvas& canvas() { return *canvas_; }
  const Canvas& canvas() const { return *canvas_; }
  const Rect& frame() const { return frame_; }

  // Picture coordinates (as the ops hold them, after the origin) to device
  // pixels: a point's grid position, each axis by canvas / frame, floored.
  std::int32_t DeviceH(std::int32_t h) const;
  std::int32_t DeviceV(std::int32_t v) const;
  Rect DeviceRect(const Rect& r) const;
  Region DeviceRegion(const Region& r) const;
  // The picture rectangle whose device image is the whole canvas, with the
  // origin applied: what Region::Mapped takes as `from`.
  Rect LocalFrame() const;

  // Takes one state change. Returns false for a value QuickDraw does not
  // define (an old-style colour outside the eight); the state is then kept.
  bool Apply(const StateChange& change);

  // Paints region ∩ clip ∩ canvas with `source` through `mode`. Returns the
  // number of pixels visited. Work: the region's runs plus those pixels.
  std::uint64_t Paint(const Region& deviceRegion, PixelSource& source, std::uint16_t mode);

  // Paints coverage (text's glyphs) over region ∩ clip ∩ canvas: each
  // pixel becomes the mode's result with no ink, mixed towards its result
  // with ink by the coverage (0..255). Outside `box` no ink leaves the
  // destination; inside it (the character box of the modes that paint it)
  // no ink takes the mode's no-ink result. Ink and no ink are black and
  // white for the Boolean modes (coloured by the mode), the foreground and
  // background colours for the arithmetic ones. `clip` replaces the port's
  // clip when given (a turned text block keeps the clip it began with).
  // Returns the pixels visited.
  std::uint64_t PaintCoverage(const Region& deviceRegion, CoverageSource& coverage, const Rect& box,
                              std::uint16_t mode, const Region* clip = nullptr);

  ModeColors Colors() const;

  // Whether a drawing in a mode of these traits shows: pattern mode 23
  // only when the picture is read as a printer read it.
  bool DrawsIn(const ModeTraits& traits) const { return traits.onScreen || print; }

  // The state, as the picture has set it so far.
  Point origin{};       // the sum of the Origin opcodes' (dh, dv)
  Region clip;          // device pixels; the whole canvas until ClipRgn, then clipLocal_ mapped
  Rgb48 foreColor = kBlack48;
  Rgb48 backColor = kWhite48;
  Rgb48 opColor = kBlack48;
  Rgb48 hiliteColor{0x0000, 0x0000, 0x0000};
  bool hiliteIsDefault = true;
  PenState pen;
  PatternSpec fillPattern;  // black
  PatternSpec backPattern;  // white
  Point ovalSize{};
  TextState text;
  // Read as a PostScript printer read the picture (its comments followed,
  // mode 23 drawn), not as QuickDraw drew it on a screen.
  bool print = false;
  // Text's coverage is not painted (RenderOptions::leaveOutText).
  bool leaveOutText = false;

 private:
  // region ∩ clipRegion ∩ canvas: `region` itself when it lies inside both,
  // else the cut, made in *cut.
  const Region& Within(const Region& region, const Region& clipRegion, Region* cut) const;

  Canvas* canvas_;
  Rect frame_;
  Region clipLocal_;  // the last ClipRgn, in picture coordinates
  bool clipSet_ = false;
  std::vector<Rgba8> row_;
  std::vector<std::uint8_t> coverageRow_;
};

}  // namespace pictrender
