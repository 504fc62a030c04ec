#include "image_writer.h"

#include "image_writer_netpbm.h"
#if defined(PICT2PNG_HAVE_PNG)
#include "image_writer_png.h"
#endif

namespace pict2png {

std::unique_ptr<ImageWriter> MakeImageWriter(OutputFormat format, const EncoderOptions& /*options*/) {
  if (format != OutputFormat::kPng) return std::make_unique<NetpbmWriter>(format);
#if defined(PICT2PNG_HAVE_PNG)
  return std::make_unique<PngWriter>();
#else
  return nullptr;
#endif
}

}  // namespace pict2png
