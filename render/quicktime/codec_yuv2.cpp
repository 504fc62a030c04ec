// 'yuv2' (Component Video): 4:2:2, four bytes per pair of pixels, Y0 U Y1
// V, the chroma signed (0 is grey). Converted with the ITU-R BT.601 matrix
// at video range (luma 16-235).
#include "render/quicktime/codec_entries.h"

namespace pictrender::qt {

namespace {

std::uint8_t Clamp(std::int32_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Fixed point with 16 fraction bits; the constants are the matrix's.
void ToRgb(int y, int u, int v, std::uint8_t rgb[3]) {
  const std::int32_t c = (y - 16) * 76309;  // 1.164
  constexpr std::int32_t kHalf = 1 << 15;
  rgb[0] = Clamp((c + 104597 * v + kHalf) >> 16);              // 1.596
  rgb[1] = Clamp((c - 25675 * u - 53279 * v + kHalf) >> 16);   // 0.392, 0.813
  rgb[2] = Clamp((c + 132201 * u + kHalf) >> 16);              // 2.017
}

}  // namespace

DecodeStatus DecodeComponentVideo(const CodecInput& in, DecodedImage* out) {
  const ImageDescription& d = in.description;
  if (d.width <= 0 || d.height <= 0) return DecodeStatus::kCorrupt;
  const auto w = static_cast<std::size_t>(d.width);
  const auto h = static_cast<std::size_t>(d.height);
  const std::size_t rowBytes = (w + 1) / 2 * 4;
  if (in.size / rowBytes < h) return DecodeStatus::kCorrupt;  // uncompressed: exactly the rows, checked first
  if (DecodeStatus s = AllocateImage(d.width, d.height, in.limits, out); s != DecodeStatus::kOk) return s;
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* row = in.data + y * rowBytes;
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* pair = row + x / 2 * 4;
      std::uint8_t rgb[3];
      ToRgb(pair[(x % 2) * 2], static_cast<std::int8_t>(pair[1]), static_cast<std::int8_t>(pair[3]), rgb);
      PutPixel(out, x, y, rgb[0], rgb[1], rgb[2]);
    }
  }
  return DecodeStatus::kOk;
}

}  // namespace pictrender::qt
