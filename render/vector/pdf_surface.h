#pragma once
#include <memory>
#include "render/vector/vector_surface.h"
namespace pictrender { std::unique_ptr<VectorSurface> MakePdfSurface(); }
