// 'raw ': uncompressed rows. Indexed depths 1-8 (colour) and 33-40 (grey)
// read through the image's colour table; 16 is 5-5-5, 24 RGB, 32 ARGB.
#include "render/quicktime/codec_entries.h"

namespace pictrender::qt {

namespace {

// Rows are as long as their pixels need; writers that pad them to an even
// or a four-byte length show it by a data size of exactly that many rows.
std::size_t RowBytes(std::size_t minimum, std::size_t height, std::size_t size) {
  for (std::size_t align : {std::size_t{2}, std::size_t{4}}) {
    const std::size_t padded = (minimum + align - 1) / align * align;
    if (padded != minimum && padded * height == size) return padded;
  }
  return minimum;
}

}  // namespace

DecodeStatus DecodeRaw(const CodecInput& in, DecodedImage* out) {
  const ImageDescription& d = in.description;
  const int depth = d.depth;
  int bits = 0;
  if (depth == 1 || depth == 2 || depth == 4 || depth == 8) bits = depth;
  else if (depth == 33 || depth == 34 || depth == 36 || depth == 40) bits = depth - 32;
  else if (depth == 16 || depth == 24 || depth == 32) bits = depth;
  else return DecodeStatus::kCorrupt;
  if (d.width <= 0 || d.height <= 0) return DecodeStatus::kCorrupt;
  const auto w = static_cast<std::size_t>(d.width);
  const auto h = static_cast<std::size_t>(d.height);
  const std::size_t minimum = (w * static_cast<std::size_t>(bits) + 7) / 8;
  const std::size_t rowBytes = RowBytes(minimum, h, in.size);
  if (in.size / rowBytes < h) return DecodeStatus::kCorrupt;  // uncompressed: exactly the rows, checked first
  if (DecodeStatus s = AllocateImage(d.width, d.height, in.limits, out); s != DecodeStatus::kOk) return s;

  if (bits <= 8) {
    const Palette palette = DescriptionPalette(d, bits);
    const unsigned mask = (1u << bits) - 1u;
    for (std::size_t y = 0; y < h; ++y) {
      const std::uint8_t* row = in.data + y * rowBytes;
      for (std::size_t x = 0; x < w; ++x) {
        const std::size_t bit = x * static_cast<std::size_t>(bits);
        const unsigned index = (row[bit / 8] >> (8 - bits - static_cast<int>(bit % 8))) & mask;
        const auto& c = palette.entries[index];
        PutPixel(out, x, y, c[0], c[1], c[2], c[3]);
      }
    }
    return DecodeStatus::kOk;
  }
  // Writers leave the alpha byte of 32-bit pixels 0 when they mean no
  // alpha, so an image whose alpha bytes are all 0 is opaque.
  bool anyAlpha = false;
  if (bits == 32) {
    for (std::size_t y = 0; y < h && !anyAlpha; ++y) {
      for (std::size_t x = 0; x < w; ++x) {
        if (in.data[y * rowBytes + x * 4] != 0) {
          anyAlpha = true;
          break;
        }
      }
    }
  }
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* row = in.data + y * rowBytes;
    for (std::size_t x = 0; x < w; ++x) {
      if (bits == 16) {
        const unsigned v = Be16(row + x * 2);
        PutPixel(out, x, y, Widen5(v >> 10), Widen5(v >> 5), Widen5(v));
      } else if (bits == 24) {
        PutPixel(out, x, y, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
      } else {
        const std::uint8_t* p = row + x * 4;
        PutPixel(out, x, y, p[1], p[2], p[3], anyAlpha ? p[0] : 255);
      }
    }
  }
  return DecodeStatus::kOk;
}

}  // namespace pictrender::qt
