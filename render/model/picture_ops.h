// A picture as a sequence of typed operations: what the parser makes of the
// bytes and all the rasterizer plays. Coordinates are the picture's own
// (16-bit values widened); nothing here knows about pixels on a canvas.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "render/geometry/geometry.h"
#include "render/geometry/region.h"
#include "render/quicktime/quicktime_image.h"

namespace pictrender {

using Pattern8 = std::array<std::uint8_t, 8>;  // one-bit 8 × 8, row 0 first, bit 7 leftmost

// A pixel map as a bitmap record or a pixel pattern describes it.
struct PixMapInfo {
  Rect bounds{};
  std::uint16_t rowBytes = 0;  // without the flag bits
  bool isPixMap = false;       // false: a one-bit BitMap (version 1 form)
  std::uint16_t pixelType = 0;
  std::uint16_t pixelSize = 1;
  std::uint16_t cmpCount = 1;
  std::uint16_t cmpSize = 1;
  std::uint16_t packType = 0;
  std::int32_t hRes = 72 << 16;  // 16.16
  std::int32_t vRes = 72 << 16;
  std::uint16_t ctFlags = 0;
  std::vector<Rgb48> colors;  // index → colour (ctFlags 0x8000: index is the position)
};

// Where a pixel map's rows lie in the picture bytes, and how they are stored.
struct PixelRows {
  std::size_t offset = 0;  // first row's data (its byte count, when packed)
  std::size_t size = 0;    // bytes of row data in all
  bool packed = false;     // false: rowBytes bytes a row as they are
  std::uint16_t rows = 0;
};

// The pattern state a pen, fill or background takes.
struct PatternSpec {
  Pattern8 bits{};              // the one-bit pattern (also the fallback of a pixel pattern)
  std::uint16_t pixPatType = 0;  // 0 plain pattern, 1 full pixel pattern, 2 RGB pattern
  Rgb48 rgb{};                   // type 2
  PixMapInfo map;                // type 1
  PixelRows rows;                // type 1
};

enum class StateField : std::uint8_t {
  kClipRgn, kBkPat, kTxFont, kTxFace, kTxMode, kSpExtra, kPnSize, kPnMode, kPnPat, kFillPat, kOvSize, kOrigin,
  kTxSize, kFgColor, kBkColor, kTxRatio, kBkPixPat, kPnPixPat, kFillPixPat, kPnLocHFrac, kChExtra, kRGBFgCol,
  kRGBBkCol, kHiliteMode, kHiliteColor, kDefHilite, kOpColor, kFontName, kLineJustify, kGlyphState,
};

// One change of the port's state. Which members count depends on `field`:
// values a/b (TxFont, TxFace, TxMode, PnMode, TxSize, PnLocHFrac, ChExtra:
// a; SpExtra: a as 16.16; PnSize, OvSize: point; Origin: dh = point.h,
// dv = point.v; TxRatio: numer point, denom point2; FgColor/BkColor: a is
// the old-style colour value), colours (RGB…, HiliteColor, OpColor: rgb),
// patterns (…Pat, …PixPat: pattern), region (ClipRgn), text (FontName: a is
// the font number, text the name; LineJustify, GlyphState: raw data in text).
struct StateChange {
  StateField field{};
  std::int32_t a = 0;
  Point point{};
  Point point2{};
  Rgb48 rgb{};
  PatternSpec pattern;
  Region region;
  std::string text;
};

enum class ShapeKind : std::uint8_t { kRect, kRRect, kOval, kArc, kPoly, kRgn };
enum class Verb : std::uint8_t { kFrame, kPaint, kErase, kInvert, kFill };

// A shape with its verb. `Same…` forms arrive resolved: the parser fills in
// the last shape of the kind and sets `same`.
struct ShapeOp {
  ShapeKind kind{};
  Verb verb{};
  bool same = false;
  Rect rect{};                   // Rect, RRect, Oval, Arc; a Poly's or Rgn's box
  std::int32_t startAngle = 0;   // Arc
  std::int32_t arcAngle = 0;
  std::vector<Point> points;     // Poly
  Region region;                 // Rgn
};

// Line, LineFrom, ShortLine, ShortLineFrom. `fromPen`: starts at the pen;
// otherwise at `from`. The end is `to`, or the start + `to` when `relative`.
struct LineOp {
  bool fromPen = false;
  bool relative = false;
  Point from{};
  Point to{};
};

// LongText (absolute), DHText (dh), DVText (dv), DHDVText (dh, dv).
struct TextOp {
  bool absolute = false;
  Point location{};  // absolute: the pen's new place; else: the offset from the text origin
  std::string bytes;  // Mac Roman as stored
};

// BitsRect, BitsRgn, PackBitsRect, PackBitsRgn, DirectBitsRect, DirectBitsRgn.
struct BitmapOp {
  std::uint16_t opcode = 0;
  PixMapInfo map;
  Rect srcRect{};
  Rect dstRect{};
  std::uint16_t mode = 0;
  bool hasMask = false;
  Region mask;
  PixelRows rows;
};

struct QuickTimeOp {
  QuickTimeRecord record;  // pointers into the picture bytes
};

// ShortComment and LongComment.
struct CommentOp {
  std::uint16_t kind = 0;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// An opcode passed over by its table length: reserved, unknown, or one the
// parser reads but has nothing to hand on for. `record` tells a bitmap or
// QuickTime record the parser could not read (the player counts those as
// images not drawn) from the rest.
enum class SkippedRecord : std::uint8_t { kOther, kBitmap, kQuickTime };
struct SkippedOp {
  SkippedRecord record = SkippedRecord::kOther;
};

using OpBody = std::variant<StateChange, ShapeOp, LineOp, TextOp, BitmapOp, QuickTimeOp, CommentOp, SkippedOp>;

struct Operation {
  std::uint16_t opcode = 0;
  std::size_t offset = 0;  // of the opcode in the picture bytes
  OpBody body;
};

struct Picture {
  std::uint16_t version = 0;  // 1 or 2
  Rect frame{};               // picFrame
  std::int32_t hRes = 72 << 16;  // from HeaderOp (extended version 2), 16.16
  std::int32_t vRes = 72 << 16;
  Rect sourceFrame{};          // HeaderOp's srcRect; the frame when absent
  bool extendedHeader = false;  // sourceFrame is an extended version 2 header's srcRect
  const std::uint8_t* bytes = nullptr;  // the picture from its size word
  std::size_t size = 0;
  std::vector<Operation> ops;
  bool reachedEnd = false;      // OpEndPic read
  std::size_t stoppedAt = 0;    // offset where reading stopped when not
  std::string stopReason;       // why, when not
};

}  // namespace pictrender
