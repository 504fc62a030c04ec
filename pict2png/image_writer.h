// What the converter hands an image encoder: the image's layout once, before
// the first row, then one row at a time, so that only one row is ever held.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace pict2png {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

enum class PixelKind {
  kBilevel,  // 1 bit per pixel, most significant first, a set bit is black
  kIndexed,  // palette indices packed at bitsPerPixel (1, 4 or 8)
  kRgb,      // three bytes per pixel, red first
  kRgba,     // four bytes per pixel, red first, straight alpha last
};

struct ImageLayout {
  std::uint32_t width = 0;   // pixels written per row (rows may hold more)
  std::uint32_t height = 0;
  PixelKind kind = PixelKind::kRgb;
  int bitsPerPixel = 24;
  std::vector<Rgb> palette;  // kIndexed: the palette as the filter sent it
  double hDpi = 0, vDpi = 0;  // 0: no resolution
};

enum class OutputFormat { kPng, kPpm, kPgm, kPbm, kPnm /* PBM for bilevel, else PPM */, kSvg, kPdf };

// SVG and PDF: documents the renderer writes whole, not images in rows.
inline bool IsVectorFormat(OutputFormat f) { return f == OutputFormat::kSvg || f == OutputFormat::kPdf; }

// How hard and on how many threads a compressing encoder works.
struct EncoderOptions {
  int level = 0;          // 1 (fastest) to 9 (smallest); 0: the encoder's default
  unsigned threads = 0;   // 0: one per hardware thread
};

class ImageWriter {
 public:
  virtual ~ImageWriter() = default;
  // Writes the image's head to `out`, which stays the caller's.
  virtual bool Begin(std::FILE* out, const ImageLayout& layout, std::string* why) = 0;
  // One row in the layout's packing; bytes past `width` pixels are ignored.
  virtual bool WriteRow(const std::uint8_t* row, std::string* why) = 0;
  virtual bool Finish(std::string* why) = 0;
};

// Null when this build has no encoder for the format (and for SVG and PDF).
std::unique_ptr<ImageWriter> MakeImageWriter(OutputFormat format, const EncoderOptions& options = {});

// The palette index of pixel x of a packed row.
inline unsigned PackedIndex(const std::uint8_t* row, std::uint32_t x, int bits) {
  switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
    default: return row[x];
  }
}

}  // namespace pict2png
