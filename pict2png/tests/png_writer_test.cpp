// The PNG writer: every level and thread count gives the same pixels, read
// back through libpng; pict2png's level and thread options; peak memory on a
// large picture. (The encoder's own stream is tested in png/tests.)
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pict2png/image_writer.h"
#include "pict2png/tests/test_images.h"
#include "pict2png/tests/tool_runner.h"
#include "support/picture_builder.h"

namespace p2ptest {
namespace {

using pict2png::ImageLayout;
using pict2png::PixelKind;
using pictest::Bytes;

std::string ReadAll(std::FILE* f) {
  std::string bytes;
  std::rewind(f);
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  return bytes;
}

std::uint32_t Be32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 2])) << 8 | static_cast<std::uint8_t>(s[at + 3]);
}

// A picture as the converter hands it over, with the RGB a reader must see.
struct Source {
  std::string name;
  ImageLayout layout;
  std::vector<Bytes> rows;  // one byte of padding past the pixels, to be ignored
  RgbImage want;
};

Source MakeSource(const std::string& name, PixelKind kind, int bits, std::uint32_t w, std::uint32_t h, bool grid,
                  std::uint32_t gridRows = 0) {
  Source s;
  s.name = name;
  s.layout.width = w;
  s.layout.height = h;
  s.layout.kind = kind;
  s.layout.bitsPerPixel = bits;
  s.layout.hDpi = s.layout.vDpi = 72;
  std::mt19937 rng(w * 31 + h + static_cast<std::uint32_t>(bits));
  if (kind == PixelKind::kIndexed) {
    for (int i = 0; i < (1 << bits); ++i) {
      s.layout.palette.push_back(
          {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())});
    }
  }
  s.want.width = w;
  s.want.height = h;
  const std::size_t rowBytes = (static_cast<std::size_t>(w) * bits + 7) / 8;
  for (std::uint32_t y = 0; y < h; ++y) {
    Bytes row(rowBytes + 1, 0xA5);
    for (std::uint32_t x = 0; x < w; ++x) {
      // Smooth shading with noise, as photographs have, and flat bands.
      const bool flat = (y / 16) % 5 == 0;
      const unsigned v = flat ? 200u : (x * 3 + y * 2 + rng() % 9) & 0xFFu;
      if (kind == PixelKind::kRgb) {
        for (unsigned c = 0; c < 3; ++c) {
          std::uint8_t sample = static_cast<std::uint8_t>(v + 40 * c);
          if (grid || y < gridRows) sample &= 0xF8;
          row[3 * x + c] = sample;
          s.want.rgb.push_back(sample);
        }
      } else {
        const unsigned index = (v / 7) & ((1u << bits) - 1);
        const unsigned shift = 8 - bits - (x * bits) % 8;
        std::uint8_t& byte = row[x * bits / 8];
        byte = static_cast<std::uint8_t>((byte & ~(((1u << bits) - 1) << shift)) | index << shift);
        if (kind == PixelKind::kBilevel) {
          const std::uint8_t grey = index ? 0 : 255;
          s.want.rgb.insert(s.want.rgb.end(), {grey, grey, grey});
        } else {
          const pict2png::Rgb c = s.layout.palette[index];
          s.want.rgb.insert(s.want.rgb.end(), {c.r, c.g, c.b});
        }
      }
    }
    s.rows.push_back(row);
  }
  return s;
}

