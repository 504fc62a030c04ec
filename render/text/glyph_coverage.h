// Anti-aliased coverage of FreeType outlines, delivered to a CoverageSink as
// runs, or gathered into a mask where styles combine coverages.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstddef>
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
  // Points [firstPoint, firstPoint + points) of `from` with their contours
  // [firstContour, firstContour + contours), as they are there.
  void AppendFrom(const OutlineBatch& from, std::size_t firstPoint, std::size_t points, std::size_t firstContour,
                  std::size_t contours);
  std::size_t PointCount() const { return points_.size(); }
  std::size_t ContourCount() const { return contours_.size(); }
  const FT_Vector* Points() const { return points_.data(); }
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

// RenderOutlineToSink in two steps, for a batch drawn in parts: the raster
// box it renders in (the outline's box within the reach and the wanted
// area), its pixels counted as the sink's work, false when none is wanted
// or the work limit is passed; and the rendering of an outline in it.
bool OutlineClip(const FT_Outline& outline, DeviceOrigin origin, const CoverageSink& sink, FT_BBox* clip);
void RenderOutlineInClip(FT_Library library, FT_Outline* outline, DeviceOrigin origin, const CoverageSink& sink,
                         const FT_BBox& clip);

// Coverage over a box of raster pixels (x right, y up, relative to the
// origin): row r is raster y = bottom + r.
struct CoverageMask {
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> alpha;  // width × height, row by row
  // When sized as alpha: 1 where the rasterizer gave the pixel, which it
  // may do with a coverage of 0 (a run's box counts such pixels too).
  std::vector<std::uint8_t> delivered;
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

// For tests: whether the FreeType engine draws plain glyphs from its cache
// of their coverage (on unless turned off); the pixels are the same either
// way.
void SetGlyphCoverageCache(bool on);

// Delivers the mask's nonzero pixels as runs.
void EmitMask(const CoverageMask& mask, DeviceOrigin origin, const CoverageSink& sink);

// Delivers the mask's delivered pixels moved by (dx, dy) raster pixels,
// those within `clip` (raster pixels, as OutlineClip gives it), as runs.
void EmitMaskInClip(const CoverageMask& mask, std::int64_t dx, std::int64_t dy, const FT_BBox& clip,
                    DeviceOrigin origin, const CoverageSink& sink);

}  // namespace pictrender
