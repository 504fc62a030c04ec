// QuickTime images inside pictures: the CompressedQuickTime (0x8200) and
// UncompressedQuickTime (0x8201) records, their image description, and the
// codecs that turn the image data into pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/geometry/geometry.h"
#include "render/geometry/work_limits.h"

namespace pictrender {

// The image description ('idsc'): the fixed 86-byte record, then whatever
// the writer appended (a colour table when clutId is 0, extension atoms).
struct ImageDescription {
  std::uint32_t codec = 0;  // four-character code, big-endian packed ('jpeg')
  std::uint16_t version = 0;
  std::uint16_t revision = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t hRes = 0;  // 16.16 fixed
  std::int32_t vRes = 0;
  std::uint32_t dataSize = 0;
  std::int16_t frameCount = 0;
  std::string name;  // Mac Roman as stored
  std::int16_t depth = 0;
  std::int16_t clutId = 0;
  const std::uint8_t* extra = nullptr;  // bytes after the fixed record, within its size
  std::size_t extraSize = 0;
};

// One QuickTime record. Pointers point into the picture's bytes.
struct QuickTimeRecord {
  bool compressed = false;      // 0x8200; 0x8201 has no codec step
  std::int32_t matrix[9] = {};  // a b u c d v x y w: 16.16, 2.30 for u v w
  Rect matteRect{};
  std::uint16_t transferMode = 0;
  Rect srcRect{};
  std::uint32_t accuracy = 0;
  const std::uint8_t* matte = nullptr;  // matte's description and data, when matteSize > 0
  std::size_t matteSize = 0;
  const std::uint8_t* mask = nullptr;  // region record, when maskSize > 0
  std::size_t maskSize = 0;
  ImageDescription description;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
};

// Parses the record's data (after the opcode and its 32-bit length; `size`
// is that length). False when the parts do not fit in it.
bool ParseQuickTimeRecord(const std::uint8_t* data, std::size_t size, bool compressed, QuickTimeRecord* out);

// Parses an image description that begins with its own 32-bit size.
bool ParseImageDescription(const std::uint8_t* data, std::size_t size, ImageDescription* out);

// Pixels, 8-bit RGBA in rows top to bottom, straight (not premultiplied) alpha.
struct DecodedImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// kOverWorkLimit: the image would take more pixels than the work left;
// kEmpty: the data sets no pixel (every one transparent), so the image
// shows nothing of its own.
enum class DecodeStatus : std::uint8_t { kOk, kUnsupportedCodec, kCorrupt, kTooLarge, kOverWorkLimit, kEmpty };

struct DecodeLimits {
  std::uint64_t maxPixels = kDefaultMaxPixels;
  // The caller's work units left: every decoded pixel costs one, and an
  // image of more pixels than this is refused before it is allocated.
  std::uint64_t workUnits = UINT64_MAX;
};

// Decodes `size` bytes of image data as the description says. On any
// status but kOk, *out is left empty. Never reads past data + size. The
// image is never larger than the description says (a header that says
// more is corrupt), and is checked against the data's least possible size
// and the limits before anything its size is allocated. *decodedPixels,
// when given, gets the pixels the image was allocated, also when the
// decode failed after that: the work the caller charges.
DecodeStatus DecodeImage(const ImageDescription& description, const std::uint8_t* data, std::size_t size,
                         const DecodeLimits& limits, DecodedImage* out, std::uint64_t* decodedPixels = nullptr);

// "jpeg" and the like, for messages; non-printable bytes as '?'.
std::string CodecText(std::uint32_t codec);

}  // namespace pictrender
