// The pixels QuickDraw's shapes cover, as regions in device coordinates.
#pragma once

#include <cstddef>

#include "render/geometry/region.h"

namespace pictrender {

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
