// The vector writer: the drawing bottlenecks onto a VectorSurface, played
// beside the raster port (whose canvas, at 72 dpi, gives the pixels of
// whatever the format cannot say: those areas are embedded as images).
// Device pixels of that port are the page's points.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/raster/drawing_procs.h"
#include "render/raster/pattern_source.h"
#include "render/vector/vector_render.h"
#include "render/vector/vector_surface.h"

namespace pictrender {

class VectorWriter final : public DrawingProcs {
 public:
  VectorWriter(VectorSurface& surface, const Picture& picture, VectorOutcome* outcome);
  ~VectorWriter() override;
  VectorWriter(const VectorWriter&) = delete;
  VectorWriter& operator=(const VectorWriter&) = delete;

  ShapeOutcome StdLine(const LineOp& op, LineEnds ends, const DrawCall& call) override;
  ShapeOutcome StdRect(const ShapeOp& op, const DrawCall& call) override { return Shape(op, call); }
  ShapeOutcome StdRRect(const ShapeOp& op, const DrawCall& call) override { return Shape(op, call); }
  ShapeOutcome StdOval(const ShapeOp& op, const DrawCall& call) override { return Shape(op, call); }
  ShapeOutcome StdArc(const ShapeOp& op, const DrawCall& call) override { return Shape(op, call); }
  ShapeOutcome StdPoly(const ShapeOp& op, const DrawCall& call) override { return Shape(op, call); }
  ShapeOutcome StdRgn(const ShapeOp& op, const DrawCall& call) override { return Shape(op, call); }
  BitmapOutcome StdBits(const BitmapOp& op, const SourceCoverage* matte, const DrawCall& call) override;
  TextDrawOutcome StdText(const TextOp& op, const DrawCall& call) override;
  bool StdComment(const CommentOp& op, bool printing, const GraphicsPort& port) override;
  QuickTimeOutcome StdQuickTime(const QuickTimeOp& op, const QuickTimeLimits& limits, const DrawCall& call) override;
  void StdState(const StateChange&) override {}

  // Closes the open clip group; call once after the last drawing, with the
  // raster canvas as it ends.
  void Finish(const Canvas& canvas);

 private:
  enum class PaintFor : std::uint8_t { kNothing, kPaint, kFallback };
  ShapeOutcome Shape(const ShapeOp& op, const DrawCall& call);
  // The paint a pattern gives in a mode, or why there is none.
  PaintFor PatternPaint(const PatternSpec& pattern, std::uint16_t mode, const GraphicsPort& port, VectorPaint* out);
  // Opens a group for the port's clip (or `clip`) when it changed; false
  // when the clip shows nothing.
  bool SyncClip(const GraphicsPort& port) { return SyncClip(port.clip, port); }
  bool SyncClip(const Region& clip, const GraphicsPort& port);
  // The raster port's pixels of `area` (device) within the clip, as an image.
  void Fallback(const Region& area, const GraphicsPort& port, const std::string& what);
  void Fill(const VectorPath& path, const VectorPaint& paint);
  // Counts pixels of an embedded image against the allowance; false once
  // past it (the page is then taken from the raster canvas at the end).
  bool SpendImage(std::uint64_t pixels);
  // False once the page is left to the raster canvas.
  bool Drawing() const { return !overImages_; }

  VectorSurface& surface_;
  const Picture& picture_;
  VectorOutcome* outcome_;
  Region clip_;
  bool clipKnown_ = false;
  bool clipOpen_ = false;
  bool clipEmpty_ = false;
  std::uint64_t imageAllowance_ = 0;
  std::uint64_t imagePixels_ = 0;
  bool overImages_ = false;
  std::map<std::size_t, PatternTile> tiles_;  // type 1 patterns by their rows' offset
  struct TextRotationState;
  std::unique_ptr<TextRotationState> text_;
};

}  // namespace pictrender
