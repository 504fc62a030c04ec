// PBM, PGM and PPM output (binary netpbm formats), which needs no library.
#pragma once

#include "pict2png/image_writer.h"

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
  // Bilevel and indexed rows of 1, 2 or 4 bits to PPM or PGM: the samples
  // of the pixels of each byte value.
  std::vector<std::uint8_t> expand_;
  std::size_t expandStride_ = 0;   // pixelsPerByte_ times 3 for PPM, times 1 for PGM
  std::uint32_t pixelsPerByte_ = 8;
  // Indexed rows of 8 bits: each index's samples in four bytes.
  std::vector<std::uint8_t> pixelTable_;
  std::size_t pixelStride_ = 3;  // samples used of the four: 3 for PPM, 1 for PGM
};

}  // namespace pict2png
