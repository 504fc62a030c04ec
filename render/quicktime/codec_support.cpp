#include "render/quicktime/codec_support.h"

#include <new>

namespace pictrender::qt {

DecodeStatus CheckSize(std::int64_t width, std::int64_t height, const DecodeLimits& limits) {
  if (width <= 0 || height <= 0) return DecodeStatus::kCorrupt;
  // Both fit 32 bits here, so the product cannot overflow 64.
  if (width > INT32_MAX || height > INT32_MAX) return DecodeStatus::kTooLarge;
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > limits.maxPixels || pixels > SIZE_MAX / 4) return DecodeStatus::kTooLarge;
  if (pixels > limits.workUnits) return DecodeStatus::kOverWorkLimit;
  return DecodeStatus::kOk;
}

DecodeStatus CheckHeaderSize(std::int64_t width, std::int64_t height, const CodecInput& in) {
  if (width > in.description.width || height > in.description.height) return DecodeStatus::kCorrupt;
  return CheckSize(width, height, in.limits);
}

bool DataCanHold(std::size_t size, std::int64_t width, std::int64_t height, std::uint64_t pixelsPerByte) {
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return true;  // CheckSize's to refuse
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  return (pixels - 1) / pixelsPerByte < size;
}

DecodeStatus AllocateImage(std::int64_t width, std::int64_t height, const DecodeLimits& limits, DecodedImage* out,
                           std::uint8_t fill) {
  if (DecodeStatus s = CheckSize(width, height, limits); s != DecodeStatus::kOk) return s;
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  try {
    out->rgba.assign(static_cast<std::size_t>(pixels) * 4, fill);
  } catch (const std::bad_alloc&) {
    out->rgba.clear();
    return DecodeStatus::kTooLarge;
  }
  out->width = static_cast<std::int32_t>(width);
  out->height = static_cast<std::int32_t>(height);
  return DecodeStatus::kOk;
}

namespace {

void Set(Palette* p, int i, std::uint8_t r, std::uint8_t g, std::uint8_t b) { p->entries[static_cast<std::size_t>(i)] = {r, g, b, 255}; }

Palette GreyRamp(int bits) {
  Palette p;
  p.count = 1 << bits;
  for (int i = 0; i < p.count; ++i) {
    const auto v = static_cast<std::uint8_t>(255 - i * 255 / (p.count - 1));
    Set(&p, i, v, v, v);
  }
  return p;
}

}  // namespace

Palette DefaultPalette(int depth) {
  Palette p;
  switch (depth) {
    case 1:
      p.count = 2;
      Set(&p, 0, 255, 255, 255);
      Set(&p, 1, 0, 0, 0);
      return p;
    case 2: {
      // The Mac's four-colour table: white, two greys, black.
      p.count = 4;
      Set(&p, 0, 0xFF, 0xFF, 0xFF);
      Set(&p, 1, 0xAC, 0xAC, 0xAC);
      Set(&p, 2, 0x55, 0x55, 0x55);
      Set(&p, 3, 0x00, 0x00, 0x00);
      return p;
    }
    case 4: {
      // The Mac's sixteen colours, in system order.
      static constexpr std::uint8_t k16[16][3] = {
          {0xFF, 0xFF, 0xFF}, {0xFC, 0xF3, 0x05}, {0xFF, 0x64, 0x02}, {0xDD, 0x08, 0x06},
          {0xF2, 0x08, 0x84}, {0x46, 0x00, 0xA5}, {0x00, 0x00, 0xD4}, {0x02, 0xAB, 0xEA},
          {0x1F, 0xB7, 0x14}, {0x00, 0x64, 0x11}, {0x56, 0x2C, 0x05}, {0x90, 0x71, 0x3A},
          {0xC0, 0xC0, 0xC0}, {0x80, 0x80, 0x80}, {0x40, 0x40, 0x40}, {0x00, 0x00, 0x00}};
      p.count = 16;
      for (int i = 0; i < 16; ++i) Set(&p, i, k16[i][0], k16[i][1], k16[i][2]);
      return p;
    }
    case 8: {
      // The 6×6×6 cube from white down (black left out), ramps of red,
      // green, blue and grey in the steps the cube skips, then black.
      p.count = 256;
      int i = 0;
      for (; i < 215; ++i) {
        Set(&p, i, static_cast<std::uint8_t>(0xFF - (i / 36) * 0x33), static_cast<std::uint8_t>(0xFF - (i / 6 % 6) * 0x33),
            static_cast<std::uint8_t>(0xFF - (i % 6) * 0x33));
      }
      static constexpr std::uint8_t kRamp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
      for (int r = 0; r < 10; ++r) Set(&p, i++, kRamp[r], 0, 0);
      for (int r = 0; r < 10; ++r) Set(&p, i++, 0, kRamp[r], 0);
      for (int r = 0; r < 10; ++r) Set(&p, i++, 0, 0, kRamp[r]);
      for (int r = 0; r < 10; ++r) Set(&p, i++, kRamp[r], kRamp[r], kRamp[r]);
      Set(&p, i, 0, 0, 0);
      return p;
    }
    case 33: return GreyRamp(1);
    case 34: return GreyRamp(2);
    case 36: return GreyRamp(4);
    case 40: return GreyRamp(8);
    default: return GreyRamp(8);
  }
}

