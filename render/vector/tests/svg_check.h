// What the vector tests check an SVG with: expat's parse (well-formed, and
// its text elements), rsvg-convert's rendering read back with libpng, and
// the comparison with the raster canvas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/raster/canvas.h"

namespace pictest {

struct SvgParse {
  bool wellFormed = false;
  std::string error;
  std::vector<std::string> texts;     // each <text>'s characters
  std::vector<std::string> comments;  // each comment
  std::uint32_t elements = 0;
  std::uint32_t paths = 0, images = 0, clipPaths = 0, patterns = 0;
};
SvgParse ParseSvg(const std::string& svg);

// The SVG drawn by rsvg-convert at `dpi` (72: one pixel a point) over
// white; false (and `why`) when rsvg-convert is not installed or fails.
// A failure, or anything it says on its standard error, fails the test.
bool RasteriseSvg(const std::string& svg, const std::string& name, pictrender::Canvas* out, std::string* why,
                  int dpi = 72);

// The share of pixels within 2 levels of the canvas's, a pixel also
// matching where the other image has such a pixel within one pixel of it
// (edges that either side draws a pixel further) with `edgeTolerance`.
double MatchingShare(const pictrender::Canvas& raster, const pictrender::Canvas& vector, bool edgeTolerance = true);

}  // namespace pictest
