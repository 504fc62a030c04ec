// 'PNTG' (MacPaint): 720 rows of 576 one-bit pixels (1 black), each row
// PackBits to 72 bytes, after the document's 512-byte header (a version
// and the patterns), which the data holds as the file does.
#include <vector>

#include "render/quicktime/codec_entries.h"

namespace pictrender::qt {

namespace {

constexpr std::size_t kWidth = 576, kHeight = 720, kRowBytes = kWidth / 8, kHeader = 512;

bool Unpack(const std::uint8_t* data, std::size_t size, std::uint8_t* bits) {
  const std::uint8_t* p = data;
  for (std::size_t y = 0; y < kHeight; ++y) {
    if (!UnpackBits(&p, data + size, bits + y * kRowBytes, kRowBytes)) return false;
  }
  return true;
}

}  // namespace

DecodeStatus DecodeMacPaint(const CodecInput& in, DecodedImage* out) {
  // Its size is fixed; 512 + 720 × 2 bytes at the least (a row of zeros
  // is two runs), which the unpacking checks as it goes.
  if (DecodeStatus s = CheckHeaderSize(kWidth, kHeight, in); s != DecodeStatus::kOk) return s;
  std::vector<std::uint8_t> bits(kHeight * kRowBytes);
  if (in.size < kHeader || !Unpack(in.data + kHeader, in.size - kHeader, bits.data())) return DecodeStatus::kCorrupt;
  if (DecodeStatus s = AllocateImage(kWidth, kHeight, in.limits, out); s != DecodeStatus::kOk) return s;
  for (std::size_t y = 0; y < kHeight; ++y) {
    for (std::size_t x = 0; x < kWidth; ++x) {
      const bool black = (bits[y * kRowBytes + x / 8] >> (7 - x % 8)) & 1u;
      const std::uint8_t v = black ? 0 : 255;
      PutPixel(out, x, y, v, v, v);
    }
  }
  return DecodeStatus::kOk;
}

}  // namespace pictrender::qt
