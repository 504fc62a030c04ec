// What the codecs share: a bounded big-endian reader, the image allocation
// that honours the pixel limit, colour tables and the PackBits run rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "render/quicktime/quicktime_image.h"

namespace pictrender::qt {

// Reads big-endian fields from [data, data + size); every read says whether
// the bytes were there, and a failed read leaves the position unchanged.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return size_ - pos_; }
  const std::uint8_t* Here() const { return data_ + pos_; }
  bool Has(std::size_t n) const { return n <= size_ - pos_; }

  bool Skip(std::size_t n) {
    if (!Has(n)) return false;
    pos_ += n;
    return true;
  }
  bool U8(std::uint8_t* v) {
    if (!Has(1)) return false;
    *v = data_[pos_++];
    return true;
  }
  bool U16(std::uint16_t* v) {
    if (!Has(2)) return false;
    *v = static_cast<std::uint16_t>(data_[pos_] << 8 | data_[pos_ + 1]);
    pos_ += 2;
    return true;
  }
  bool U24(std::uint32_t* v) {
    if (!Has(3)) return false;
    *v = std::uint32_t{data_[pos_]} << 16 | std::uint32_t{data_[pos_ + 1]} << 8 | data_[pos_ + 2];
    pos_ += 3;
    return true;
  }
  bool U32(std::uint32_t* v) {
    if (!Has(4)) return false;
    *v = std::uint32_t{data_[pos_]} << 24 | std::uint32_t{data_[pos_ + 1]} << 16 |
         std::uint32_t{data_[pos_ + 2]} << 8 | data_[pos_ + 3];
    pos_ += 4;
    return true;
  }
  bool S16(std::int16_t* v) {
    std::uint16_t u = 0;
    if (!U16(&u)) return false;
    *v = static_cast<std::int16_t>(u);
    return true;
  }
  bool S32(std::int32_t* v) {
    std::uint32_t u = 0;
    if (!U32(&u)) return false;
    *v = static_cast<std::int32_t>(u);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

inline std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
inline std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[1] << 8 | p[0]); }
inline std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return std::uint32_t{static_cast<std::uint8_t>(a)} << 24 | std::uint32_t{static_cast<std::uint8_t>(b)} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(c)} << 8 | std::uint32_t{static_cast<std::uint8_t>(d)};
}

// What every codec entry receives.
struct CodecInput {
  const ImageDescription& description;
  const std::uint8_t* data;
  std::size_t size;
  const DecodeLimits& limits;
};

using CodecEntry = DecodeStatus (*)(const CodecInput& in, DecodedImage* out);

// Whether an image of width × height may be decoded: kCorrupt for a
// non-positive size, kTooLarge past the pixel limit, kOverWorkLimit past
// the work left, kOk otherwise. Allocates nothing.
DecodeStatus CheckSize(std::int64_t width, std::int64_t height, const DecodeLimits& limits);
// The same for a size the data's own header gives (the image-file formats,
// Targa, BMP, MacPaint): also kCorrupt when it is wider or taller than
// the description, whose size the image is placed by before it is decoded.
DecodeStatus CheckHeaderSize(std::int64_t width, std::int64_t height, const CodecInput& in);
// False when `size` bytes cannot hold width × height pixels at the
// format's best of `pixelsPerByte` pixels per byte.
bool DataCanHold(std::size_t size, std::int64_t width, std::int64_t height, std::uint64_t pixelsPerByte);

// Sizes *out to width × height pixels, every byte `fill` (CheckSize first).
// kTooLarge also when memory runs out.
DecodeStatus AllocateImage(std::int64_t width, std::int64_t height, const DecodeLimits& limits, DecodedImage* out,
                           std::uint8_t fill = 0);

inline void PutPixel(DecodedImage* img, std::size_t x, std::size_t y, std::uint8_t r, std::uint8_t g,
                     std::uint8_t b, std::uint8_t a = 255) {
  std::uint8_t* p = img->rgba.data() + (y * static_cast<std::size_t>(img->width) + x) * 4;
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

// A colour table as RGBA, entries beyond `count` black.
struct Palette {
  std::array<std::array<std::uint8_t, 4>, 256> entries{};
  int count = 0;
};

// The Mac's default table for an indexed depth (1, 2, 4, 8), or the grey
// ramp QuickTime uses for depths 33, 34, 36 and 40 (index 0 white).
Palette DefaultPalette(int depth);
// The table an indexed image is drawn with: the one after the description
// when clutId is 0 and a well-formed one is there, the default otherwise.
Palette DescriptionPalette(const ImageDescription& description, int bitsPerPixel);
// Reads a colour table record (ctSeed, ctFlags, ctSize, entries of value and
// 16-bit components). False when it does not fit.
bool ReadColorTable(const std::uint8_t* data, std::size_t size, Palette* out);

// The bits per pixel of an indexed depth: 1-8 as they are, 33-40 grey.
inline int IndexedBits(int depth) { return depth > 32 ? depth - 32 : depth; }

// Unpacks PackBits bytes from *src into exactly dstSize bytes. False when
// the source ends first or a run overshoots the row.
bool UnpackBits(const std::uint8_t** src, const std::uint8_t* srcEnd, std::uint8_t* dst, std::size_t dstSize);

// Five bits of a 5-5-5 pixel widened to eight.
inline std::uint8_t Widen5(unsigned v) {
  v &= 0x1Fu;
  return static_cast<std::uint8_t>(v << 3 | v >> 2);
}

}  // namespace pictrender::qt
