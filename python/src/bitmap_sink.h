// The filter's first bitmap taken straight into memory as RGB or RGBA rows,
// so that Python's first_bitmap writes no file and holds one canvas.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pict2png/image_writer.h"

namespace pictfilter_python {

class BitmapSink : public pict2png::ImageWriter {
 public:
  enum class Refusal { kNone, kTooLarge, kNoMemory };

  // `maxPixels`: the bitmap is refused, before any memory is taken for it,
  // when it has more pixels (0: no limit). `channels`: 3 or 4.
  BitmapSink(std::uint64_t maxPixels, std::uint32_t channels) : maxPixels_(maxPixels), channels_(channels) {}

  bool Begin(std::FILE* out, const pict2png::ImageLayout& layout, std::string* why) override;
  bool WriteRow(const std::uint8_t* row, std::string* why) override;
  bool Finish(std::string* why) override;

  Refusal refusal() const { return refusal_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t channels() const { return channels_; }
  std::uint64_t maxPixels() const { return maxPixels_; }
  // True once Begin took the layout and its memory.
  bool begun() const { return begun_; }
  std::vector<std::uint8_t> TakePixels() { return std::move(pixels_); }

 private:
  std::uint64_t maxPixels_;
  std::uint32_t channels_;
  Refusal refusal_ = Refusal::kNone;
  bool begun_ = false;
  std::uint32_t width_ = 0, height_ = 0, row_ = 0;
  pict2png::PixelKind kind_ = pict2png::PixelKind::kRgb;
  int bits_ = 24;
  std::uint8_t colours_[256][4] = {};  // bilevel and indexed pixels, as RGBA
  std::vector<std::uint8_t> pixels_;
};

}  // namespace pictfilter_python
