#include "python/src/bitmap_sink.h"

#include <cstring>
#include <new>

namespace pictfilter_python {

bool BitmapSink::Begin(std::FILE* /*out*/, const pict2png::ImageLayout& layout, std::string* why) {
  const std::uint64_t pixels = std::uint64_t{layout.width} * layout.height;
  if (maxPixels_ != 0 && pixels > maxPixels_) {
    refusal_ = Refusal::kTooLarge;
    width_ = layout.width;
    height_ = layout.height;
    *why = "the bitmap passes the pixel limit";
    return false;
  }
  width_ = layout.width;
  height_ = layout.height;
  kind_ = layout.kind;
  bits_ = layout.bitsPerPixel;
  // Index 1 of a bilevel row is black, as in PICT; indices past the palette
  // are black, as pict2png's writers give them.
  for (auto& c : colours_) {
    c[0] = c[1] = c[2] = 0;
    c[3] = 255;
  }
  if (kind_ == pict2png::PixelKind::kBilevel) {
    colours_[0][0] = colours_[0][1] = colours_[0][2] = 255;
    bits_ = 1;
  } else if (kind_ == pict2png::PixelKind::kIndexed) {
    for (std::size_t i = 0; i < 256 && i < layout.palette.size(); ++i) {
      colours_[i][0] = layout.palette[i].r;
      colours_[i][1] = layout.palette[i].g;
      colours_[i][2] = layout.palette[i].b;
    }
  }
  try {
    pixels_.assign(static_cast<std::size_t>(pixels * channels_), 255);
  } catch (const std::bad_alloc&) {
    refusal_ = Refusal::kNoMemory;
    *why = "out of memory";
    return false;
  }
  begun_ = true;
  return true;
}

bool BitmapSink::WriteRow(const std::uint8_t* row, std::string* why) {
  if (row_ >= height_) {
    *why = "more rows than the bitmap's height";
    return false;
  }
  std::uint8_t* o = pixels_.data() + std::size_t{row_} * width_ * channels_;
  ++row_;
  if (kind_ == pict2png::PixelKind::kRgb || kind_ == pict2png::PixelKind::kRgba) {
    const std::uint32_t in = kind_ == pict2png::PixelKind::kRgb ? 3 : 4;
    for (std::uint32_t x = 0; x < width_; ++x, o += channels_) {
      std::memcpy(o, row + std::size_t{x} * in, 3);
      if (channels_ == 4) o[3] = in == 4 ? row[std::size_t{x} * 4 + 3] : std::uint8_t{255};
    }
    return true;
  }
  for (std::uint32_t x = 0; x < width_; ++x, o += channels_) {
    std::memcpy(o, colours_[pict2png::PackedIndex(row, x, bits_)], channels_);
  }
  return true;
}

bool BitmapSink::Finish(std::string* /*why*/) { return true; }

}  // namespace pictfilter_python
