#include "render/raster/bitmap_drawing.h"

#include <algorithm>

#include "render/model/picture_parser.h"
#include "render/raster/wide_math.h"

namespace pictrender {
namespace {

constexpr Rgba8 kBlack8{0, 0, 0, 255};
constexpr Rgba8 kWhite8{255, 255, 255, 255};

// The source coordinate CopyBits takes for device pixel `d` on one axis:
// the source pixel under the device pixel's centre. `localStart` and
// `frameSize` are the local frame's start and size on that axis,
// `canvasSize` its device size.
struct AxisMap {
  std::int64_t localStart, frameSize, canvasSize;
  std::int64_t dstStart, dstSize, srcStart, srcSize;

  std::int64_t Source(std::int64_t d) const {
    // picture position of the centre: localStart + (d + 1/2) × frameSize / canvasSize
    const std::int64_t num = (2 * d + 1) * frameSize + 2 * canvasSize * (localStart - dstStart);
    const std::int64_t s = srcStart + MulDivFloor(num, srcSize, 2 * canvasSize * dstSize);
    return std::clamp<std::int64_t>(s, srcStart, srcStart + srcSize - 1);
  }
};

AxisMap MapAxis(const GraphicsPort& port, const BitmapOp& op, bool horizontal) {
  const Rect local = port.LocalFrame();
  const Canvas& canvas = port.canvas();
  if (horizontal) {
    return AxisMap{local.left, local.Width(), canvas.width, op.dstRect.left, op.dstRect.Width(), op.srcRect.left,
                   op.srcRect.Width()};
  }
  return AxisMap{local.top, local.Height(), canvas.height, op.dstRect.top, op.dstRect.Height(), op.srcRect.top,
                 op.srcRect.Height()};
}

// Where 32-bit rows keep their components, as UnpackPixelRow leaves them.
enum class Direct32 { kXrgb, kRgb, kPlanes3, kPlanes4 };

// packType 0 on direct pixels is the depth's own packing (4 for 32 bits);
// packed rows of packType 4 hold component planes, unpacked rows of
// packType 2 three bytes a pixel, all others pad, red, green, blue.
Direct32 Direct32Layout(const PixMapInfo& map, const PixelRows& rows) {
  const std::uint16_t packType = map.packType != 0 ? map.packType : 4;
  if (packType == 4 && rows.packed) return map.cmpCount == 4 ? Direct32::kPlanes4 : Direct32::kPlanes3;
  if (packType == 2 && !rows.packed && map.rowBytes >= 8) return Direct32::kRgb;
  return Direct32::kXrgb;
}

// An indexed map's colours as pixels, for every value an index of its depth
// can take: one the table lacks is drawn black.
void MakePalette(const PixMapInfo& map, std::vector<Rgba8>* out) {
  out->clear();
  const unsigned bits = map.isPixMap ? map.pixelSize : 0u;
  if (!(bits == 1 || bits == 2 || bits == 4 || bits == 8)) return;
  out->resize(std::size_t{1} << bits, kBlack8);
  const std::size_t n = std::min(out->size(), map.colors.size());
  for (std::size_t i = 0; i < n; ++i) (*out)[i] = To8(map.colors[i]);
}

// `palette`: MakePalette's table for an indexed map (made here when null).
bool ConvertRow(const PixMapInfo& map, Direct32 layout, const std::vector<Rgba8>* palette, const std::uint8_t* row,
                std::size_t size, std::int32_t width, Rgba8* out) {
  const auto w = static_cast<std::size_t>(std::max(width, 0));
  auto byteAt = [&](std::size_t i) -> int { return i < size ? row[i] : -1; };
  if (!map.isPixMap) {
    // Whole bytes the row holds are read unchecked; pixels past its end are
    // left out (alpha 0).
    const std::size_t whole = std::min(w, size * 8);
    for (std::size_t x = 0; x < whole; ++x) out[x] = ((row[x / 8] >> (7 - x % 8)) & 1) ? kBlack8 : kWhite8;
    for (std::size_t x = whole; x < w; ++x) out[x] = Rgba8{};
    return true;
  }
  const unsigned bits = map.pixelSize;
  if (bits == 1 || bits == 2 || bits == 4 || bits == 8) {
    std::vector<Rgba8> local;
    if (palette == nullptr) {
      MakePalette(map, &local);
      palette = &local;
    }
    const Rgba8* pal = palette->data();
    const std::size_t whole = std::min(w, size * 8 / bits);
    if (bits == 8) {
      for (std::size_t x = 0; x < whole; ++x) out[x] = pal[row[x]];
    } else {
      const unsigned perByte = 8u / bits, mask = (1u << bits) - 1u;
      for (std::size_t x = 0; x < whole; ++x) {
        const unsigned shift = 8u - bits - static_cast<unsigned>(x % perByte) * bits;
        out[x] = pal[(static_cast<unsigned>(row[x / perByte]) >> shift) & mask];
      }
    }
    for (std::size_t x = whole; x < w; ++x) out[x] = Rgba8{};
    return true;
  }
  if (bits == 16) {
    for (std::size_t x = 0; x < w; ++x) {
      const int h = byteAt(2 * x), l = byteAt(2 * x + 1);
      if (h < 0 || l < 0) {
        out[x] = Rgba8{};
        continue;
      }
      // Five bits to eight by bit replication, so that 31 is 255: white is
      // the white background transparent mode compares with.
      const unsigned v = static_cast<unsigned>(h) << 8 | static_cast<unsigned>(l);
      const auto widen = [](unsigned c) { return static_cast<std::uint8_t>(c << 3 | c >> 2); };
      out[x] = Rgba8{widen((v >> 10) & 31u), widen((v >> 5) & 31u), widen(v & 31u), 255};
    }
    return true;
  }
  if (bits == 32) {
    const std::size_t plane = map.rowBytes / 4u;
    std::size_t x = 0;
    // The pixels whose bytes all lie in the row, unchecked.
    if (layout == Direct32::kXrgb) {
      for (const std::size_t whole = std::min(w, size / 4); x < whole; ++x) {
        out[x] = Rgba8{row[4 * x + 1], row[4 * x + 2], row[4 * x + 3], 255};
      }
    } else if (layout == Direct32::kRgb) {
      for (const std::size_t whole = std::min(w, size / 3); x < whole; ++x) {
        out[x] = Rgba8{row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
      }
    } else {
      const std::size_t first = layout == Direct32::kPlanes4 ? plane : 0;  // alpha first, not drawn
      const std::size_t end = first + 3 * plane <= size ? plane : 0;
      for (const std::size_t whole = std::min(w, end); x < whole; ++x) {
        out[x] = Rgba8{row[first + x], row[first + plane + x], row[first + 2 * plane + x], 255};
      }
    }
    for (; x < w; ++x) {
      int r, g, b;
      switch (layout) {
        case Direct32::kXrgb: r = byteAt(4 * x + 1), g = byteAt(4 * x + 2), b = byteAt(4 * x + 3); break;
        case Direct32::kRgb: r = byteAt(3 * x), g = byteAt(3 * x + 1), b = byteAt(3 * x + 2); break;
        case Direct32::kPlanes3:
          r = x < plane ? byteAt(x) : -1, g = x < plane ? byteAt(plane + x) : -1,
          b = x < plane ? byteAt(2 * plane + x) : -1;
          break;
        case Direct32::kPlanes4:  // alpha first, not drawn
        default:
          r = x < plane ? byteAt(plane + x) : -1, g = x < plane ? byteAt(2 * plane + x) : -1,
          b = x < plane ? byteAt(3 * plane + x) : -1;
          break;
      }
      out[x] = (r < 0 || g < 0 || b < 0)
                   ? Rgba8{}
                   : Rgba8{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 255};
    }
    return true;
  }
  return false;
}

// The bitmap's rows mapped onto the device, unpacked one at a time as the
// port asks for device rows top to bottom.
class BitmapSource final : public PixelSource {
 public:
  BitmapSource(const Picture& picture, const BitmapOp& op, const AxisMap& hMap, const AxisMap& vMap,
               const Rect& deviceDst, std::int32_t canvasWidth, const SourceCoverage* coverage)
      : picture_(picture), op_(op), vMap_(vMap), layout_(Direct32Layout(op.map, op.rows)), coverage_(coverage) {
    boundsWidth_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(op.map.bounds.Width(), 0, std::int64_t{1} << 20));
    rowBytes_.assign(op.map.rowBytes, 0);
    pixels_.assign(static_cast<std::size_t>(boundsWidth_), Rgba8{});
    colStart_ = std::max(deviceDst.left, 0);
    const std::int32_t colEnd = std::min(deviceDst.right, canvasWidth);
    for (std::int32_t x = colStart_; x < colEnd; ++x) {
      const std::int64_t col = hMap.Source(x) - op.map.bounds.left;
      columns_.push_back(col >= 0 && col < boundsWidth_ ? static_cast<std::int32_t>(col) : -1);
    }
    // Drawn one to one, the device columns are consecutive source columns:
    // a row is then a copy.
    consecutive_ = !columns_.empty() && columns_.front() >= 0;
    for (std::size_t i = 1; consecutive_ && i < columns_.size(); ++i) {
      consecutive_ = columns_[i] == columns_[0] + static_cast<std::int32_t>(i);
    }
    MakePalette(op.map, &palette_);
  }

  void Row(std::int32_t y, std::int32_t x, std::int32_t n, Rgba8* out) override {
    const bool have = Seek(y);
    if (!have) {
      std::fill(out, out + n, Rgba8{});
      return;
    }
    // Device columns before and after the mapped ones are outside the source.
    const std::int64_t count = static_cast<std::int64_t>(columns_.size());
    const std::int64_t k0 = std::int64_t{x} - colStart_;
    const std::int32_t begin = static_cast<std::int32_t>(std::clamp<std::int64_t>(-k0, 0, n));
    const std::int32_t end = static_cast<std::int32_t>(std::clamp<std::int64_t>(count - k0, begin, n));
    std::fill(out, out + begin, Rgba8{});
    std::fill(out + end, out + n, Rgba8{});
    const std::int32_t* columns = columns_.data() + (k0 + begin);
    if (consecutive_) {
      std::copy(pixels_.data() + columns[0], pixels_.data() + columns[0] + (end - begin), out + begin);
    } else {
      for (std::int32_t i = begin; i < end; ++i) {
        const std::int32_t col = columns[i - begin];
        out[i] = col >= 0 ? pixels_[static_cast<std::size_t>(col)] : Rgba8{};
      }
    }
    if (coverage_ != nullptr) {
      for (std::int32_t i = begin; i < end; ++i) {
        const std::int32_t col = columns[i - begin];
        if (col < 0) continue;
        const unsigned c = coverage_->At(col, currentRow_);
        out[i].a = static_cast<std::uint8_t>((unsigned{out[i].a} * c + 127u) / 255u);
      }
    }
  }

  bool failed() const { return failed_; }
  bool badLayout() const { return badLayout_; }

 private:
  // Makes the source row under device row y the current one.
  bool Seek(std::int32_t y) {
    if (y == deviceRow_) return rowValid_;
    deviceRow_ = y;
    const std::int64_t index = vMap_.Source(y) - op_.map.bounds.top;
    rowValid_ = false;
    if (index < 0 || index >= op_.rows.rows || failed_ || badLayout_) return false;
    if (index == currentRow_) return rowValid_ = true;
    if (index < currentRow_) {  // never for a port painting top down; kept correct all the same
      cursor_ = RowCursor{};
      currentRow_ = -1;
    }
    while (currentRow_ < index) {
      if (!UnpackPixelRow(picture_, op_.map, op_.rows, &cursor_, rowBytes_.data())) {
        failed_ = true;
        return false;
      }
      ++currentRow_;
    }
    if (!ConvertRow(op_.map, layout_, &palette_, rowBytes_.data(), rowBytes_.size(), boundsWidth_, pixels_.data())) {
      badLayout_ = true;
      return false;
    }
    return rowValid_ = true;
  }

  const Picture& picture_;
  const BitmapOp& op_;
  AxisMap vMap_;
  Direct32 layout_;
  const SourceCoverage* coverage_;
  std::int32_t boundsWidth_ = 0;
  std::vector<std::uint8_t> rowBytes_;
  std::vector<Rgba8> pixels_;
  std::int32_t colStart_ = 0;
  std::vector<std::int32_t> columns_;
  bool consecutive_ = false;
  std::vector<Rgba8> palette_;  // an indexed map's colours, by index
  RowCursor cursor_{};
  std::int64_t currentRow_ = -1;
  std::int32_t deviceRow_ = INT32_MIN;
  bool rowValid_ = false;
  bool failed_ = false;
  bool badLayout_ = false;
};

}  // namespace

bool ConvertPixelRow(const PixMapInfo& map, const std::uint8_t* row, std::size_t rowSize, std::int32_t width,
                     Rgba8* out) {
  PixelRows rows;
  rows.packed = map.rowBytes >= 8 && (map.packType == 0 || map.packType == 4);
  return ConvertRow(map, Direct32Layout(map, rows), nullptr, row, rowSize, width, out);
}

bool ConvertBitmapRow(const BitmapOp& op, const std::uint8_t* row, std::size_t rowSize, std::int32_t width,
                      Rgba8* out) {
  return ConvertRow(op.map, Direct32Layout(op.map, op.rows), nullptr, row, rowSize, width, out);
}

std::int64_t BitmapSourceAt(const GraphicsPort& port, const BitmapOp& op, bool horizontal, std::int64_t device) {
  return MapAxis(port, op, horizontal).Source(device);
}

BitmapOutcome DrawBitmap(GraphicsPort& port, const Picture& picture, const BitmapOp& op,
                         const SourceCoverage* coverage) {
  BitmapOutcome outcome;
  const unsigned bits = op.map.isPixMap ? op.map.pixelSize : 1u;
  if (!(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32)) {
    outcome.problem = "pixel size " + std::to_string(bits);
    return outcome;
  }
  if (op.srcRect.Empty() || op.dstRect.Empty()) {
    outcome.drawn = true;  // nothing to draw: CopyBits draws nothing either
    return outcome;
  }
  const Rect deviceDst = port.DeviceRect(op.dstRect);
  const Canvas& canvas = port.canvas();
  const AxisMap hMap = MapAxis(port, op, true);
  const AxisMap vMap = MapAxis(port, op, false);
  Region area(deviceDst);
  if (op.hasMask) area = area.Intersection(port.DeviceRegion(op.mask));
  BitmapSource source(picture, op, hMap, vMap, deviceDst, canvas.width, coverage);
  outcome.pixels = port.Paint(area, source, op.mode);
  outcome.drawn = true;
  if (source.badLayout()) {
    outcome.drawn = false;
    outcome.problem = "pixel layout not read";
  } else if (source.failed()) {
    outcome.problem = "rows end early";
  }
  return outcome;
}

}  // namespace pictrender
