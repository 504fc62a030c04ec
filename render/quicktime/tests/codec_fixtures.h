// One well-formed image per codec whose pixels follow from the format's
// rules, made with the libraries' own encoders or built byte by byte.
#pragma once

#include <string>
#include <vector>

#include "quicktime_test_support.h"

namespace qttest {

struct Fixture {
  std::string name;
  pictrender::ImageDescription description;
  Bytes data;
  // Bytes at the end a decoder may do without (a GIF's trailer, a PNG's
  // end chunk).
  std::size_t optionalTail = 0;
};

// 16×16, quadrants red, green, blue, white (top left, top right, bottom
// left, bottom right), through libjpeg at quality 95 without subsampling.
Fixture JpegQuadrants();
// 3×2 RGBA through libpng: row 0 red, green, blue; row 1 the same at
// alpha 0, 128, 255.
Fixture PngWithAlpha();
// 2×1 grey 32, 128 with a gamma chunk: 8-bit with gAMA 1/1.8, or 16-bit
// marked linear.
Fixture PngGreyWithGamma(bool sixteenBits);
// The same 3×2 pixels as RGB through libtiff (LZW), opaque.
Fixture TiffRgb();
// 4×2 with a 4-colour map (black, red, green, blue) through giflib; index
// 3 transparent by a graphic control block.
Fixture GifTransparent();
Fixture BmpRgb();          // 2×2, 24 bits, bottom row first
Fixture AnimationDepth8(); // see codec_rle_test.cpp for its pixels
Fixture AppleVideo();      // see codec_rpza_test.cpp
Fixture Cinepak();         // see codec_cvid_test.cpp
Fixture ComponentVideo();  // 2×1: white, black
Fixture PlanarRgb();       // 3×2, 24 bits
Fixture MacPaint();        // pixel (0,0) black, the rest white
Fixture TargaRle();        // 2×2, 32 bits with alpha, run-length, top down

std::vector<Fixture> AllFixtures();

// Pixel by pixel, the largest difference of any component.
int MaxDifference(const pictrender::DecodedImage& image, const std::vector<Rgba>& expect);

}  // namespace qttest
