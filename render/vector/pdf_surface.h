// The vector surface that writes PDF, through cairo's PDF surface. cairo is
// opened on the first PDF, not linked, so that raster output never loads it.
#pragma once

#include <memory>

#include "render/vector/vector_surface.h"

namespace pictrender {

// A surface writing one PDF into memory; null when cairo cannot be loaded
// (not installed, or a build without PDF).
std::unique_ptr<VectorSurface> MakePdfSurface();

}  // namespace pictrender
