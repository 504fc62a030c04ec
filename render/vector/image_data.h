// Images as a document embeds them: RGBA rows as PNG bytes, and bytes as
// base64 for a data URI.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/vector/vector_surface.h"

namespace pictrender {

// An 8-bit RGBA PNG of the image (straight alpha), empty when the image is
// empty or its rows do not match its size.
std::vector<std::uint8_t> EncodePng(const VectorImage& image);

std::string Base64(const std::vector<std::uint8_t>& bytes);

}  // namespace pictrender
