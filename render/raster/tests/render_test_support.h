// What the raster tests share: a picture's bytes parsed and rendered, and
// the filter's lines for the same bytes as pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/model/picture_parser.h"
#include "render/raster/picture_player.h"
#include "support/picture_builder.h"

namespace pictest {

struct Rendered {
  Bytes file;  // the parsed picture points into it
  pictrender::Picture picture;
  pictrender::ParseStatus parse = pictrender::ParseStatus::kNotAPicture;
  pictrender::RenderOutcome out;

  pictrender::Rgba8 At(int x, int y) const { return out.canvas.At(x, y); }
  const pictrender::KindCount& Kind(const std::string& name) const;
  bool HasWarning(const std::string& part) const;
};

std::unique_ptr<Rendered> Render(Bytes file, const pictrender::RenderOptions& options = {});

// The filter's image of a picture: every line as RGB pixels (indexed lines
// through the palette it sent, 1-bit lines without one black on white), a
// 16-bit image's components widened by bit replication as pict2png maps them.
struct FilterImage {
  bool ok = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<pictrender::Rgba8> pixels;
  pictrender::Rgba8 At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
FilterImage FilterPixels(const Bytes& file, std::int16_t fileId);

// The first place where the canvas and the filter's image differ, or "".
std::string FirstDifference(const pictrender::Canvas& canvas, const FilterImage& image);

inline pictrender::Rgba8 Px(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return pictrender::Rgba8{r, g, b, 255}; }

}  // namespace pictest
