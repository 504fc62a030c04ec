#include "render/raster/pattern_source.h"

#include <algorithm>

#include "render/model/picture_parser.h"
#include "render/raster/bitmap_drawing.h"

namespace pictrender {
namespace {

constexpr std::int32_t kMaxTileSide = 256;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// a mod m in [0, m) for m > 0.
std::int64_t Wrap(std::int64_t a, std::int64_t m) {
  const std::int64_t r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

bool DecodePatternTile(const Picture& picture, const PatternSpec& pattern, PatternTile* out) {
  *out = PatternTile{};
  if (pattern.pixPatType != 1) return false;
  const PixMapInfo& map = pattern.map;
  const std::int64_t w = map.bounds.Width(), h = map.bounds.Height();
  if (w <= 0 || h <= 0 || map.rowBytes == 0 || w > kMaxTileSide || h > kMaxTileSide || pattern.rows.rows < h) return false;
  std::vector<std::uint8_t> row(map.rowBytes);
  std::vector<Rgba8> pixels(static_cast<std::size_t>(w * h));
  RowCursor cursor;
  for (std::int64_t y = 0; y < h; ++y) {
    if (!UnpackPixelRow(picture, map, pattern.rows, &cursor, row.data())) return false;
    if (!ConvertPixelRow(map, row.data(), row.size(), static_cast<std::int32_t>(w),
                         &pixels[static_cast<std::size_t>(y * w)])) {
      return false;
    }
  }
  for (Rgba8& p : pixels) p.a = 255;
  out->width = static_cast<std::int32_t>(w);
  out->height = static_cast<std::int32_t>(h);
  out->pixels = std::move(pixels);
  return true;
}

PatternPixels::PatternPixels(const PatternSpec& pattern, const PatternTile* tile, const GraphicsPort& port,
                             PatternColors colors)
    : bits_(pattern.bits),
      tile_(tile != nullptr && tile->width > 0 && tile->height > 0 ? tile : nullptr),
      canvasW_(std::max(1, port.canvas().width)),
      canvasH_(std::max(1, port.canvas().height)),
      frameW_(std::max<std::int64_t>(1, port.frame().Width())),
      frameH_(std::max<std::int64_t>(1, port.frame().Height())) {
  if (pattern.pixPatType == 2) {
    solid_ = true;
    color_ = To8(pattern.rgb);
  }
  if (colors == PatternColors::kColorized) {
    setPixel_ = To8(port.foreColor);
    clearPixel_ = To8(port.backColor);
  }
}

std::int64_t PatternPixels::CellH(std::int64_t x) const {
  return canvasW_ == frameW_ ? x : FloorDiv(x * frameW_, canvasW_);
}

std::int64_t PatternPixels::CellV(std::int64_t y) const {
  return canvasH_ == frameH_ ? y : FloorDiv(y * frameH_, canvasH_);
}

bool PatternPixels::Solid(Rgba8* color) const {
  if (solid_) {
    *color = color_;
    return true;
  }
  if (tile_ != nullptr) return false;
  const std::uint8_t first = bits_[0];
  if (first != 0x00 && first != 0xFF) return false;
  for (const std::uint8_t b : bits_) {
    if (b != first) return false;
  }
  *color = first != 0 ? setPixel_ : clearPixel_;
  return true;
}

void PatternPixels::Row(std::int32_t y, std::int32_t x, std::int32_t n, Rgba8* out) {
  if (solid_) {
    std::fill(out, out + n, color_);
    return;
  }
  const std::int64_t v = CellV(y);
  if (tile_ != nullptr) {
    const Rgba8* row = &tile_->pixels[static_cast<std::size_t>(Wrap(v, tile_->height) * tile_->width)];
    for (std::int32_t i = 0; i < n; ++i) out[i] = row[Wrap(CellH(std::int64_t{x} + i), tile_->width)];
    return;
  }
  const std::uint8_t rowBits = bits_[static_cast<std::size_t>(Wrap(v, 8))];
  if (rowBits == 0x00 || rowBits == 0xFF) {
    std::fill(out, out + n, rowBits != 0 ? setPixel_ : clearPixel_);
    return;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    const auto px = static_cast<unsigned>(Wrap(CellH(std::int64_t{x} + i), 8));
    out[i] = ((rowBits >> (7u - px)) & 1u) != 0 ? setPixel_ : clearPixel_;
  }
}

}  // namespace pictrender
