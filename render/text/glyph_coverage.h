// Anti-aliased coverage of FreeType outlines, delivered to a CoverageSink as
// runs, or gathered into a mask where styles combine coverages.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <vector>

#include "render/text/text_engine.h"

namespace pictrender {

// The glyphs of one stretch of a line gathered into one outline (26.6
// pixels, y up, relative to a device pixel origin), so that overlapping
// glyphs cover their shared pixels once and not twice. Glyphs must be of one
// orientation for that; Append takes them as FreeType loads them and turns
// those of the other orientation round.
class OutlineBatch {
 public:
  // FreeType counts an outline's points in a short; its spans' x too, so a
  // batch stays within this many pixels of its origin.
  static constexpr int kMaxPoints = 32000;
  static constexpr std::int32_t kMaxReach = 32000;

  bool Fits(const FT_Outline& outline) const { return Fits(outline.n_points, outline.n_contours); }
  bool Fits(int points, int contours) const;
  void Append(FT_Outline* outline);  // reorients `outline` in place first
  bool Empty() const { return contours_.empty(); }
  void Clear();
  FT_Outline View();  // valid until the next Append or Clear

 private:
  std::vector<FT_Vector> points_;
  std::vector<char> tags_;
  std::vector<short> contours_;
};

// Device pixel (x, y) that a batch's (0, 0) stands for.
struct DeviceOrigin {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// Renders with the nonzero rule straight to runs on the sink, within its
// wanted area; the pixels rasterised count as the sink's work.
void RenderOutlineToSink(FT_Library library, FT_Outline* outline, DeviceOrigin origin, const CoverageSink& sink);

// Coverage over a box of raster pixels (x right, y up, relative to the
// origin): row r is raster y = bottom + r.
struct CoverageMask {
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> alpha;  // width × height, row by row
};

// The box of `outline`'s control points, grown by `grow` pixels on every side
// and `shiftRight`/`shiftDown` more to the right and below, cut to the
// sink's wanted area (an empty mask when none of it is wanted, or when the
// sink's work limit is passed); false when it leaves the raster's reach or
// holds more than `maxPixels`. The mask's pixels count as the sink's work.
bool MaskBoxFor(const FT_Outline& outline, std::int32_t grow, std::int32_t shiftRight, std::int32_t shiftDown,
                std::int64_t maxPixels, DeviceOrigin origin, const CoverageSink& sink, CoverageMask* mask);

// Renders `outline` into `mask`, keeping the larger coverage where the mask
// already has some.
void RenderOutlineToMask(FT_Library library, FT_Outline* outline, CoverageMask* mask);

// Delivers the mask's nonzero pixels as runs.
void EmitMask(const CoverageMask& mask, DeviceOrigin origin, const CoverageSink& sink);

}  // namespace pictrender
