// A QuickTime image of a picture decoded and placed through its matrix onto
// the picture's coordinates, with its matte and mask region.
#pragma once

#include <cstdint>
#include <string>

#include "render/geometry/work_limits.h"
#include "render/model/picture_ops.h"
#include "render/quicktime/quicktime_image.h"
#include "render/raster/graphics_port.h"
#include "render/raster/pixel_source.h"

namespace pictrender {

struct QuickTimeOutcome {
  // kImageFollows: an UncompressedQuickTime record, whose image is the
  // ordinary opcodes after it. kOverWorkLimit: decoding would pass the work
  // left. kEmpty: the data sets no pixel.
  enum Status : std::uint8_t {
    kDrawn, kImageFollows, kUnsupportedCodec, kCorrupt, kTooLarge, kNotPlaceable, kOverWorkLimit, kEmpty
  };
  Status status = kDrawn;
  std::string codec;  // "jpeg"
  std::uint64_t pixels = 0;         // painted
  std::uint64_t decodedPixels = 0;  // allocated by the decodes, the image's and the matte's
  Rect placed{};      // the image's rectangle in picture coordinates
  bool matteNotDecoded = false;  // the record has a matte that did not decode: drawn without it
};

struct QuickTimeLimits {
  std::uint64_t maxPixels = kDefaultMaxPixels;  // each decoded image (and matte)
  std::uint64_t workUnits = UINT64_MAX;         // the work left: a unit per decoded pixel
};

// A record's matte as coverage of its image's pixels: the matte's grey
// level, black full and white none (as the grey mask of a blending copy
// runs), the matte's rectangle (the whole matte when empty) laid over the
// image's rectangle.
class QuickTimeMatte final : public SourceCoverage {
 public:
  QuickTimeMatte(DecodedImage image, const Rect& matteRect, const Rect& imageRect);
  std::uint8_t At(std::int64_t x, std::int64_t y) const override;

 private:
  DecodedImage image_;
  Rect matteRect_, imageRect_;
};

enum class MatteRead : std::uint8_t { kNone, kRead, kNotDecoded, kOverWorkLimit };

// Decodes the record's matte (its own image description, then its data)
// into *image. *decodedPixels: the pixels its decode allocated, charged
// whether or not it succeeded.
MatteRead ReadQuickTimeMatte(const QuickTimeRecord& rec, const QuickTimeLimits& limits, DecodedImage* image,
                             std::uint64_t* decodedPixels);

// The rectangle a scale-and-translate matrix (16.16, w = 1.0) puts `r` on,
// each edge rounded half up; false for any other matrix.
bool QuickTimePlacedRect(const std::int32_t* matrix, const Rect& r, Rect* out);

// An image none of whose placed rectangle shows (outside the clip, the
// mask or the canvas) is drawn without being decoded.
QuickTimeOutcome DrawQuickTime(GraphicsPort& port, const QuickTimeOp& op, const QuickTimeLimits& limits);

}  // namespace pictrender
