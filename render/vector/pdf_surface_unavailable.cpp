// A build without PDF (PICTRENDER_PDF off, or a platform without cairo):
// there is no PDF surface to make.
#include "render/vector/pdf_surface.h"

namespace pictrender {

std::unique_ptr<VectorSurface> MakePdfSurface() { return nullptr; }

}  // namespace pictrender
