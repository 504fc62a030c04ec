#include "render/raster/quicktime_drawing.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "render/quicktime/quicktime_image.h"
#include "render/raster/wide_math.h"

namespace pictrender {

namespace {

constexpr std::int32_t kOne = 0x10000;       // 1.0 in 16.16
constexpr std::int32_t kOne30 = 0x40000000;  // 1.0 in 2.30

// A 16.16 value rounded half up to an integer, kept inside 16 bits.
std::int32_t FixedToInt(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(MulDivFloor(v + 0x8000, 1, 0x10000), -32768, 32767));
}

bool DecodedWhole(const DecodedImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.rgba.size() >= static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4u;
}

QuickTimeOutcome::Status OutcomeOf(DecodeStatus ds) {
  switch (ds) {
    case DecodeStatus::kOk: return QuickTimeOutcome::kDrawn;
    case DecodeStatus::kUnsupportedCodec: return QuickTimeOutcome::kUnsupportedCodec;
    case DecodeStatus::kTooLarge: return QuickTimeOutcome::kTooLarge;
    case DecodeStatus::kOverWorkLimit: return QuickTimeOutcome::kOverWorkLimit;
    case DecodeStatus::kEmpty: return QuickTimeOutcome::kEmpty;
    case DecodeStatus::kCorrupt: break;
  }
  return QuickTimeOutcome::kCorrupt;
}

// Where a device pixel's centre lies in the image, and so which image
// pixel it shows.
class ImageMapping {
 public:
  virtual ~ImageMapping() = default;
  // False when the centre falls outside the image rectangle.
  virtual bool ImagePixel(std::int32_t x, std::int32_t y, std::int64_t* ix, std::int64_t* iy) const = 0;
};

// Scale and translation: the image rectangle stretched onto `placed` as
// CopyBits stretches (the image pixel under each device pixel's centre).
class RectMapping final : public ImageMapping {
 public:
  RectMapping(const Rect& imageRect, const Rect& placed, const Rect& local, std::int64_t canvasW, std::int64_t canvasH)
      : image_(imageRect), placed_(placed), local_(local), canvasW_(canvasW), canvasH_(canvasH) {}
  bool ImagePixel(std::int32_t x, std::int32_t y, std::int64_t* ix, std::int64_t* iy) const override {
    *ix = Axis(x, local_.left, local_.Width(), canvasW_, placed_.left, placed_.Width(), image_.left, image_.Width());
    *iy = Axis(y, local_.top, local_.Height(), canvasH_, placed_.top, placed_.Height(), image_.top, image_.Height());
    return true;
  }

 private:
  static std::int64_t Axis(std::int64_t d, std::int64_t localStart, std::int64_t frameSize, std::int64_t canvasSize,
                           std::int64_t dstStart, std::int64_t dstSize, std::int64_t srcStart, std::int64_t srcSize) {
    const std::int64_t num = (2 * d + 1) * frameSize + 2 * canvasSize * (localStart - dstStart);
    return std::clamp<std::int64_t>(srcStart + MulDivFloor(num, srcSize, 2 * canvasSize * dstSize), srcStart,
                                    srcStart + srcSize - 1);
  }
  Rect image_, placed_, local_;
  std::int64_t canvasW_, canvasH_;
};

// Any other invertible affine matrix: each device pixel's centre taken back
// through the inverse to the nearest image pixel.
class AffineMapping final : public ImageMapping {
 public:
  AffineMapping(const double m[6], const Rect& imageRect, const Rect& local, std::int64_t canvasW,
                std::int64_t canvasH)
      : image_(imageRect), local_(local), canvasW_(static_cast<double>(canvasW)), canvasH_(static_cast<double>(canvasH)) {
    a_ = m[0], b_ = m[1], c_ = m[2], d_ = m[3], tx_ = m[4], ty_ = m[5];
    det_ = a_ * d_ - b_ * c_;
  }
  bool ImagePixel(std::int32_t x, std::int32_t y, std::int64_t* ix, std::int64_t* iy) const override {
    const double px = static_cast<double>(local_.left) + (x + 0.5) * static_cast<double>(local_.Width()) / canvasW_;
    const double py = static_cast<double>(local_.top) + (y + 0.5) * static_cast<double>(local_.Height()) / canvasH_;
    const double rx = px - tx_, ry = py - ty_;
    const double fx = (d_ * rx - c_ * ry) / det_, fy = (-b_ * rx + a_ * ry) / det_;
    if (!(fx >= image_.left && fx < image_.right && fy >= image_.top && fy < image_.bottom)) return false;
    *ix = static_cast<std::int64_t>(std::floor(fx));
    *iy = static_cast<std::int64_t>(std::floor(fy));
    return true;
  }

