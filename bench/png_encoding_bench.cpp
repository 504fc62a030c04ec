// Filter and deflate choices for the PNG writer, measured on the rows of a
// PNG file (as pict2png writes them: 1-bit grey, palette or 8-bit RGB):
// every row filtered with one fixed filter and deflated in 256 KiB strips on
// one thread, as the writer does, for each engine, level and strategy.
//
//   png_encoding_bench FILE.png [FILTER...]
//
// Prints, for each choice, the seconds of CPU time, the rate in MB/s of
// raw rows and the compressed size. libdeflate, where built, is measured on
// the same strips for comparison (it cannot end a strip without ending the
// stream, so the writer does not use it).
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#if defined(PICT2PNG_BENCH_LIBDEFLATE)
#include <libdeflate.h>
#endif

#include "png/png_row_filter.h"
#include "png/strip_deflater.h"

namespace {

using pngenc::DeflateEngine;
using pngenc::DeflateSettings;
using pngenc::PngFilter;

struct Rows {
  std::uint32_t width = 0, height = 0;
  int colourType = 0, depth = 0;
  std::size_t rowBytes = 0;
  unsigned pixelBytes = 1;
  std::vector<std::uint8_t> bytes;
};

bool ReadRows(const char* path, Rows* rows) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  rows->width = png_get_image_width(png, info);
  rows->height = png_get_image_height(png, info);
  rows->colourType = png_get_color_type(png, info);
  rows->depth = png_get_bit_depth(png, info);
  rows->rowBytes = png_get_rowbytes(png, info);
  rows->pixelBytes = std::max(1u, static_cast<unsigned>(png_get_channels(png, info) * rows->depth / 8));
  rows->bytes.resize(rows->rowBytes * rows->height);
  for (std::uint32_t y = 0; y < rows->height; ++y) png_read_row(png, rows->bytes.data() + y * rows->rowBytes, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

struct Choice {
  std::string name;
  DeflateSettings settings;
  bool libdeflate = false;
};

// Filters every row into strips and deflates them; returns the bytes out.
std::size_t Encode(const Rows& rows, PngFilter filter, const Choice& c, double* seconds) {
  const std::size_t line = rows.rowBytes + 1;
  const std::size_t perStrip = std::max<std::size_t>(1, (256u << 10) / line);
  std::vector<std::uint8_t> strip(pngenc::kDeflateWindow + perStrip * line);
  std::vector<std::uint8_t> out(pngenc::DeflateBound(perStrip * line));
  auto deflater = c.libdeflate ? nullptr : pngenc::MakeStripDeflater(c.settings);
#if defined(PICT2PNG_BENCH_LIBDEFLATE)
  libdeflate_compressor* ld = c.libdeflate ? libdeflate_alloc_compressor(c.settings.level) : nullptr;
#endif
  std::size_t total = 0, dict = 0;
  const double t0 = CpuSeconds();
  for (std::uint32_t y0 = 0; y0 < rows.height; y0 += static_cast<std::uint32_t>(perStrip)) {
    const std::uint32_t y1 = std::min<std::uint32_t>(rows.height, y0 + static_cast<std::uint32_t>(perStrip));
    std::uint8_t* at = strip.data() + dict;
    for (std::uint32_t y = y0; y < y1; ++y, at += line) {
      const std::uint8_t* row = rows.bytes.data() + y * rows.rowBytes;
      pngenc::FilterRow(filter, row, y > 0 ? row - rows.rowBytes : nullptr, rows.rowBytes, rows.pixelBytes, at);
    }
    const std::size_t n = (y1 - y0) * line;
    std::size_t written = 0;
    if (deflater != nullptr) {
      if (!deflater->Deflate(strip.data() + dict, n, dict, y1 == rows.height, out.data(), out.size(), &written))
        return 0;
    }
#if defined(PICT2PNG_BENCH_LIBDEFLATE)
    if (ld != nullptr) written = libdeflate_deflate_compress(ld, strip.data() + dict, n, out.data(), out.size());
#endif
    total += written;
    const std::size_t keep = std::min(pngenc::kDeflateWindow, dict + n);
    std::memmove(strip.data(), strip.data() + dict + n - keep, keep);
    dict = keep;
  }
  *seconds = CpuSeconds() - t0;
#if defined(PICT2PNG_BENCH_LIBDEFLATE)
  if (ld != nullptr) libdeflate_free_compressor(ld);
#endif
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  Rows rows;
  if (argc < 2 || !ReadRows(argv[1], &rows)) {
    std::fprintf(stderr, "usage: png_encoding_bench FILE.png [none|sub|up|average|paeth]...\n");
    return 2;
  }
  const char* kFilterNames[] = {"none", "sub", "up", "average", "paeth"};
  std::vector<PngFilter> filters;
  for (int i = 2; i < argc; ++i) {
    for (int f = 0; f < 5; ++f) {
      if (std::strcmp(argv[i], kFilterNames[f]) == 0) filters.push_back(static_cast<PngFilter>(f));
    }
  }
  if (filters.empty()) filters = {PngFilter::kNone, PngFilter::kSub, PngFilter::kUp, PngFilter::kPaeth};

  std::vector<Choice> choices;
  for (int level : {1, 3, 4, 5, 6, 9}) {
    choices.push_back(
        {"zlib " + std::to_string(level) + " default", {DeflateEngine::kZlib, level, Z_DEFAULT_STRATEGY}});
    choices.push_back({"zlib " + std::to_string(level) + " filtered", {DeflateEngine::kZlib, level, Z_FILTERED}});
    choices.push_back({"zlib " + std::to_string(level) + " rle", {DeflateEngine::kZlib, level, Z_RLE}});
  }
  // Level 6 with the matcher's limits lowered (deflateTune: good, lazy, nice, chain).
  for (const auto& [good, lazy] : {std::pair{4, 16}, std::pair{4, 8}, std::pair{4, 4}, std::pair{2, 8}}) {
    DeflateSettings tuned{DeflateEngine::kZlib, 6, Z_DEFAULT_STRATEGY};
    tuned.good = good;
    tuned.lazy = lazy;
    tuned.nice = 128;
    tuned.chain = 128;
    choices.push_back({"zlib 6 good " + std::to_string(good) + " lazy " + std::to_string(lazy), tuned});
  }
  if (pngenc::DeflateEngineBuilt(DeflateEngine::kIsal)) {
    for (int level : {1, 2, 3}) choices.push_back({"isa-l " + std::to_string(level), {DeflateEngine::kIsal, level, 0}});
  }
#if defined(PICT2PNG_BENCH_LIBDEFLATE)
  for (int level : {1, 4, 6, 9}) {
    choices.push_back({"libdeflate " + std::to_string(level), {DeflateEngine::kZlib, level, 0}, true});
  }
#endif
  const double mb = static_cast<double>(rows.bytes.size()) / 1e6;
  std::printf("%s: %u x %u, colour type %d, depth %d, %.1f MB of rows\n", argv[1], rows.width, rows.height,
              rows.colourType, rows.depth, mb);
  std::printf("%-8s %-20s %9s %9s %12s\n", "filter", "deflate", "cpu s", "MB/s", "bytes");
  for (PngFilter f : filters) {
    for (const Choice& c : choices) {
      double s = 0;
      const std::size_t bytes = Encode(rows, f, c, &s);
      std::printf("%-8s %-20s %9.3f %9.0f %12zu\n", kFilterNames[static_cast<int>(f)], c.name.c_str(), s,
                  s > 0 ? mb / s : 0.0, bytes);
      std::fflush(stdout);
    }
  }
  return 0;
}
