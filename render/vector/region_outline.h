// A region's boundary as a path: the loops between its pixels and the
// pixels outside, filled even-odd, so that a region of many rectangles is
// one outline with no seams between them.
#pragma once

#include "render/geometry/region.h"
#include "render/vector/vector_surface.h"

namespace pictrender {

// Device pixels are points (the vector page is the canvas at scale 1).
// Work is linear in the region's runs (and their sorting).
VectorPath RegionOutline(const Region& region);

// Appends the rectangle [left, right) × [top, bottom) as a closed loop.
void AppendRect(VectorPath* path, double left, double top, double right, double bottom);

}  // namespace pictrender
