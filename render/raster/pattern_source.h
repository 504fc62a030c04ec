// The pen, fill and background patterns as pixels: 8 × 8 one-bit patterns,
// full pixel patterns from their pixel map, RGB patterns as their colour.
// Every pattern is aligned, as QuickDraw aligns it, to the port's pixel
// image: its cell (0, 0) at the canvas's top-left (the coordinate frame's
// top-left), whatever the Origin opcodes do, so a pattern runs on unbroken
// across shapes that touch. One pattern cell is one picture point, so at a
// canvas scale s every cell covers s × s device pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "render/model/picture_ops.h"
#include "render/raster/graphics_port.h"
#include "render/raster/pixel_source.h"

namespace pictrender {

// A full pixel pattern's pixels, decoded once.
struct PatternTile {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<Rgba8> pixels;  // width × height, rows top down
};

// Decodes a type 1 pattern's pixel map. False (and `out` empty) when the
// map cannot be read or is larger than 256 × 256: the one-bit pattern
// stands in for it then.
bool DecodePatternTile(const Picture& picture, const PatternSpec& pattern, PatternTile* out);

// How a pattern's pixels reach the transfer mode.
enum class PatternColors : std::uint8_t {
  kBits,       // one-bit patterns as black and white: the Boolean modes colour them
  kColorized,  // one-bit patterns already in the foreground and background colours
};

class PatternPixels final : public PixelSource {
 public:
  // `tile`: the decoded pixel map of a type 1 pattern, or null (the one-bit
  // pattern is used). It must outlive the source.
  PatternPixels(const PatternSpec& pattern, const PatternTile* tile, const GraphicsPort& port, PatternColors colors);
  void Row(std::int32_t y, std::int32_t x, std::int32_t n, Rgba8* out) override;
  // An RGB pattern, or a one-bit pattern all set or all clear.
  bool Solid(Rgba8* color) const override;

  // Whether the pixels are the pattern's own colours (pixel and RGB
  // patterns), which the foreground and background do not tint.
  bool OwnColors() const { return solid_ || tile_ != nullptr; }

 private:
  // The pattern cell column or row of a device column or row.
  std::int64_t CellH(std::int64_t x) const;
  std::int64_t CellV(std::int64_t y) const;

  Pattern8 bits_{};
  const PatternTile* tile_ = nullptr;
  bool solid_ = false;
  Rgba8 color_{};
  Rgba8 setPixel_{0, 0, 0, 255};
  Rgba8 clearPixel_{255, 255, 255, 255};
  std::int64_t canvasW_, canvasH_, frameW_, frameH_;
};

}  // namespace pictrender
