// The fixtures made with the image libraries' own encoders.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>
#include <tiffio.h>
#include <unistd.h>

#include "codec_fixtures.h"

namespace qttest {

namespace {

Bytes JpegOf(int w, int h, const std::vector<std::uint8_t>& rgb, int quality) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;  // NOLINT: the library's type
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  for (int i = 0; i < c.num_components; ++i) {
    c.comp_info[i].h_samp_factor = 1;
    c.comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(rgb.data() + std::size_t{c.next_scanline} * static_cast<std::size_t>(w) * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

const std::vector<Rgba> kSix = {Opaque(255, 0, 0), Opaque(0, 255, 0), Opaque(0, 0, 255),
                                {255, 0, 0, 0},    {0, 255, 0, 128},  {0, 0, 255, 255}};

Bytes TempFileBytes(const std::string& path) {
  Bytes out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  std::remove(path.c_str());
  return out;
}

int WriteToBytes(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

}  // namespace

Fixture JpegQuadrants() {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int q = (y >= 8) * 2 + (x >= 8);
      const std::uint8_t px[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
      rgb.insert(rgb.end(), px[q], px[q] + 3);
    }
  }
  return {"jpeg", Description(Code("jpeg"), 16, 16, 24), JpegOf(16, 16, rgb, 95)};
}

Fixture PngWithAlpha() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 3;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels;
  for (const Rgba& c : kSix) pixels.insert(pixels.end(), c.begin(), c.end());
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return {"png", Description(Code("png "), 3, 2, 32), out, 12};  // the end chunk is not needed
}

Fixture PngGreyWithGamma(bool sixteenBits) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  // 16-bit through the linear format, which the writer marks as gamma 1.0.
  image.format = sixteenBits ? PNG_FORMAT_LINEAR_Y : PNG_FORMAT_GRAY;
  const std::uint8_t grey8[2] = {32, 128};
  const std::uint16_t grey16[2] = {32 * 257, 128 * 257};
  const void* pixels = sixteenBits ? static_cast<const void*>(grey16) : static_cast<const void*>(grey8);
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr);
  out.resize(size);
  if (!sixteenBits) {
    // gAMA 1/1.8 (55556 in units of 1/100000) after the header chunk, as
    // the old Mac writers stored it.
    Bytes chunk = {0, 0, 0, 4, 'g', 'A', 'M', 'A', 0x00, 0x00, 0xD9, 0x04};
    const uLong crc = crc32(0, chunk.data() + 4, 8);
    for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    out.insert(out.begin() + 8 + 25, chunk.begin(), chunk.end());
  }
  return {"png gamma", Description(Code("png "), 2, 1, 40), out, 12};
}

Fixture TiffRgb() {
  char path[] = "/tmp/qt_fixture_XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  TIFF* tif = TIFFOpen(path, "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 3);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
  for (std::uint32_t y = 0; y < 2; ++y) {
    std::uint8_t row[9];
    for (int x = 0; x < 3; ++x) std::memcpy(row + x * 3, kSix[y * 3 + static_cast<std::size_t>(x)].data(), 3);
    TIFFWriteScanline(tif, row, y, 0);
  }
  TIFFClose(tif);
  return {"tiff", Description(Code("tiff"), 3, 2, 24), TempFileBytes(path)};
}

Fixture GifTransparent() {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
  const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(gif, 4, 2, 2, 0, map);
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = 3;
  GifByteType ext[4];
  const std::size_t n = EGifGCBToExtension(&gcb, ext);
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
  EGifPutImageDesc(gif, 0, 0, 4, 2, false, nullptr);
  GifPixelType rows[2][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  EGifPutLine(gif, rows[0], 4);
  EGifPutLine(gif, rows[1], 4);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return {"gif", Description(Code("gif "), 4, 2, 8), out, 1};
}

}  // namespace qttest
