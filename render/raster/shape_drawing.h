// QuickDraw's shapes and lines on the port: the five verbs on rectangles,
// rounded rectangles, ovals, arcs, polygons and regions, and lines drawn
// with the pen from the pen location. Shapes are mapped to device pixels
// through the port (rectangles and points by DeviceRect/DeviceH/DeviceV,
// the pen and corner ovals scaled and rounded), turned into regions by
// render/geometry, and painted through the port's one Paint.
#pragma once

#include <cstdint>
#include <vector>

#include "render/model/picture_ops.h"
#include "render/raster/graphics_port.h"
#include "render/raster/pattern_source.h"

namespace pictrender {

struct ShapeOutcome {
  bool drawn = false;        // false: nothing QuickDraw would draw either was asked
  std::uint64_t pixels = 0;  // device pixels visited, and rows of shape built
  bool overLimit = false;    // not built: it would cost more than the allowance
};

// The pen's size and the corner oval in device pixels, as every backend
// takes them: the picture size × the scale, rounded to the nearest (halves
// away from zero); a pen that draws at all at least 1.
std::int32_t DevicePenWidth(const GraphicsPort& port);
std::int32_t DevicePenHeight(const GraphicsPort& port);
std::int32_t DeviceOvalWidth(const GraphicsPort& port);
std::int32_t DeviceOvalHeight(const GraphicsPort& port);

// Where a line opcode starts and ends with the pen at `pen`: the pen then
// moves to `end`.
struct LineEnds {
  Point start, end;
};
LineEnds ResolveLine(const LineOp& op, Point pen);

class ShapeDrawer {
 public:
  ShapeDrawer(GraphicsPort& port, const Picture& picture) : port_(port), picture_(picture) {}

  // `allowance`: the work left (in the player's pixel units); a drawing
  // whose building would cost more is not built, and its cost returned.
  ShapeOutcome Draw(const ShapeOp& op, std::uint64_t allowance);
  // A line from `start` to `end` (the player has resolved them and moved
  // the pen).
  ShapeOutcome Draw(const LineOp& op, Point start, Point end, std::uint64_t allowance);
  // Every state change passes here after the port took it: HiliteMode
  // marks the next drawing, pixel patterns are decoded once.
  void Observe(const StateChange& change);
  // The polygon comments (PolyBegin, PolyEnd, PolyIgnore, PolySmooth,
  // picPlyClo). True for a comment it follows.
  bool Observe(const CommentOp& comment);

  // Whether HiliteMode marks the next drawing.
  bool HiliteArmed() const { return hiliteNext_; }
  // When set, each drawing leaves there the device region it painted
  // (before the clip), or empties it when it painted nothing.
  void KeepTouched(Region* touched) { touched_ = touched; }

  // A pen dimension in device pixels: the picture size × the scale,
  // rounded to the nearest, at least 1 for a pen that draws at all.
  std::int32_t PenWidth() const;
  std::int32_t PenHeight() const;

 private:
  enum class Which : std::uint8_t { kPen, kFill, kBack };
  std::uint64_t PaintPattern(const Region& device, Which which, std::uint16_t mode);
  std::uint64_t Invert(const Region& device);
  std::uint64_t Apply(const Region& shape, const Region& frame, Verb verb);
  // `device`: the shape's rectangle on the canvas; `polygon` a polygon's
  // device points, `region` a region's device pixels.
  Region ShapeRegion(const ShapeOp& op, const Rect& device, const std::vector<Point>& polygon,
                     const Region& region) const;
  Region FrameRegion(const ShapeOp& op, const Rect& device, const std::vector<Point>& polygon,
                     const Region& region) const;
  // The smoothed curve through the control points, in device points.
  std::vector<Point> SmoothedCurve() const;
  std::vector<Point> DevicePoints(const std::vector<Point>& points) const;
  bool TakeHilite();
  // Whether a shape whose device pixels lie within `bounds` can touch the
  // canvas inside the clip; one that cannot is not built at all.
  bool Visible(const Rect& bounds) const;

  // The smoothed polygon of a PolyBegin … PolyEnd with PolySmooth: the
  // control points gathered from the lines and the polygon drawn inside.
  struct SmoothPolygon {
    bool open = false;        // inside PolyBegin … PolyEnd
    bool smooth = false;      // PolySmooth seen
    bool ignoring = false;    // after PolyIgnore: the drawing that follows is the fallback
    std::uint8_t verb = 0;    // PolySmooth's flags: 1 frame, 2 fill, 4 closed
    std::vector<Point> points;
  };

  GraphicsPort& port_;
  const Picture& picture_;
  bool hiliteNext_ = false;
  // Pen, fill, background: type 1 patterns decoded when first drawn with.
  PatternTile tiles_[3];
  bool tileCurrent_[3] = {false, false, false};
  SmoothPolygon smooth_;
  Region* touched_ = nullptr;
};

}  // namespace pictrender