 private:
  Rect image_, local_;
  double canvasW_, canvasH_;
  double a_, b_, c_, d_, tx_, ty_, det_;
};

// The decoded image as the port's source, through the mapping and the matte.
class ImageSource final : public PixelSource {
 public:
  ImageSource(const DecodedImage& image, const ImageMapping& mapping, const QuickTimeMatte* matte)
      : image_(image), mapping_(mapping), matte_(matte) {}

  void Row(std::int32_t y, std::int32_t x, std::int32_t n, Rgba8* out) override {
    for (std::int32_t i = 0; i < n; ++i) {
      std::int64_t sx = 0, sy = 0;
      if (!mapping_.ImagePixel(x + i, y, &sx, &sy) || sx < 0 || sy < 0 || sx >= image_.width || sy >= image_.height) {
        out[i] = Rgba8{};
        continue;
      }
      const std::uint8_t* p = &image_.rgba[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(image_.width) +
                                            static_cast<std::size_t>(sx)) * 4u];
      std::uint32_t alpha = p[3];
      if (matte_ != nullptr) alpha = (alpha * matte_->At(sx, sy) + 127u) / 255u;
      out[i] = Rgba8{p[0], p[1], p[2], static_cast<std::uint8_t>(alpha)};
    }
  }

 private:
  const DecodedImage& image_;
  const ImageMapping& mapping_;
  const QuickTimeMatte* matte_;
};

}  // namespace

QuickTimeMatte::QuickTimeMatte(DecodedImage image, const Rect& matteRect, const Rect& imageRect)
    : image_(std::move(image)), matteRect_(matteRect), imageRect_(imageRect) {
  if (matteRect_.Empty()) matteRect_ = Rect{0, 0, image_.height, image_.width};
}

std::uint8_t QuickTimeMatte::At(std::int64_t x, std::int64_t y) const {
  if (imageRect_.Empty()) return 0;
  const std::int64_t mx = matteRect_.left + (x - imageRect_.left) * matteRect_.Width() / imageRect_.Width();
  const std::int64_t my = matteRect_.top + (y - imageRect_.top) * matteRect_.Height() / imageRect_.Height();
  if (mx < 0 || my < 0 || mx >= image_.width || my >= image_.height) return 0;
  const std::uint8_t* p =
      &image_.rgba[(static_cast<std::size_t>(my) * static_cast<std::size_t>(image_.width) + static_cast<std::size_t>(mx)) * 4u];
  // A pixel the matte's frame leaves unset (alpha 0) counts as white, as
  // the matte's own cleared port would hold there: no coverage.
  const unsigned grey = (unsigned{p[0]} + p[1] + p[2]) / 3u;
  return static_cast<std::uint8_t>(((255u - grey) * p[3] + 127u) / 255u);
}

