// Writes a PICT of the benchmarks' other kinds from a PPM (P6, 8 or 16 bits), for
// the whole-process comparison, with the tests' picture builder:
//
//   make_bench_picture direct16|bilevel IN.ppm OUT.pict [REFERENCE.pbm]
//
// direct16: a DirectBitsRect of 16-bit pixels (5 bits a component, the
// PPM's top bits), PackBits by pixels; bilevel: a PackBitsRect BitMap, set
// (black) where the pixel's luma is below half; REFERENCE gets the same bits
// as a PBM, to check a reader's pixels against (some readers show such
// pictures all black).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/picture_builder.h"

namespace {

using pictest::Bytes;
using pictest::PictureBuilder;

bool ReadPpm(const char* path, std::uint32_t* w, std::uint32_t* h, std::vector<std::uint8_t>* rgb) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  unsigned maxval = 0;
  if (!(in >> magic >> *w >> *h >> maxval) || magic != "P6" || (maxval != 255 && maxval != 65535)) return false;
  in.get();
  const std::size_t samples = static_cast<std::size_t>(*w) * *h * 3;
  const std::size_t size = maxval == 255 ? 1 : 2;
  std::vector<std::uint8_t> raw(samples * size);
  if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()))) return false;
  rgb->resize(samples);
  for (std::size_t i = 0; i < samples; ++i) (*rgb)[i] = raw[i * size];  // the high byte of 16-bit samples
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || (std::strcmp(argv[1], "direct16") != 0 && std::strcmp(argv[1], "bilevel") != 0)) {
    std::fprintf(stderr, "usage: make_bench_picture direct16|bilevel IN.ppm OUT.pict [REFERENCE.pbm]\n");
    return 2;
  }
  std::uint32_t w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  if (!ReadPpm(argv[2], &w, &h, &rgb) || w == 0 || h == 0 || w > 16000 || h > 32767) {
    std::fprintf(stderr, "make_bench_picture: %s is not a usable P6 PPM\n", argv[2]);
    return 1;
  }
  const pictest::Rect bounds{0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)};
  PictureBuilder b(2);
  b.Start(bounds);
  const bool direct16 = std::strcmp(argv[1], "direct16") == 0;
  if (direct16) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = static_cast<std::uint16_t>(2 * w);
    pm.bounds = bounds;
    pm.packType = 3;
    pm.pixelType = 16;
    pm.pixelSize = 16;
    pm.cmpCount = 3;
    pm.cmpSize = 5;
    b.DirectPixMapRecord(0x9A, pm);
    std::vector<std::uint16_t> row(w);
    for (std::uint32_t y = 0; y < h; ++y) {
      const std::uint8_t* p = rgb.data() + static_cast<std::size_t>(y) * w * 3;
      for (std::uint32_t x = 0; x < w; ++x, p += 3) {
        row[x] = static_cast<std::uint16_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
      }
      b.PackedRow(pm.rowBytes, pictest::PackBits16(row));
    }
  } else {
    const auto rowBytes = static_cast<std::uint16_t>((w + 15) / 16 * 2);
    b.BitMapRecord(0x98, rowBytes, bounds);
    Bytes row(rowBytes);
    std::FILE* reference = argc == 5 ? std::fopen(argv[4], "wb") : nullptr;
    if (reference != nullptr)
      std::fprintf(reference, "P4\n%u %u\n", static_cast<unsigned>(w), static_cast<unsigned>(h));
    for (std::uint32_t y = 0; y < h; ++y) {
      std::fill(row.begin(), row.end(), 0);
      const std::uint8_t* p = rgb.data() + static_cast<std::size_t>(y) * w * 3;
      for (std::uint32_t x = 0; x < w; ++x, p += 3) {
        if (299u * p[0] + 587u * p[1] + 114u * p[2] < 128000u)
          row[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
      }
      b.PackedRow(rowBytes, pictest::PackBits(row));
      if (reference != nullptr) std::fwrite(row.data(), 1, (w + 7) / 8, reference);
    }
    if (reference != nullptr && std::fclose(reference) != 0) {
      std::fprintf(stderr, "make_bench_picture: cannot write %s\n", argv[4]);
      return 1;
    }
  }
  const Bytes file = b.EndPic().Take();
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "make_bench_picture: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
