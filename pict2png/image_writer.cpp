#include "pict2png/image_writer.h"

#include "pict2png/image_writer_netpbm.h"
#include "pict2png/image_writer_png.h"

namespace pict2png {

std::unique_ptr<ImageWriter> MakeImageWriter(OutputFormat format, const EncoderOptions& options) {
  if (IsVectorFormat(format)) return nullptr;
  if (format != OutputFormat::kPng) return std::make_unique<NetpbmWriter>(format);
  return std::make_unique<PngWriter>(options);
}

}  // namespace pict2png
