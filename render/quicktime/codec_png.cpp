// 'png ': a PNG stream, through libpng's simplified reader, which reports
// errors by its return value rather than by jumping out of our frames. The
// header is read first and its size checked before the rows are.
//
// The pixels are drawn as stored, as every other codec's are: the reader
// would correct them by the file's gamma and colour chunks (a gAMA of
// 1/1.8 brightens 128 to 145), so those chunks are left out of the stream
// it reads, and 16-bit samples are taken as the same encoding as 8-bit.
#include <png.h>

#include <cstring>
#include <vector>

#include "render/quicktime/codec_entries.h"

namespace pictrender::qt {

namespace {

bool IsColourChunk(const std::uint8_t* type) {
  return std::memcmp(type, "gAMA", 4) == 0 || std::memcmp(type, "cHRM", 4) == 0 ||
         std::memcmp(type, "sRGB", 4) == 0 || std::memcmp(type, "iCCP", 4) == 0;
}

// The stream without its gamma and colour chunks; the input as it is when
// it has none (or is not a chunk sequence the reader would accept anyway).
bool WithoutColourChunks(const CodecInput& in, std::vector<std::uint8_t>* copy) {
  constexpr std::size_t kSignature = 8;
  if (in.size < kSignature) return false;
  bool any = false;
  for (std::size_t at = kSignature; in.size - at >= 12;) {
    const std::uint32_t length = Be32(in.data + at);
    if (length > in.size - at - 12) break;
    if (IsColourChunk(in.data + at + 4)) any = true;
    at += 12 + std::size_t{length};
  }
  if (!any) return false;
  copy->assign(in.data, in.data + kSignature);
  std::size_t at = kSignature;
  while (in.size - at >= 12) {
    const std::uint32_t length = Be32(in.data + at);
    if (length > in.size - at - 12) break;
    const std::size_t chunk = 12 + std::size_t{length};
    if (!IsColourChunk(in.data + at + 4)) copy->insert(copy->end(), in.data + at, in.data + at + chunk);
    at += chunk;
  }
  copy->insert(copy->end(), in.data + at, in.data + in.size);  // a cut last chunk stays for the reader to refuse
  return true;
}

}  // namespace

DecodeStatus DecodePng(const CodecInput& in, DecodedImage* out) {
  std::vector<std::uint8_t> stripped;
  const bool useCopy = WithoutColourChunks(in, &stripped);
  const std::uint8_t* data = useCopy ? stripped.data() : in.data;
  const std::size_t size = useCopy ? stripped.size() : in.size;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    png_image_free(&image);
    return DecodeStatus::kCorrupt;
  }
  image.format = PNG_FORMAT_RGBA;
  // Without this flag 16-bit samples would be taken as linear and encoded.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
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
