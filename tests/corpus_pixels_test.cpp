// The real pictures' pixels against an independent reader: ImageMagick 6
// converts each picture to a 16-bit PPM, which must agree with the lines we
// deliver, coloured through the palette we send, on the width both cover.
// Pictures it cannot read or renders differently are listed with the reason.
#include <gtest/gtest.h>

// ImageMagick runs on the build machine, out of reach of a program under Wine;
// there the DLL's lines are compared with the native library's instead
// (LineHashesMatchNativeBuild).
#if !defined(_WIN32)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <array>
#include <cctype>
#include <map>
#include <sstream>

#include "support/corpus_index.h"
#include "support/test_host.h"

namespace pictest {
namespace {

constexpr const char* kConvert = "/usr/bin/convert-im6.q16";

struct Ppm {
  std::size_t width = 0, height = 0;
  std::vector<std::uint16_t> samples;  // red, green, blue per pixel, 16 bits each
};

bool ReadPpm(const std::string& path, Ppm* out) {
  std::ifstream in(path, std::ios::binary);
  auto token = [&in]() {
    std::string t;
    char c;
    while (in.get(c)) {
      if (c == '#') {
        std::string rest;
        std::getline(in, rest);
      } else if (!std::isspace(static_cast<unsigned char>(c))) {
        t += c;
        break;
      }
    }
    while (in.get(c) && !std::isspace(static_cast<unsigned char>(c))) t += c;
    return t;
  };
  if (token() != "P6") return false;
  out->width = std::stoul(token());
  out->height = std::stoul(token());
  if (token() != "65535") return false;
  Bytes raw(out->width * out->height * 6);
  in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  if (static_cast<std::size_t>(in.gcount()) != raw.size()) return false;
  out->samples.resize(raw.size() / 2);
  for (std::size_t i = 0; i < out->samples.size(); ++i) {
    out->samples[i] = static_cast<std::uint16_t>(raw[2 * i] << 8 | raw[2 * i + 1]);
  }
  return true;
}

// Runs ImageMagick; false (and its messages in *err) when it fails.
bool Convert(const std::string& picture, const std::string& ppm, std::string* err) {
  const std::string errFile = ppm + ".err";
  const std::string cmd = std::string(kConvert) + " 'PICT:" + picture + "' -depth 16 'ppm:" + ppm + "' 2>'" +
                          errFile + "'";
  const int rc = std::system(cmd.c_str());
  std::ifstream e(errFile);
  std::stringstream ss;
  ss << e.rdbuf();
  *err = ss.str();
  std::remove(errFile.c_str());
  return rc == 0;
}

// Why a picture is not compared pixel by pixel.
enum class Exception { kNone, kConverterFails, kConverterDrawsSomethingElse, kComposited };

struct Listed {
  Exception kind;
  const char* reason;
  // kComposited: where ImageMagick puts the bitmap in its frame-sized
  // canvas (the record's dstRect less the frame's origin), and the bitmap's rows.
  std::size_t dx = 0, dy = 0, rows = 0;
};

constexpr const char* kBlackBitMaps =
    "ImageMagick renders 1-bit BitMap records all black (the mean of its output is 0)";

const std::map<std::string, Listed>& Exceptions() {
  static const std::map<std::string, Listed> list = {
      {"tm_P564B1400.pict",
       {Exception::kConverterFails, "ImageMagick stops with 'improper image header' on its four DirectBitsRect bands"}},
      {"tm_food.pct",
       {Exception::kConverterFails, "ImageMagick stops with 'improper image header' on the 4-component pixmap"}},
      {"tm_mire32.pict",
       {Exception::kConverterFails, "ImageMagick stops with 'unable to uncompress image' on its packType 4 rows"}},
      {"qdv_rotated.pict",
       {Exception::kConverterFails, "ImageMagick stops with 'negative or zero image size' (rotation comments)"}},
      {"tm_J19.pict",
       {Exception::kConverterDrawsSomethingElse,
        "ImageMagick draws the QuickTime JPEG; we deliver the first bitmap, its 69x44 1-bit fallback"}},
      {"qdv_PhotoShop3Gradient.pict",
       {Exception::kConverterDrawsSomethingElse,
        "ImageMagick draws the QuickTime image; we deliver the first bitmap, its 69x44 1-bit fallback"}},
      {"tm_FC10.PCT", {Exception::kConverterDrawsSomethingElse, kBlackBitMaps}},
      {"qdv_DiskMode_SCSI.PICT", {Exception::kConverterDrawsSomethingElse, kBlackBitMaps}},
      {"qdv_LogoTigresVolants.pict", {Exception::kConverterDrawsSomethingElse, kBlackBitMaps}},
      {"tm_Picture14.pict",
       {Exception::kConverterDrawsSomethingElse,
        "ImageMagick renders this DirectBitsRgn (frame origin 247,206) as an all-black bilevel image"}},
      {"tm_CatDV.pict",
       {Exception::kConverterDrawsSomethingElse,
        "ImageMagick renders this DirectBitsRgn (frame origin 147,324) black but for a misplaced corner"}},
      {"tm_demo.pict",
       {Exception::kComposited, "ImageMagick composites the 360x178 bitmap at dstRect (34,15) of the 435x264 frame",
        15, 34, 0}},
  };
  return list;
}

struct Delivered {
  SOBITMAPHEADER header{};
  std::vector<Bytes> lines;
  std::vector<std::array<std::uint8_t, 3>> palette;
};

Delivered Decode(const CorpusPicture& p) {
  Delivered d;
  TestHost host(ReadFile(CorpusPicturePath(p)));
  const TestHost::Result r = host.DecodeAll(p.fileId);
  if (r.open != 0) return d;
  d.header = host.data().HeaderInfo;
  d.lines = r.lines;
  for (const OutputEvent& e : host.events) {
    if (e.kind == OutputEvent::kPaletteEntry) {
      d.palette.push_back({static_cast<std::uint8_t>(e.a), static_cast<std::uint8_t>(e.b),
                           static_cast<std::uint8_t>(e.c)});
    }
  }
  return d;
}

// Our pixel x of a line as 8-bit red, green, blue.
std::array<std::uint8_t, 3> PixelOf(const Delivered& d, const Bytes& line, std::size_t x) {
  const std::uint32_t bpp = d.header.wBitsPerPixel;
  if (bpp == 24) return {line[3 * x], line[3 * x + 1], line[3 * x + 2]};
  const std::size_t bit = x * bpp;
  const unsigned index = (line[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1u);
  if (bpp == 1 && d.palette.empty()) {
    const std::uint8_t v = index ? 0 : 255;  // a set bit is black
    return {v, v, v};
  }
  if (index < d.palette.size()) return d.palette[index];
  return {1, 2, 3};  // an index the palette lacks never matches
}

::testing::AssertionResult SamePixels(const Delivered& d, const Ppm& im, const Listed* at) {
  if (d.lines.empty()) return ::testing::AssertionFailure() << "nothing delivered";
  const std::size_t dx = at != nullptr ? at->dx : 0, dy = at != nullptr ? at->dy : 0;
  const std::size_t ourHeight = at != nullptr && at->rows != 0 ? std::min(at->rows, d.lines.size()) : d.lines.size();
  if (im.width <= dx || im.height <= dy) return ::testing::AssertionFailure() << "ImageMagick's image is too small";
  const std::size_t width = std::min<std::size_t>(d.header.wImageWidth, im.width - dx);
  const std::size_t height = std::min(ourHeight, im.height - dy);
  // The widths may differ by row padding or by a frame narrower than the
  // bounds; anything more means the two readers disagree on the layout.
  if (width * 10 < d.header.wImageWidth * 9 || height * 10 < ourHeight * 9) {
    return ::testing::AssertionFailure() << "ImageMagick's " << im.width << "x" << im.height
                                         << " covers too little of our " << d.header.wImageWidth << "x"
                                         << ourHeight;
  }
  std::size_t bad = 0;
  std::ostringstream first;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const auto ours = PixelOf(d, d.lines[y], x);
      for (int c = 0; c < 3; ++c) {
        const unsigned theirs = im.samples[((y + dy) * im.width + x + dx) * 3 + static_cast<std::size_t>(c)] >> 8;
        if (theirs != ours[static_cast<std::size_t>(c)]) {
          if (bad++ == 0) {
            first << "first at (" << x << "," << y << ") component " << c << ": ours " << int{ours[c]}
                  << ", ImageMagick " << theirs;
          }
          break;
        }
      }
    }
  }
  if (bad != 0) {
    return ::testing::AssertionFailure() << bad << " of " << width * height << " pixels differ; " << first.str();
  }
  return ::testing::AssertionSuccess() << width << "x" << height << " pixels agree";
}

class CorpusPixels : public ::testing::TestWithParam<CorpusPicture> {};

TEST_P(CorpusPixels, AgreeWithImageMagick) {
  ASSERT_EQ(access(kConvert, X_OK), 0) << kConvert
                                       << " is missing: install ImageMagick 6 (scripts/install-deps.sh) to run the "
                                          "pixel comparison";
  const CorpusPicture& p = GetParam();
  const std::string ppm = ::testing::TempDir() + "pictfilter_" + std::to_string(getpid()) + "_" +
                          CorpusTestName(p.file) + ".ppm";
  std::string err;
  const bool converted = Convert(CorpusPicturePath(p), ppm, &err);
  Ppm im;
  const bool read = converted && ReadPpm(ppm, &im);
  std::remove(ppm.c_str());

  const auto listed = Exceptions().find(p.file);
  const Exception kind = listed == Exceptions().end() ? Exception::kNone : listed->second.kind;
  const Delivered d = Decode(p);
  ASSERT_FALSE(d.lines.empty()) << p.file;
  if (kind == Exception::kConverterFails) {
    // Keeps the list honest: once ImageMagick reads it, compare it instead.
    EXPECT_FALSE(read) << p.file << " is listed as unreadable (" << listed->second.reason
                       << ") but ImageMagick now reads it";
    return;
  }
  ASSERT_TRUE(read) << p.file << ": ImageMagick failed: " << err;
  const ::testing::AssertionResult same = SamePixels(d, im, kind == Exception::kNone ? nullptr : &listed->second);
  if (kind == Exception::kConverterDrawsSomethingElse) {
    EXPECT_FALSE(same) << p.file << " is listed (" << listed->second.reason << ") but now agrees";
    return;
  }
  EXPECT_TRUE(same) << p.file;
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusPixels, ::testing::ValuesIn(RealCorpusPicturesWithBitmaps()),
                         [](const ::testing::TestParamInfo<CorpusPicture>& info) {
                           return CorpusTestName(info.param.file);
                         });

}  // namespace
}  // namespace pictest
#endif
