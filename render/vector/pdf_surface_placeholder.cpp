// Until the PDF surface is built: no surface, and RenderVector says so.
#include "render/vector/pdf_surface.h"

namespace pictrender {

std::unique_ptr<VectorSurface> MakePdfSurface() { return nullptr; }

}  // namespace pictrender
