// The vector surface as SVG 1.1, written by hand: well-formed (text
// escaped, only characters XML allows), deterministic (numbers to at most
// three decimals, no locale), the page in points.
#pragma once

#include <memory>

#include "render/vector/vector_surface.h"

namespace pictrender {

std::unique_ptr<VectorSurface> MakeSvgSurface();

}  // namespace pictrender
