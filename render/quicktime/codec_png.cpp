// 'png ': a PNG stream, through libpng's simplified reader (the library
// opened on the first PNG image, render/loader/), which reports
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

#include "render/loader/library_loader.h"
#include "render/quicktime/codec_entries.h"

#ifndef PICTRENDER_PNG_LIBRARY
#define PICTRENDER_PNG_LIBRARY "libpng16.so.16"
#endif

namespace pictrender::qt {

namespace {

#define PICTRENDER_PNG_ENTRIES(X) X(png_image_begin_read_from_memory) X(png_image_finish_read) X(png_image_free)

struct PngEntries {
  PICTRENDER_PNG_ENTRIES(PICTRENDER_ENTRY_FIELD)
};

bool Resolve(void* library, PngEntries* e) { return true PICTRENDER_PNG_ENTRIES(PICTRENDER_ENTRY_FIND); }

// Null when libpng or one of its entries is missing.
const PngEntries* Png() {
  static LibraryEntries<PngEntries> entries(PICTRENDER_PNG_LIBRARY, Resolve);
  return entries.Get();
}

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
  const PngEntries* p = Png();
  if (p == nullptr) return DecodeStatus::kUnsupportedCodec;  // no libpng here: the fallback is drawn
  std::vector<std::uint8_t> stripped;
  const bool useCopy = WithoutColourChunks(in, &stripped);
  const std::uint8_t* data = useCopy ? stripped.data() : in.data;
  const std::size_t size = useCopy ? stripped.size() : in.size;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!p->png_image_begin_read_from_memory(&image, data, size)) {
    p->png_image_free(&image);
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
    p->png_image_free(&image);
    return s;
  }
  const int ok = p->png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr);
  p->png_image_free(&image);
  return ok ? DecodeStatus::kOk : DecodeStatus::kCorrupt;
}

}  // namespace pictrender::qt