bool ReadColorTable(const std::uint8_t* data, std::size_t size, Palette* out) {
  ByteReader r(data, size);
  std::uint32_t seed = 0;
  std::uint16_t flags = 0, ctSize = 0;
  if (!r.U32(&seed) || !r.U16(&flags) || !r.U16(&ctSize)) return false;
  const std::size_t n = std::size_t{ctSize} + 1;
  if (n > 256 || !r.Has(n * 8)) return false;
  Palette p;
  p.count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint16_t value = 0, red = 0, green = 0, blue = 0;
    r.U16(&value);
    r.U16(&red);
    r.U16(&green);
    r.U16(&blue);
    // Device tables (bit 15 of ctFlags) number their entries by position.
    const std::size_t index = (flags & 0x8000u) ? i : (value & 0xFFu);
    p.entries[index] = {static_cast<std::uint8_t>(red >> 8), static_cast<std::uint8_t>(green >> 8),
                        static_cast<std::uint8_t>(blue >> 8), 255};
    if (static_cast<int>(index) + 1 > p.count) p.count = static_cast<int>(index) + 1;
  }
  *out = p;
  return true;
}

Palette DescriptionPalette(const ImageDescription& description, int bitsPerPixel) {
  if (description.depth <= 32 && description.clutId == 0 && description.extra != nullptr) {
    Palette p;
    if (ReadColorTable(description.extra, description.extraSize, &p)) return p;
  }
  if (description.depth > 32) return DefaultPalette(32 + bitsPerPixel);
  return DefaultPalette(bitsPerPixel);
}

bool UnpackBits(const std::uint8_t** src, const std::uint8_t* srcEnd, std::uint8_t* dst, std::size_t dstSize) {
  const std::uint8_t* p = *src;
  std::size_t pos = 0;
  while (pos < dstSize) {
    if (p >= srcEnd) return false;
    const std::uint8_t f = *p++;
    if (f < 0x80) {
      const std::size_t n = std::size_t{f} + 1;
      if (n > dstSize - pos || n > static_cast<std::size_t>(srcEnd - p)) return false;
      for (std::size_t i = 0; i < n; ++i) dst[pos + i] = p[i];
      p += n;
      pos += n;
    } else if (f > 0x80) {
      const std::size_t n = 257u - f;
      if (n > dstSize - pos || p >= srcEnd) return false;
      const std::uint8_t v = *p++;
      for (std::size_t i = 0; i < n; ++i) dst[pos + i] = v;
      pos += n;
    }
  }
  *src = p;
  return true;
}

}  // namespace pictrender::qt