MatteRead ReadQuickTimeMatte(const QuickTimeRecord& rec, const QuickTimeLimits& limits, DecodedImage* image,
                             std::uint64_t* decodedPixels) {
  *decodedPixels = 0;
  if (rec.matte == nullptr || rec.matteSize == 0) return MatteRead::kNone;
  ImageDescription d;
  if (!ParseImageDescription(rec.matte, rec.matteSize, &d)) return MatteRead::kNotDecoded;
  const std::size_t idSize = static_cast<std::size_t>(rec.matte[0]) << 24 | static_cast<std::size_t>(rec.matte[1]) << 16 |
                             static_cast<std::size_t>(rec.matte[2]) << 8 | rec.matte[3];
  DecodeLimits decodeLimits;
  decodeLimits.maxPixels = limits.maxPixels;
  decodeLimits.workUnits = limits.workUnits;
  const DecodeStatus ds = DecodeImage(d, rec.matte + idSize, rec.matteSize - idSize, decodeLimits, image, decodedPixels);
  if (ds == DecodeStatus::kOverWorkLimit) return MatteRead::kOverWorkLimit;
  return ds == DecodeStatus::kOk && DecodedWhole(*image) ? MatteRead::kRead : MatteRead::kNotDecoded;
}

bool QuickTimePlacedRect(const std::int32_t* m, const Rect& r, Rect* out) {
  if (m[1] != 0 || m[2] != 0 || m[3] != 0 || m[5] != 0 || m[0] <= 0 || m[4] <= 0 || m[8] != 0x40000000) {
    return false;
  }
  *out = Rect{FixedToInt(std::int64_t{m[4]} * r.top + m[7]), FixedToInt(std::int64_t{m[0]} * r.left + m[6]),
              FixedToInt(std::int64_t{m[4]} * r.bottom + m[7]), FixedToInt(std::int64_t{m[0]} * r.right + m[6])};
  return true;
}

namespace {

// Where an image of the given size goes: its rectangle (srcRect within it),
// the picture rectangle it covers and the mapping back. Built from the
// description before decoding, again from the decoded size if smaller.
struct Placement {
  Rect imageRect{};
  Rect placed{};
  std::optional<RectMapping> rect;
  std::optional<AffineMapping> affine;

  const ImageMapping& Mapping() const {
    return rect ? static_cast<const ImageMapping&>(*rect) : static_cast<const ImageMapping&>(*affine);
  }
};

// False for a matrix that cannot be inverted.
bool Place(const std::int32_t* m, std::int32_t width, std::int32_t height, const Rect& srcRect,
           const GraphicsPort& port, Placement* out) {
  // The part of the image inside srcRect; the whole image when srcRect
  // is empty or lies outside it.
  Rect imageRect{0, 0, height, width};
  const Rect inside = Intersect(srcRect, imageRect);
  if (!inside.Empty()) imageRect = inside;
  const Rect local = port.LocalFrame();
  const Canvas& canvas = port.canvas();
  out->imageRect = imageRect;
  out->rect.reset();
  out->affine.reset();
  if (QuickTimePlacedRect(m, imageRect, &out->placed)) {
    out->rect.emplace(imageRect, out->placed, local, canvas.width, canvas.height);
    return true;
  }
  const double w = static_cast<double>(m[8]) / kOne30;
  const double am[6] = {m[0] / (w * kOne), m[1] / (w * kOne), m[3] / (w * kOne),
                        m[4] / (w * kOne), m[6] / (w * kOne), m[7] / (w * kOne)};
  const double det = am[0] * am[3] - am[1] * am[2];
  if (!(std::abs(det) > 1e-9)) return false;
  // The transformed image rectangle's box, in picture coordinates.
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const double cx : {double(imageRect.left), double(imageRect.right)}) {
    for (const double cy : {double(imageRect.top), double(imageRect.bottom)}) {
      const double px = am[0] * cx + am[2] * cy + am[4], py = am[1] * cx + am[3] * cy + am[5];
      minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
  }
  const auto clamp16 = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -32768.0, 32767.0)); };
  out->placed = Rect{clamp16(std::floor(minY)), clamp16(std::floor(minX)), clamp16(std::ceil(maxY)),
                     clamp16(std::ceil(maxX))};
  out->affine.emplace(am, imageRect, local, canvas.width, canvas.height);
  return true;
}

