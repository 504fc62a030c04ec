// A small JPEG written by libjpeg, for the tests that decode one or pass one
// through: 16 x 8, the left 8 x 8 block one colour and the right another,
// at quality 95 without chroma subsampling, so that each block keeps its
// colour to the edge. Header only: the programs that use it link libjpeg.
#pragma once

#include <cstdio>  // before jpeglib.h, which needs FILE
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace pictest {

struct JpegColor {
  std::uint8_t r, g, b;
};

inline std::vector<std::uint8_t> TwoBlockJpeg(JpegColor left, JpegColor right) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;  // libjpeg's own type for jpeg_mem_dest
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  c.comp_info[0].h_samp_factor = 1;
  c.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row;
  for (int x = 0; x < 16; ++x) {
    const JpegColor p = x < 8 ? left : right;
    row.insert(row.end(), {p.r, p.g, p.b});
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> jpeg(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return jpeg;
}

}  // namespace pictest
