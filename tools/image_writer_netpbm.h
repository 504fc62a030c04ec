// PBM, PGM and PPM output (binary netpbm formats), which needs no library.
#pragma once

#include "image_writer.h"

namespace pict2png {

class NetpbmWriter final : public ImageWriter {
 public:
  // kPnm picks PBM for bilevel images and PPM for the others.
  explicit NetpbmWriter(OutputFormat format) : format_(format) {}
  bool Begin(std::FILE* out, const ImageLayout& layout, std::string* why) override;
  bool WriteRow(const std::uint8_t* row, std::string* why) override;
  bool Finish(std::string* why) override;

 private:
  Rgb PixelAt(const std::uint8_t* row, std::uint32_t x) const;

  OutputFormat format_;
  std::FILE* out_ = nullptr;
  ImageLayout layout_;
  std::vector<std::uint8_t> scratch_;
};

}  // namespace pict2png
