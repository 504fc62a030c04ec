// 'BMP ': a Windows bitmap file. The 14-byte file header ('BM', size,
// reserved, offset of the pixels), an info header (12 bytes: 16-bit sizes;
// 40 or more: 32-bit signed width and height, planes, bits, compression),
// the colour table (BGR0 quads, BGR triples after the 12-byte header), and
// rows padded to four bytes, bottom row first unless the height is
// negative. Uncompressed (0) and bit-field (3) pixels at 1, 4, 8, 16, 24
// and 32 bits; the run-length forms are not read.
#include "render/quicktime/codec_entries.h"

namespace pictrender::qt {

namespace {

struct Field {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  static Field Of(std::uint32_t mask) {
    Field f;
    f.mask = mask;
    if (mask == 0) return f;
    while (((mask >> f.shift) & 1u) == 0) ++f.shift;
    while (f.shift + f.bits < 32 && ((mask >> (f.shift + f.bits)) & 1u)) ++f.bits;
    return f;
  }
  std::uint8_t Get(std::uint32_t v, std::uint8_t none) const {
    if (bits == 0) return none;
    const std::uint32_t x = (v & mask) >> shift;
    const int b = bits > 8 ? 8 : bits;
    const std::uint32_t top = bits > 8 ? x >> (bits - 8) : x;
    const std::uint32_t max = (1u << b) - 1u;
    return static_cast<std::uint8_t>((top * 255u + max / 2) / max);
  }
};

}  // namespace

DecodeStatus DecodeBmp(const CodecInput& in, DecodedImage* out) {
  const std::uint8_t* d = in.data;
  if (in.size < 26 || d[0] != 'B' || d[1] != 'M') return DecodeStatus::kCorrupt;
  const std::uint32_t pixelOffset = Le32(d + 10);
  const std::uint32_t infoSize = Le32(d + 14);
  if (infoSize < 12 || infoSize > in.size - 14) return DecodeStatus::kCorrupt;
  const std::uint8_t* info = d + 14;
  std::int64_t width = 0, height = 0;
  unsigned bits = 0, compression = 0, colours = 0;
  std::size_t entryBytes = 4;
  Field red, green, blue, alpha;
  if (infoSize == 12) {
    width = Le16(info + 4);
    height = Le16(info + 6);
    bits = Le16(info + 10);
    entryBytes = 3;
  } else {
    if (infoSize < 40) return DecodeStatus::kCorrupt;
    width = static_cast<std::int32_t>(Le32(info + 4));
    height = static_cast<std::int32_t>(Le32(info + 8));
    bits = Le16(info + 14);
    compression = Le32(info + 16);
    colours = Le32(info + 32);
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (compression == 1 || compression == 2) return DecodeStatus::kUnsupportedCodec;
  if (compression != 0 && compression != 3) return DecodeStatus::kCorrupt;
  if (bits == 16 || bits == 32) {
    if (compression == 3) {
      // The masks follow a 40-byte header, or are inside a longer one.
      if (14 + 40 + 12 > in.size) return DecodeStatus::kCorrupt;
      red = Field::Of(Le32(info + 40));
      green = Field::Of(Le32(info + 44));
      blue = Field::Of(Le32(info + 48));
      if (infoSize >= 56) alpha = Field::Of(Le32(info + 52));
    } else if (bits == 16) {
      red = Field::Of(0x7C00);
      green = Field::Of(0x03E0);
      blue = Field::Of(0x001F);
    } else {
      red = Field::Of(0x00FF0000);
      green = Field::Of(0x0000FF00);
      blue = Field::Of(0x000000FF);
    }
  } else if (compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) {
    return DecodeStatus::kCorrupt;
  }
  Palette palette;
  if (bits <= 8) {
    const std::size_t n = colours == 0 || colours > (1u << bits) ? (1u << bits) : colours;
    const std::size_t at = 14 + std::size_t{infoSize} + (compression == 3 && infoSize == 40 ? 12 : 0);
    if (at > in.size || n * entryBytes > in.size - at) return DecodeStatus::kCorrupt;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* q = d + at + i * entryBytes;
      palette.entries[i] = {q[2], q[1], q[0], 255};
    }
    palette.count = static_cast<int>(n);
  }
  if (DecodeStatus s = CheckHeaderSize(width, height, in); s != DecodeStatus::kOk) return s;
  // Uncompressed rows: the data holds every one of them, checked first.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  if (pixelOffset > in.size || (in.size - pixelOffset) / rowBytes < static_cast<std::uint64_t>(height))
    return DecodeStatus::kCorrupt;
  if (DecodeStatus s = AllocateImage(width, height, in.limits, out); s != DecodeStatus::kOk) return s;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* row = d + pixelOffset + (topDown ? y : h - 1 - y) * rowBytes;
    for (std::size_t x = 0; x < w; ++x) {
      if (bits <= 8) {
        const std::size_t bit = x * bits;
        const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
        const auto& c = palette.entries[index];
        PutPixel(out, x, y, c[0], c[1], c[2], 255);
      } else if (bits == 24) {
        PutPixel(out, x, y, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
      } else {
        const std::uint32_t v = bits == 16 ? Le16(row + x * 2) : Le32(row + x * 4);
        PutPixel(out, x, y, red.Get(v, 0), green.Get(v, 0), blue.Get(v, 0), alpha.Get(v, 255));
      }
    }
  }
  return DecodeStatus::kOk;
}

}  // namespace pictrender::qt
