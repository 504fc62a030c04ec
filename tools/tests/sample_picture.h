// The bundled sample picture, samples/sunset.pict: an 8-bit PackBitsRect
// picture with a 256-colour table, built with the project's picture builder.
#pragma once

#include "support/picture_builder.h"

namespace p2ptest {

inline constexpr int kSampleWidth = 160, kSampleHeight = 120;

pictest::Bytes SamplePicture();

}  // namespace p2ptest
