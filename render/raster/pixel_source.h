// What a drawing paints: source pixels for any run of device pixels. A
// bitmap's mapped rows, a pattern, a QuickTime image; the port combines
// them with the canvas through the transfer mode.
#pragma once

#include <cstdint>

#include "render/raster/pixel.h"

namespace pictrender {

class PixelSource {
 public:
  virtual ~PixelSource() = default;
  // Source pixels of device row y, columns x .. x + n - 1, into out[0..n).
  // Rows are asked for top to bottom. Alpha is coverage: 0 leaves the
  // destination as it is (outside the source's own bounds, say), 255 takes
  // the mode's result, a share between takes that share of it.
  virtual void Row(std::int32_t y, std::int32_t x, std::int32_t n, Rgba8* out) = 0;
  // True when every pixel Row would give is one opaque colour, put in
  // *color: the port then fills spans without asking for rows.
  virtual bool Solid(Rgba8* /*color*/) const { return false; }
};

// A share of coverage for each of a source's own pixels (a QuickTime
// matte over the bitmap of an UncompressedQuickTime record): x and y count
// from the source's top left; 255 full, 0 none.
class SourceCoverage {
 public:
  virtual ~SourceCoverage() = default;
  virtual std::uint8_t At(std::int64_t x, std::int64_t y) const = 0;
};

// What a coverage paint takes (text's glyphs): for device row y, columns
// x .. x + n - 1, each pixel's coverage, 0 none to 255 full. Rows are asked
// for top to bottom.
class CoverageSource {
 public:
  virtual ~CoverageSource() = default;
  virtual void Row(std::int32_t y, std::int32_t x, std::int32_t n, std::uint8_t* out) = 0;
};

// One colour everywhere.
class SolidSource final : public PixelSource {
 public:
  explicit SolidSource(Rgba8 c) : color_(c) { color_.a = 255; }
  void Row(std::int32_t, std::int32_t, std::int32_t n, Rgba8* out) override {
    for (std::int32_t i = 0; i < n; ++i) out[i] = color_;
  }
  bool Solid(Rgba8* color) const override {
    *color = color_;
    return true;
  }

 private:
  Rgba8 color_;
};

}  // namespace pictrender
