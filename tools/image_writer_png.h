// PNG output through libpng: bilevel images as 1-bit greyscale, indexed ones
// as palette images at their own depth, direct colour as 8-bit RGB.
#pragma once

#include <png.h>

#include "image_writer.h"

namespace pict2png {

class PngWriter final : public ImageWriter {
 public:
  PngWriter() = default;
  ~PngWriter() override;
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  bool Begin(std::FILE* out, const ImageLayout& layout, std::string* why) override;
  bool WriteRow(const std::uint8_t* row, std::string* why) override;
  bool Finish(std::string* why) override;

  // libpng reports here before it jumps back.
  char message[200] = {};

 private:
  bool Failed(std::string* why);

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::FILE* out_ = nullptr;
  ImageLayout layout_;
  std::vector<std::uint8_t> scratch_;  // one row, for bilevel images
};

}  // namespace pict2png
