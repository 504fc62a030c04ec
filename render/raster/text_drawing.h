// Picture text on the port: where each string goes (QuickDraw's text
// location, kept between the text opcodes), its size and face from the
// port's text state, and its coverage painted through the text mode. Also
// the text picture comments that change the drawing (rotation).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "render/geometry/geometry.h"
#include "render/geometry/region.h"
#include "render/model/picture_ops.h"
#include "render/raster/graphics_port.h"

namespace pictrender {

class TextEngine;

struct TextDrawOutcome {
  bool drawn = false;        // the string was placed and painted (no ink at all still counts)
  std::uint64_t pixels = 0;  // pixels rasterised and visited
};

// Picture comment kinds this file follows.
inline constexpr std::uint16_t kCommentTextBegin = 150;
inline constexpr std::uint16_t kCommentTextEnd = 151;
inline constexpr std::uint16_t kCommentTextCenter = 154;

class TextDrawing {
 public:
  explicit TextDrawing(GraphicsPort* port);
  ~TextDrawing();
  TextDrawing(const TextDrawing&) = delete;
  TextDrawing& operator=(const TextDrawing&) = delete;

  // FontName binds its name to its number for every later TxFont of it.
  void Observe(const StateChange& change);
  // TextBegin, TextCenter, TextEnd; other kinds are passed over. True for
  // a comment followed.
  bool Comment(const CommentOp& comment);
  // Places the string, moves the pen past it and paints it. Not drawn only
  // when there is no font to draw with. Rasterising stops past `workLimit`
  // pixels; the outcome counts them with the pixels painted.
  TextDrawOutcome Draw(const TextOp& op, std::uint64_t workLimit = UINT64_MAX);
  // A bitmap inside a rotated text block, after its text was drawn turned,
  // is the block's own picture of that text for screens that cannot turn
  // text: drawing both would show the text twice.
  bool InRotatedBlockAfterText() const { return block_.active && block_.angle != 0 && block_.drewText; }

 private:
  struct RotatedBlock {
    bool active = false;
    double angle = 0;  // degrees clockwise
    double centerH = 0, centerV = 0;  // from the text's location, points
    bool drewText = false;
    Region clip;  // the port's clip when the block began
  };

  GraphicsPort* port_;
  std::unique_ptr<TextEngine> engine_;
  bool engineTried_ = false;
  Point location_{};  // the last text location, picture coordinates
  std::map<std::int16_t, std::string> fontNames_;
  RotatedBlock block_;
};

}  // namespace pictrender
