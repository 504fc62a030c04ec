// The drawing bottlenecks: every drawing a picture makes reaches one of
// these procedures, after QuickDraw's own (StdLine, StdRect, StdRRect,
// StdOval, StdArc, StdPoly, StdRgn, StdBits, StdText, StdComment, and
// QuickTime's images). The player keeps the state (pen, patterns, modes,
// clip, origin, text state) and calls them with it resolved; the raster
// drawers implement them (RasterProcs), and so does the vector writer.
#pragma once

#include <cstdint>
#include <memory>

#include "render/geometry/region.h"
#include "render/model/picture_ops.h"
#include "render/raster/bitmap_drawing.h"
#include "render/raster/graphics_port.h"
#include "render/raster/quicktime_drawing.h"
#include "render/raster/shape_drawing.h"
#include "render/raster/text_drawing.h"

namespace pictrender {

// What one drawing is played with.
struct DrawCall {
  const GraphicsPort* port = nullptr;  // the state, resolved (and the raster canvas beside)
  std::uint64_t allowance = UINT64_MAX;  // work left, in the player's units
  bool hilite = false;                 // HiliteMode marks this drawing
  // For procedures playing beside the raster ones: the device region the
  // raster drawing painted, before the clip (shapes and lines); else null.
  const Region* touched = nullptr;
};

class DrawingProcs {
 public:
  virtual ~DrawingProcs() = default;
  virtual ShapeOutcome StdLine(const LineOp& op, LineEnds ends, const DrawCall& call) = 0;
  virtual ShapeOutcome StdRect(const ShapeOp& op, const DrawCall& call) = 0;
  virtual ShapeOutcome StdRRect(const ShapeOp& op, const DrawCall& call) = 0;
  virtual ShapeOutcome StdOval(const ShapeOp& op, const DrawCall& call) = 0;
  virtual ShapeOutcome StdArc(const ShapeOp& op, const DrawCall& call) = 0;
  virtual ShapeOutcome StdPoly(const ShapeOp& op, const DrawCall& call) = 0;
  virtual ShapeOutcome StdRgn(const ShapeOp& op, const DrawCall& call) = 0;
  // `matte`: an UncompressedQuickTime record's matte over the bitmap, or null.
  virtual BitmapOutcome StdBits(const BitmapOp& op, const SourceCoverage* matte, const DrawCall& call) = 0;
  // At the port's text location (text.location).
  virtual TextDrawOutcome StdText(const TextOp& op, const DrawCall& call) = 0;
  // Called for every comment; `printing` says whether the picture is read
  // as a printer read it (comments followed) or as a screen showed it.
  virtual bool StdComment(const CommentOp& op, bool printing, const GraphicsPort& port) = 0;
  virtual QuickTimeOutcome StdQuickTime(const QuickTimeOp& op, const QuickTimeLimits& limits,
                                        const DrawCall& call) = 0;
  // Every state change, after the port took it.
  virtual void StdState(const StateChange& change) = 0;
};

// The raster drawers as bottlenecks, drawing on the port's canvas.
class RasterProcs final : public DrawingProcs {
 public:
  RasterProcs(GraphicsPort& port, const Picture& picture) : port_(port), picture_(picture), shapes_(port, picture), text_(&port) {}

  ShapeOutcome StdLine(const LineOp& op, LineEnds ends, const DrawCall& call) override {
    return shapes_.Draw(op, ends.start, ends.end, call.allowance);
  }
  ShapeOutcome StdRect(const ShapeOp& op, const DrawCall& call) override { return shapes_.Draw(op, call.allowance); }
  ShapeOutcome StdRRect(const ShapeOp& op, const DrawCall& call) override { return shapes_.Draw(op, call.allowance); }
  ShapeOutcome StdOval(const ShapeOp& op, const DrawCall& call) override { return shapes_.Draw(op, call.allowance); }
  ShapeOutcome StdArc(const ShapeOp& op, const DrawCall& call) override { return shapes_.Draw(op, call.allowance); }
  ShapeOutcome StdPoly(const ShapeOp& op, const DrawCall& call) override { return shapes_.Draw(op, call.allowance); }
  ShapeOutcome StdRgn(const ShapeOp& op, const DrawCall& call) override { return shapes_.Draw(op, call.allowance); }
  BitmapOutcome StdBits(const BitmapOp& op, const SourceCoverage* matte, const DrawCall&) override {
    return DrawBitmap(port_, picture_, op, matte);
  }
  TextDrawOutcome StdText(const TextOp& op, const DrawCall& call) override { return text_.Draw(op, call.allowance); }
  bool StdComment(const CommentOp& op, bool printing, const GraphicsPort&) override {
    // On a screen QuickDraw passes every comment over (they are for
    // printer drivers); a printer follows them, both drawers may follow
    // one comment.
    if (!printing) return false;
    const bool byShapes = shapes_.Observe(op);
    const bool byText = text_.Comment(op);
    return byShapes || byText;
  }
  QuickTimeOutcome StdQuickTime(const QuickTimeOp& op, const QuickTimeLimits& limits, const DrawCall&) override {
    return DrawQuickTime(port_, op, limits);
  }
  void StdState(const StateChange& change) override { shapes_.Observe(change); }

  bool HiliteArmed() const { return shapes_.HiliteArmed(); }
  bool InRotatedBlockAfterText() const { return text_.InRotatedBlockAfterText(); }
  void KeepTouched(Region* touched) { shapes_.KeepTouched(touched); }

 private:
  GraphicsPort& port_;
  const Picture& picture_;
  ShapeDrawer shapes_;
  TextDrawing text_;
};

}  // namespace pictrender
