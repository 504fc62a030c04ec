// The pixels a picture is drawn on: width × height RGBA8, rows top down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/raster/pixel.h"

namespace pictrender {

struct Canvas {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<Rgba8> pixels;  // width × height

  // May throw std::bad_alloc; the size is checked against the limit first.
  void Reset(std::int32_t w, std::int32_t h, Rgba8 fill);
  Rgba8& At(std::int32_t x, std::int32_t y) {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
  const Rgba8& At(std::int32_t x, std::int32_t y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// dst[0..n) = c, a block of pixels a store rather than one.
void FillPixels(Rgba8* dst, std::size_t n, Rgba8 c);

}  // namespace pictrender
