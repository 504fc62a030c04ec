// Picture text on the port: where each string goes (QuickDraw's text
// location, kept between the text opcodes), its size and face from the
// port's text state, and its coverage painted through the text mode. Also
// the text picture comments that change the drawing (rotation).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/geometry/geometry.h"
#include "render/geometry/region.h"
#include "render/model/picture_ops.h"
#include "render/raster/graphics_port.h"

namespace pictrender {

class TextEngine;
struct TextStyle;
struct FontMetrics;

struct TextDrawOutcome {
  bool drawn = false;        // the string was placed and painted (no ink at all still counts)
  std::uint64_t pixels = 0;  // pixels rasterised and visited
};

// Picture comment kinds this file follows.
inline constexpr std::uint16_t kCommentTextBegin = 150;
inline constexpr std::uint16_t kCommentTextEnd = 151;
inline constexpr std::uint16_t kCommentTextCenter = 154;

// The text location after a text opcode: LongText sets it, the others move
// it from `last`; kept within ±2^30.
Point NextTextLocation(Point last, const TextOp& op);

// The port's text state as the engines take it: the font (its name when
// FontName gave one), the size (0 and below: 12) and the face.
TextStyle PortTextStyle(const GraphicsPort& port);

// A block of turned text (TextBegin … TextEnd): its angle and centre.
struct TextRotation {
  bool active = false;
  double angle = 0;                 // degrees clockwise, [0, 360)
  double centerH = 0, centerV = 0;  // from the text's location, points
};

// Where the port's text goes, in device pixels, as every backend places it.
struct TextPlacement {
  double sx = 1, sy = 1;     // canvas / frame on each axis
  double glyphScale = 1;     // device pixels a point the glyphs are drawn at (TxRatio's vertical)
  double stretch = 1;        // the horizontal scale of the line over that (TxRatio's horizontal); 1 when turned
  bool rotated = false;      // in a TextBegin block of an angle
  double angle = 0;          // degrees clockwise
  double x0 = 0, y0 = 0;     // the baseline's left end before turning
  double pivotX = 0, pivotY = 0;  // the centre it is turned about
  double spExtra = 0;        // after each space, along the baseline
  double chExtra = 0;        // after each other character (CharExtra)
};
TextPlacement PlaceText(const GraphicsPort& port, const TextRotation& rotation);
// The characters' box the modes that paint it paint: ascent to descent
// over the advance from the baseline's start (x0, y0), device pixels
// rounded to the nearest.
Rect CharacterBox(double x0, double y0, double advance, const FontMetrics& metrics);
// What the extras add after one character.
inline double CharExtra(std::uint8_t byte, const TextPlacement& p) { return byte == ' ' ? p.spExtra : p.chExtra; }

// Follows TextBegin, TextCenter and TextEnd into *rotation; true for one of
// them, false (nothing changed) for any other comment.
bool FollowTextComment(const CommentOp& comment, TextRotation* rotation);

class TextDrawing {
 public:
  explicit TextDrawing(GraphicsPort* port);
  ~TextDrawing();
  TextDrawing(const TextDrawing&) = delete;
  TextDrawing& operator=(const TextDrawing&) = delete;

  // TextBegin, TextCenter, TextEnd; other kinds are passed over. True for
  // a comment followed.
  bool Comment(const CommentOp& comment);
  // Paints the string at the port's text location and moves the pen past it. Not drawn only
  // when there is no font to draw with. Rasterising stops past `workLimit`
  // pixels; the outcome counts them with the pixels painted.
  TextDrawOutcome Draw(const TextOp& op, std::uint64_t workLimit = UINT64_MAX);
  // A bitmap inside a rotated text block, after its text was drawn turned,
  // is the block's own picture of that text for screens that cannot turn
  // text: drawing both would show the text twice.
  bool InRotatedBlockAfterText() const { return block_.active && block_.angle != 0 && block_.drewText; }

 private:
  struct RotatedBlock : TextRotation {
    bool drewText = false;
    Region clip;  // the port's clip when the block began
  };

  GraphicsPort* port_;
  std::unique_ptr<TextEngine> engine_;
  bool engineTried_ = false;
  RotatedBlock block_;
};

}  // namespace pictrender