// The device pixels the image may paint: its placed rectangle within the
// mask region.
Region Area(const GraphicsPort& port, const QuickTimeRecord& rec, const Rect& placed) {
  Region area(port.DeviceRect(placed));
  if (rec.mask != nullptr && rec.maskSize > 0) {
    Region mask;
    if (Region::FromRecord(rec.mask, rec.maskSize, &mask)) area = area.Intersection(port.DeviceRegion(mask));
  }
  return area;
}

}  // namespace

QuickTimeOutcome DrawQuickTime(GraphicsPort& port, const QuickTimeOp& op, const QuickTimeLimits& limits) {
  QuickTimeOutcome outcome;
  const QuickTimeRecord& rec = op.record;
  if (!rec.compressed) {
    outcome.status = QuickTimeOutcome::kImageFollows;
    return outcome;
  }
  outcome.codec = CodecText(rec.description.codec);
  const std::int32_t* m = rec.matrix;
  // Perspective (u, v) is not drawn; w scales the rest.
  if (m[2] != 0 || m[5] != 0 || m[8] <= 0) {
    outcome.status = QuickTimeOutcome::kNotPlaceable;
    return outcome;
  }
  // Every codec's image is the description's size or smaller, so where the
  // description places it bounds where the image can show.
  const ImageDescription& d = rec.description;
  if (d.width <= 0 || d.height <= 0) {
    outcome.status = QuickTimeOutcome::kCorrupt;
    return outcome;
  }
  Placement placement;
  if (!Place(m, d.width, d.height, rec.srcRect, port, &placement) || placement.placed.Empty()) {
    outcome.placed = placement.placed;
    outcome.status = QuickTimeOutcome::kNotPlaceable;
    return outcome;
  }
  Region area = Area(port, rec, placement.placed);
  const Region canvasRect(Rect{0, 0, port.canvas().height, port.canvas().width});
  if (area.Intersection(port.clip).Intersection(canvasRect).Empty()) {
    // Nothing of it would show: drawn as it would be, without decoding.
    outcome.placed = placement.placed;
    return outcome;
  }
  DecodedImage image;
  DecodeLimits decodeLimits;
  decodeLimits.maxPixels = limits.maxPixels;
  decodeLimits.workUnits = limits.workUnits;
  // What a decode allocated is charged whether or not it then succeeded.
  const DecodeStatus ds = DecodeImage(d, rec.data, rec.dataSize, decodeLimits, &image, &outcome.decodedPixels);
  if (ds != DecodeStatus::kOk || !DecodedWhole(image)) {
    outcome.status = ds == DecodeStatus::kOk ? QuickTimeOutcome::kCorrupt : OutcomeOf(ds);
    return outcome;
  }
  if ((image.width != d.width || image.height != d.height) &&
      (!Place(m, image.width, image.height, rec.srcRect, port, &placement) || placement.placed.Empty())) {
    outcome.status = QuickTimeOutcome::kNotPlaceable;
    return outcome;
  }
  outcome.placed = placement.placed;
  if (image.width != d.width || image.height != d.height) area = Area(port, rec, placement.placed);
  DecodedImage matteImage;
  QuickTimeLimits matteLimits = limits;
  matteLimits.workUnits = limits.workUnits - outcome.decodedPixels;  // the image took no more than was left
  std::optional<QuickTimeMatte> matte;
  std::uint64_t mattePixels = 0;
  const MatteRead matteRead = ReadQuickTimeMatte(rec, matteLimits, &matteImage, &mattePixels);
  outcome.decodedPixels += mattePixels;
  if (matteRead == MatteRead::kRead) {
    matte.emplace(std::move(matteImage), rec.matteRect, placement.imageRect);
  } else if (matteRead == MatteRead::kOverWorkLimit) {
    outcome.status = QuickTimeOutcome::kOverWorkLimit;
    return outcome;
  } else if (matteRead == MatteRead::kNotDecoded) {
    outcome.matteNotDecoded = true;
  }
  ImageSource source(image, placement.Mapping(), matte ? &*matte : nullptr);
  // ditherCopy and every other value as the transfer mode of that number.
  outcome.pixels = port.Paint(area, source, rec.transferMode);
  return outcome;
}

}  // namespace pictrender
