// One renderer fuzz input: the picture's bytes drawn through the C entries on
// a canvas of at most maxPixels, and drawn again at the scale that fits when
// it asks for more, so that its drawing is exercised too. Shared by the
// fuzzer and the suite's replay of the committed findings.
#ifndef PICTFILTER_FUZZ_RENDER_FUZZ_RUN_H
#define PICTFILTER_FUZZ_RENDER_FUZZ_RUN_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "pictfilter/pictrender.h"

namespace pictfuzz {

// A failed render's result must say why and hold no pixels; a drawn one's
// buffer must be within the limit and readable to its last byte (the
// sanitizers see a short one).
inline const char* CheckRenderResult(const PictRenderResult* r, int status, std::uint64_t maxPixels) {
  if (r == nullptr) return "no result";
  if (status == PICTRENDER_OK) {
    if (r->pixels == nullptr) return "drawn without pixels";
    if (std::uint64_t{r->width} * r->height > maxPixels) return "canvas past max_pixels";
    volatile std::uint8_t sink = 0;
    const std::size_t bytes = static_cast<std::size_t>(r->stride) * r->height;
    for (std::size_t i = 0; i < bytes; i += 4099) sink = static_cast<std::uint8_t>(sink ^ r->pixels[i]);
    if (bytes != 0) sink = static_cast<std::uint8_t>(sink ^ r->pixels[bytes - 1]);
  } else if (r->pixels != nullptr) {
    return "pixels with a failure";
  } else if (r->error == nullptr) {
    return "a failure without its message";
  }
  return nullptr;
}

// Returns the first fault seen, or nullptr.
inline const char* RunRenderInput(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels) {
  PictRenderOptions o;
  pictrender_default_options(&o);
  o.max_pixels = maxPixels;
  o.pixel_format = size != 0 && (data[size - 1] & 1) != 0 ? PICTRENDER_RGB8 : PICTRENDER_RGBA8;
  // The printer's reading too (comments followed), chosen by another bit.
  if (size != 0 && (data[size - 1] & 2) != 0) o.flags |= PICTRENDER_FLAG_PRINT;
  PictRenderResult* r = nullptr;
  int status = pictrender_render(data, size, &o, &r);
  const char* fault = CheckRenderResult(r, status, maxPixels);
  if (fault == nullptr && status == PICTRENDER_TOO_LARGE && r->width != 0 && r->height != 0) {
    const double frame = std::max(1.0, static_cast<double>(r->frame_right - r->frame_left)) *
                         std::max(1.0, static_cast<double>(r->frame_bottom - r->frame_top));
    pictrender_free(r);
    r = nullptr;
    o.scale = std::sqrt(static_cast<double>(maxPixels) / frame) * 0.9;
    status = pictrender_render(data, size, &o, &r);
    if (status != PICTRENDER_TOO_LARGE) fault = CheckRenderResult(r, status, maxPixels);
  }
  pictrender_free(r);
  return fault;
}

}  // namespace pictfuzz

#endif
