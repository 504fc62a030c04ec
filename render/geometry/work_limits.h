// Limits shared by every part of the renderer, so each exists once.
#pragma once

#include <cstdint>

namespace pictrender {

// The canvas limit when the caller gives none: 2^26 pixels (8192 x 8192), a
// 256 MiB RGBA canvas, so that a default render stays under 512 MiB resident
// and about a second of drawing. The C API's PICTRENDER_DEFAULT_MAX_PIXELS.
inline constexpr std::uint64_t kDefaultMaxPixels = std::uint64_t{1} << 26;

}  // namespace pictrender