bool DecodePng(const std::string& bytes, RgbImage* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return false;
  png.format = PNG_FORMAT_RGB;
  image->width = png.width;
  image->height = png.height;
  image->rgb.assign(static_cast<std::size_t>(png.width) * png.height * 3, 0);
  const bool ok = png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

TEST(PngWriterTest, EveryLevelAndThreadCountGivesTheSamePixels) {
  const std::vector<Source> sources = {
      MakeSource("rgb", PixelKind::kRgb, 24, 1001, 300, false),
      MakeSource("rgb from 16-bit pixels", PixelKind::kRgb, 24, 640, 200, true),
      MakeSource("rgb, grid rows then others", PixelKind::kRgb, 24, 333, 150, false, 40),
      MakeSource("indexed 8", PixelKind::kIndexed, 8, 1500, 260, false),
      MakeSource("indexed 4", PixelKind::kIndexed, 4, 999, 120, false),
      MakeSource("indexed 1", PixelKind::kIndexed, 1, 77, 90, false),
      MakeSource("bilevel", PixelKind::kBilevel, 1, 1203, 400, false),
      MakeSource("one pixel", PixelKind::kRgb, 24, 1, 1, false),
  };
  for (const Source& s : sources) {
    for (int level = 0; level <= 9; ++level) {
      for (unsigned threads : {1u, 3u, 0u}) {
        SCOPED_TRACE(s.name + ", level " + std::to_string(level) + ", threads " + std::to_string(threads));
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        auto writer = pict2png::MakeImageWriter(pict2png::OutputFormat::kPng, {level, threads});
        std::string why;
        ASSERT_TRUE(writer->Begin(f, s.layout, &why)) << why;
        for (const Bytes& row : s.rows) ASSERT_TRUE(writer->WriteRow(row.data(), &why)) << why;
        ASSERT_TRUE(writer->Finish(&why)) << why;
        const std::string png = ReadAll(f);
        std::fclose(f);
        RgbImage got;
        ASSERT_TRUE(DecodePng(png, &got)) << "libpng cannot read the file";
        EXPECT_EQ(FirstDifference(got, s.want), "");
        EXPECT_EQ(png.compare(png.size() - 12, 8, std::string("\0\0\0\0IEND", 8)), 0);
      }
    }
  }
}

// Threads past what helps are not started, however many are asked for: the
// process's own threads, counted while the writer works.
TEST(PngWriterTest, AskingForMoreThreadsStartsNoMoreThanSixteen) {
  auto threadsNow = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
  };
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "no /proc to count threads in";
  const Source s = MakeSource("indexed 8, many strips", PixelKind::kIndexed, 8, 4000, 1200, false);
  const std::size_t before = threadsNow();
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  auto writer = pict2png::MakeImageWriter(pict2png::OutputFormat::kPng, {6, 1024});
  std::string why;
  ASSERT_TRUE(writer->Begin(f, s.layout, &why)) << why;
  EXPECT_LE(threadsNow(), before + 16);
  for (const Bytes& row : s.rows) ASSERT_TRUE(writer->WriteRow(row.data(), &why)) << why;
  ASSERT_TRUE(writer->Finish(&why)) << why;
  const std::string png = ReadAll(f);
  std::fclose(f);
  RgbImage got;
  ASSERT_TRUE(DecodePng(png, &got));
  EXPECT_EQ(FirstDifference(got, s.want), "");
}

// Bilevel and indexed rows go to PPM and PGM through tables (of whole bytes
// below 8 bits), and a last byte's pixels past the width must not reach the
// file. An index past a short palette is black.
TEST(NetpbmWriterTest, PaletteRowsExpandToTheSamePixelsInEveryFormat) {
  struct Case {
    PixelKind kind;
    int bits;
    std::size_t paletteKept;  // 0: the whole palette
  };
  const Case cases[] = {{PixelKind::kBilevel, 1, 0}, {PixelKind::kIndexed, 1, 0}, {PixelKind::kIndexed, 4, 0},
                        {PixelKind::kIndexed, 4, 5},  {PixelKind::kIndexed, 8, 0}, {PixelKind::kIndexed, 8, 100}};
  for (const Case& c : cases) {
    for (std::uint32_t width : {1u, 7u, 8u, 1203u}) {
      Source s = MakeSource("palette", c.kind, c.bits, width, 37, false);
      if (c.paletteKept != 0) s.layout.palette.resize(c.paletteKept);
      std::vector<pict2png::OutputFormat> formats = {pict2png::OutputFormat::kPpm, pict2png::OutputFormat::kPgm};
      if (c.kind == PixelKind::kBilevel) formats.push_back(pict2png::OutputFormat::kPbm);
      for (auto format : formats) {
        SCOPED_TRACE("bits " + std::to_string(c.bits) + (c.kind == PixelKind::kBilevel ? " bilevel" : " indexed") +
                     ", palette " + std::to_string(c.paletteKept) + ", width " + std::to_string(width) + ", format " +
                     std::to_string(static_cast<int>(format)));
        // Each pixel by its own index, as a reader of the palette sees it.
        RgbImage want = s.want;
        want.rgb.clear();
        for (const Bytes& row : s.rows) {
          for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned i = pict2png::PackedIndex(row.data(), x, c.bits);
            pict2png::Rgb rgb = c.kind == PixelKind::kBilevel ? (i ? pict2png::Rgb{0, 0, 0} : pict2png::Rgb{255, 255, 255})
                                : i < s.layout.palette.size() ? s.layout.palette[i]
                                                              : pict2png::Rgb{};
            if (format == pict2png::OutputFormat::kPgm) {
              const auto grey = static_cast<std::uint8_t>((299u * rgb.r + 587u * rgb.g + 114u * rgb.b + 500u) / 1000u);
              rgb = {grey, grey, grey};
            }
            want.rgb.insert(want.rgb.end(), {rgb.r, rgb.g, rgb.b});
          }
        }
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        auto writer = pict2png::MakeImageWriter(format);
        std::string why;
        ASSERT_TRUE(writer->Begin(f, s.layout, &why)) << why;
        for (const Bytes& row : s.rows) ASSERT_TRUE(writer->WriteRow(row.data(), &why)) << why;
        ASSERT_TRUE(writer->Finish(&why)) << why;
        RgbImage got;
        ASSERT_TRUE(ParsePnm(ReadAll(f), &got));
        std::fclose(f);
        EXPECT_EQ(FirstDifference(got, want), "");
      }
    }
  }
}

