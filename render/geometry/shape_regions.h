// The pixels QuickDraw's shapes cover, as regions in device coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/geometry/region.h"

namespace pictrender {

// The rules every backend draws shapes by.
// An arc's angles as QuickDraw takes them: a negative extent turned round,
// the start in [0, 360), the extent in (0, 360) or `full` (360 or more).
// False for an arc of no extent.
struct ArcSweep {
  std::int64_t start = 0;
  std::int64_t extent = 0;
  bool full = false;
};
bool ResolveArc(std::int32_t startAngle, std::int32_t arcAngle, ArcSweep* out);
// The point of the oval inscribed in a box of half-sides (a, b) at an arc
// angle: angles are measured on the box scaled to a square, 0 at 12
// o'clock, clockwise, so the point is (a sin t, -b cos t) from the centre.
void ArcPoint(double a, double b, double degrees, double* dx, double* dy);
// A frame's inside: the rectangle less the pen on each side (empty when
// the pen fills it), and the inner corner oval of a rounded rectangle's
// frame (the outer one less two pens, not below 0).
Rect FrameInset(const Rect& r, std::int64_t penWidth, std::int64_t penHeight);
std::int64_t FrameInnerOval(std::int64_t outer, std::int64_t pen);
// The corner oval a rounded rectangle is drawn with: cut to the rectangle.
std::int64_t CornerOval(std::int64_t oval, std::int64_t side);

Region OvalRegion(const Rect& r);  // inscribed in r
Region RoundRectRegion(const Rect& r, std::int32_t ovalWidth, std::int32_t ovalHeight);
// A wedge of the oval inscribed in r. Angles in degrees, 0 at 12 o'clock,
// positive clockwise; arcAngle may be negative.
Region ArcRegion(const Rect& r, std::int32_t startAngle, std::int32_t arcAngle);
// Filled as QuickDraw fills a polygon (closed from the last point to the first).
Region PolygonRegion(const Point* points, std::size_t count);
// The same polygon's pixels within clip only, at the cost of the rows inside
// it: a polygon far larger than the device costs the device's rows.
Region PolygonRegion(const Point* points, std::size_t count, const Rect& clip);
// The pen (penWidth × penHeight, its top-left on the line) swept from `from`
// to `to`, hanging below and to the right of the line.
Region LineRegion(Point from, Point to, std::int32_t penWidth, std::int32_t penHeight);
// The same line's pixels near clip only (whole rows of the pen that reach
// into it), at the cost of the stretch of the line there: a line across
// the whole coordinate space costs the device's rows.
Region LineRegion(Point from, Point to, std::int32_t penWidth, std::int32_t penHeight, const Rect& clip);

// Frames: the pen drawn inside the shape's outline.
Region FrameRectRegion(const Rect& r, std::int32_t penWidth, std::int32_t penHeight);
Region FrameOvalRegion(const Rect& r, std::int32_t penWidth, std::int32_t penHeight);
Region FrameRoundRectRegion(const Rect& r, std::int32_t ovalWidth, std::int32_t ovalHeight,
                            std::int32_t penWidth, std::int32_t penHeight);
Region FrameArcRegion(const Rect& r, std::int32_t startAngle, std::int32_t arcAngle, std::int32_t penWidth,
                      std::int32_t penHeight);
// The pen along each edge, the polygon left open as it is stored.
Region FramePolygonRegion(const Point* points, std::size_t count, std::int32_t penWidth, std::int32_t penHeight);
// The same frame within clip only, at the cost of the rows inside it.
Region FramePolygonRegion(const Point* points, std::size_t count, std::int32_t penWidth, std::int32_t penHeight,
                          const Rect& clip);
Region FrameRegionRegion(const Region& rgn, std::int32_t penWidth, std::int32_t penHeight);

}  // namespace pictrender
