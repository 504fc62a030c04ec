// The bitmap opcodes (BitsRect, BitsRgn, PackBitsRect, PackBitsRgn,
// DirectBitsRect, DirectBitsRgn) drawn as CopyBits draws them: srcRect
// mapped onto dstRect, through the mode, clipped by the clip region and
// the mask region.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/model/picture_ops.h"
#include "render/raster/graphics_port.h"
#include "render/raster/pixel_source.h"

namespace pictrender {

// One row of a pixel map, unpacked as UnpackPixelRow gives it, to pixels:
// indexed values through the colour table, a BitMap's set bits black and
// clear bits white, 16-bit x-5-5-5 and 32-bit direct pixels. `width`
// pixels from the row's start. False for a pixel layout it cannot read.
bool ConvertPixelRow(const PixMapInfo& map, const std::uint8_t* row, std::size_t rowSize, std::int32_t width,
                     Rgba8* out);

// The same for a bitmap opcode's rows, laid out as its record says.
bool ConvertBitmapRow(const BitmapOp& op, const std::uint8_t* row, std::size_t rowSize, std::int32_t width,
                      Rgba8* out);

// The srcRect coordinate CopyBits takes for device pixel `device` of the
// bitmap's dstRect on one axis (horizontal: a column; else a row): the
// source pixel under the device pixel's centre. One rule for the raster
// drawer and for a writer that enlarges a bitmap to the device grid.
std::int64_t BitmapSourceAt(const GraphicsPort& port, const BitmapOp& op, bool horizontal, std::int64_t device);

struct BitmapOutcome {
  bool drawn = false;
  std::uint64_t pixels = 0;  // device pixels visited
  std::string problem;       // why not drawn, or drawn only in part
};

// `coverage`, when given, scales each source pixel's coverage (by its
// place in the bitmap's bounds).
BitmapOutcome DrawBitmap(GraphicsPort& port, const Picture& picture, const BitmapOp& op,
                         const SourceCoverage* coverage = nullptr);

}  // namespace pictrender
