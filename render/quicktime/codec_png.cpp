// 'png ': a PNG stream, through libpng's simplified reader, which reports
// errors by its return value rather than by jumping out of our frames. The
// header is read first and its size checked before the rows are.
#include <png.h>

#include "render/quicktime/codec_entries.h"

namespace pictrender::qt {

DecodeStatus DecodePng(const CodecInput& in, DecodedImage* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, in.data, in.size)) {
    png_image_free(&image);
    return DecodeStatus::kCorrupt;
  }
  image.format = PNG_FORMAT_RGBA;
  // The filtered rows are at least a filter byte and a bit per pixel each,
  // and deflate packs at most 1032 bytes into one (a 258-byte match in
  // two one-bit codes): fewer bytes than that cannot hold the image.
  const std::uint64_t leastRows = std::uint64_t{image.height} * (1 + (std::uint64_t{image.width} + 7) / 8);
  DecodeStatus s = CheckHeaderSize(image.width, image.height, in);
  if (s == DecodeStatus::kOk && leastRows / 1032 > in.size) s = DecodeStatus::kCorrupt;
  if (s == DecodeStatus::kOk) s = AllocateImage(image.width, image.height, in.limits, out);
  if (s != DecodeStatus::kOk) {
    png_image_free(&image);
    return s;
  }
  const int ok = png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr);
  png_image_free(&image);
  return ok ? DecodeStatus::kOk : DecodeStatus::kCorrupt;
}

}  // namespace pictrender::qt
