// '8BPS' (Planar RGB): one plane per component (depth 8: one of indexes;
// 24: red, green, blue; 32: those and alpha). First a table of 16-bit
// packed lengths, one per row of every plane, planes in turn; then the
// rows, each PackBits to `width` bytes.
#include <vector>

#include "render/quicktime/codec_entries.h"

namespace pictrender::qt {

DecodeStatus DecodePlanarRgb(const CodecInput& in, DecodedImage* out) {
  const ImageDescription& d = in.description;
  std::size_t planes = 0;
  if (d.depth == 8 || d.depth == 40) planes = 1;
  else if (d.depth == 24) planes = 3;
  else if (d.depth == 32) planes = 4;
  else return DecodeStatus::kCorrupt;
  if (d.width <= 0 || d.height <= 0) return DecodeStatus::kCorrupt;
  const auto w = static_cast<std::size_t>(d.width);
  const auto h = static_cast<std::size_t>(d.height);
  // Each row of each plane has its 16-bit length and at least two bytes of
  // PackBits per 128 pixels (a run of 128 is a count and a value).
  const std::size_t leastRow = 2 + (w + 127) / 128 * 2;
  if (in.size / leastRow / planes < h) return DecodeStatus::kCorrupt;
  if (DecodeStatus s = AllocateImage(d.width, d.height, in.limits, out); s != DecodeStatus::kOk) return s;
  const std::uint8_t* lengths = in.data;
  const std::uint8_t* p = in.data + planes * h * 2;
  const std::uint8_t* end = in.data + in.size;
  const Palette palette = planes == 1 ? DescriptionPalette(d, 8) : Palette{};
  std::vector<std::uint8_t> row(w);
  bool anyAlpha = false;
  for (std::size_t plane = 0; plane < planes; ++plane) {
    for (std::size_t y = 0; y < h; ++y) {
      const std::size_t packed = Be16(lengths + (plane * h + y) * 2);
      if (packed > static_cast<std::size_t>(end - p)) return DecodeStatus::kCorrupt;
      const std::uint8_t* src = p;
      if (!UnpackBits(&src, p + packed, row.data(), w)) return DecodeStatus::kCorrupt;
      p += packed;  // the table, not the runs, says where the next row starts
      std::uint8_t* dst = out->rgba.data() + y * w * 4;
      for (std::size_t x = 0; x < w; ++x) {
        if (planes == 1) {
          const auto& c = palette.entries[row[x]];
          dst[x * 4] = c[0];
          dst[x * 4 + 1] = c[1];
          dst[x * 4 + 2] = c[2];
          dst[x * 4 + 3] = 255;
        } else {
          dst[x * 4 + plane] = row[x];
          if (plane == 3 && row[x] != 0) anyAlpha = true;
        }
      }
    }
  }
  // Without an alpha plane, or with one all 0 (a writer's way of saying
  // none), the image is opaque.
  if (planes == 3 || (planes == 4 && !anyAlpha)) {
    for (std::size_t i = 3; i < out->rgba.size(); i += 4) out->rgba[i] = 255;
  }
  return DecodeStatus::kOk;
}

}  // namespace pictrender::qt