void Save(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(Pict2PngLevelsTest, LevelAndThreadOptionsKeepThePixels) {
  ScratchDir dir;
  for (const char* picture : {PICTFILTER_SAMPLE, PICTFILTER_CORPUS_DIR "/real/tm_food.pct"}) {
    std::ifstream probe(picture);
    if (!probe) continue;  // the corpus is optional
    SCOPED_TRACE(picture);
    const RunResult ppm = Pict2Png({picture, dir.Path("want.ppm")});
    ASSERT_EQ(ppm.status, 0) << ppm.err;
    RgbImage want;
    ASSERT_TRUE(ReadPnm(dir.Path("want.ppm"), &want));
    const std::vector<std::vector<std::string>> options = {{},
                                                           {"-1"},
                                                           {"-5"},
                                                           {"-9"},
                                                           {"--fast"},
                                                           {"--best"},
                                                           {"--threads", "1"},
                                                           {"--threads", "1", "-1"},
                                                           {"--threads", "64"}};
    for (const auto& extra : options) {
      std::vector<std::string> args = extra;
      args.insert(args.end(), {picture, dir.Path("out.png")});
      const RunResult r = Pict2Png(args);
      ASSERT_EQ(r.status, 0) << r.err;
      RgbImage got;
      PngHeader header;
      ASSERT_TRUE(ReadPng(dir.Path("out.png"), &got, &header));
      EXPECT_EQ(FirstDifference(got, want), "") << (extra.empty() ? "defaults" : extra[0]);
    }
  }
  for (const std::vector<std::string>& wrong :
       std::vector<std::vector<std::string>>{{"--threads", "0"}, {"--threads", "x"}, {"--threads"}, {"-0"}}) {
    std::vector<std::string> args = wrong;
    args.push_back(PICTFILTER_SAMPLE);
    const RunResult r = Pict2Png(args);
    EXPECT_EQ(r.status, 2) << wrong[0];
    EXPECT_NE(r.err.find("try --help"), std::string::npos);
  }
}

// 8000 x 6000 at 32 bits (144 MB of RGB) with the default threads: the
// writer's strips and deflate states stay within 16 MiB of peak memory for
// the whole process. Noise in every row keeps the strips' output large.
TEST(Pict2PngLevelsTest, LargeDirectPictureStaysWithin16MiB) {
#if defined(PICT2PNG_SANITIZED_BUILD)
  GTEST_SKIP() << "the sanitizers' own memory hides the figure";
#endif
  constexpr std::uint16_t kWidth = 8000, kHeight = 6000;
  pictest::PictureBuilder b(2);
  b.Start({0, 0, kHeight, kWidth});
  pictest::PictureBuilder::PixMap pm;
  pm.rowBytes = 4 * kWidth;
  pm.bounds = {0, 0, kHeight, kWidth};
  pm.packType = 4;
  pm.pixelType = 16;
  pm.pixelSize = 32;
  pm.cmpCount = 3;
  pm.cmpSize = 8;
  b.DirectPixMapRecord(0x9A, pm);
  std::mt19937 rng(8000);
  Bytes row(3 * kWidth);
  for (int y = 0; y < kHeight; ++y) {
    for (std::size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<std::uint8_t>(i % 8000 < 600 ? rng() : i / 500 + y);
    b.PackedRow(pm.rowBytes, pictest::PackBits(row));
  }
  ScratchDir dir;
  Save(dir.Path("big.pict"), b.EndPic().Take());
  // Measured by time(1): a child spawned from this process starts out
  // sharing its memory, which its own peak figure would count.
  if (!std::ifstream("/usr/bin/time")) GTEST_SKIP() << "no /usr/bin/time";
  const RunResult r = RunProgram({"/usr/bin/time", "-f", "%M", "-o", dir.Path("peak"), PICT2PNG_PATH, "--library",
                                  PICTFILTER_LIBRARY_PATH, dir.Path("big.pict"), dir.Path("big.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream peakFile(dir.Path("peak"));
  long peakKb = 0;
  ASSERT_TRUE(peakFile >> peakKb);
  EXPECT_LE(peakKb, 16 * 1024);
  std::ifstream png(dir.Path("big.png"), std::ios::binary);
  std::string head(33, '\0');
  png.read(head.data(), 33);
  EXPECT_EQ(Be32(head, 16), kWidth);
  EXPECT_EQ(Be32(head, 20), kHeight);
}

}  // namespace
}  // namespace p2ptest
