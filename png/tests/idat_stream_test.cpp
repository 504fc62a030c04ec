// The IDAT stream: strips deflated apart, on worker threads, join into one
// valid zlib stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "png/idat_stream.h"
#include "png/png_encoding.h"
#include "png/strip_deflater.h"

namespace pngenc {
namespace {

using Row = std::vector<std::uint8_t>;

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

// Rows of runs, noise and repeats of earlier rows, so that matches reach
// back across strips; or noise alone, which no engine can shrink.
std::vector<Row> MixedRows(std::size_t rowBytes, std::size_t rows, std::uint32_t seed, bool noise) {
  std::mt19937 rng(seed);
  std::vector<Row> out;
  for (std::size_t y = 0; y < rows; ++y) {
    Row row(rowBytes);
    if (noise) {
      for (std::uint8_t& b : row) b = static_cast<std::uint8_t>(rng());
    } else if (y >= 3 && rng() % 3 == 0) {
      row = out[y - 1 - rng() % 3];
    } else {
      for (std::size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(i % 97 < 40 ? rng() : y);
    }
    out.push_back(row);
  }
  return out;
}

// Strips deflated apart, on one thread or several, with any engine, must
// make one zlib stream: chunks whose CRCs hold, whose data inflates (with
// the Adler-32 check) to exactly the rows given. Strips of one row make
// each dictionary span several earlier strips.
TEST(IdatStreamTest, StripsJoinIntoOneCheckedZlibStream) {
  std::vector<DeflateSettings> engines = {{DeflateEngine::kZlib, 6, Z_DEFAULT_STRATEGY},
                                          {DeflateEngine::kZlib, 1, Z_RLE},
                                          {DeflateEngine::kZlib, 9, Z_FILTERED},
                                          // the matcher's own limits, set again after every strip's reset
                                          ChoosePngEncoding(PngRows::kPalette, 0).deflate};
  if (DeflateEngineBuilt(DeflateEngine::kIsal)) {
    engines.push_back({DeflateEngine::kIsal, 1, 0});
    engines.push_back({DeflateEngine::kIsal, 3, 0});
  }
  constexpr std::size_t kRowBytes = 701;
  for (const DeflateSettings& settings : engines) {
    for (unsigned threads : {1u, 4u}) {
      for (std::size_t stripBytes : {std::size_t{1}, std::size_t{50 * kRowBytes}}) {
        for (std::size_t rows : {std::size_t{0}, std::size_t{1}, std::size_t{50}, std::size_t{333}}) {
          for (bool noise : {false, true}) {
            SCOPED_TRACE(std::string(noise ? "noise, " : "") + "engine " +
                         std::to_string(static_cast<int>(settings.engine)) + " level " +
                         std::to_string(settings.level) + ", " + std::to_string(threads) + " threads, strips of " +
                         std::to_string(stripBytes) + " bytes, " + std::to_string(rows) + " rows");
            const std::vector<Row> input = MixedRows(kRowBytes, rows, static_cast<std::uint32_t>(rows), noise);
            std::FILE* f = std::tmpfile();
            ASSERT_NE(f, nullptr);
            std::string why;
            std::string stream;
            {
              IdatStream idat;
              ASSERT_TRUE(idat.Start(f, settings, threads, kRowBytes, stripBytes, &why)) << why;
              for (const Row& row : input) {
                std::copy(row.begin(), row.end(), idat.NextRow());
                ASSERT_TRUE(idat.RowDone(&why)) << why;
              }
              ASSERT_TRUE(idat.Finish(&why)) << why;
            }
            const std::string file = ReadAll(f);
            std::fclose(f);
            std::size_t chunks = 0;
            for (std::size_t at = 0; at + 12 <= file.size(); ++chunks) {
              const std::uint32_t n = Be32(file, at);
              ASSERT_LE(at + 12 + n, file.size());
              ASSERT_EQ(file.compare(at + 4, 4, "IDAT"), 0);
              const auto* typeAndData = reinterpret_cast<const Bytef*>(file.data() + at + 4);
              EXPECT_EQ(crc32(0L, typeAndData, 4 + n), Be32(file, at + 8 + n)) << "chunk " << chunks;
              stream.append(file, at + 8, n);
              at += 12 + n;
            }
            const std::size_t strips = stripBytes == 1 ? rows + 1 : rows / 50 + 1;
            EXPECT_EQ(chunks, strips);
            std::vector<std::uint8_t> inflated(kRowBytes * rows + 1);
            uLongf size = static_cast<uLongf>(inflated.size());
            ASSERT_EQ(uncompress(inflated.data(), &size, reinterpret_cast<const Bytef*>(stream.data()),
                                 static_cast<uLong>(stream.size())),
                      Z_OK);
            ASSERT_EQ(size, kRowBytes * rows);
            for (std::size_t y = 0; y < rows; ++y) {
              ASSERT_TRUE(std::equal(input[y].begin(), input[y].end(), inflated.begin() + y * kRowBytes))
                  << "row " << y;
            }
          }
        }
      }
    }
  }
}

std::string Encode(const DeflateSettings& settings, unsigned threads, std::size_t rowBytes, std::size_t stripBytes,
                   const std::vector<Row>& input, std::size_t rowsGiven) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return "no temporary file";
  std::string why;
  {
    IdatStream idat;
    if (!idat.Start(f, settings, threads, rowBytes, stripBytes, &why, rowsGiven)) return why;
    for (const Row& row : input) {
      std::copy(row.begin(), row.end(), idat.NextRow());
      if (!idat.RowDone(&why)) return why;
    }
    if (!idat.Finish(&why)) return why;
  }
  std::string file = ReadAll(f);
  std::fclose(f);
  return file;
}

// Told the image's height, the stream shrinks its strips and zlib's window
// and buffers to the image, and every byte stays as when not told: sizes
// on both sides of each window and symbol buffer a fitted state could pick.
TEST(IdatStreamTest, ImageHeightLeavesTheBytesAsTheyWere) {
  const std::vector<DeflateSettings> engines = {{DeflateEngine::kZlib, 6, Z_DEFAULT_STRATEGY},
                                                {DeflateEngine::kZlib, 6, Z_RLE},
                                                {DeflateEngine::kZlib, 9, Z_FILTERED},
                                                {DeflateEngine::kZlib, 1, Z_DEFAULT_STRATEGY},
                                                {DeflateEngine::kZlib, 3, Z_HUFFMAN_ONLY},
                                                ChoosePngEncoding(PngRows::kPalette, 0).deflate,
                                                ChoosePngEncoding(PngRows::kRgb, 0).deflate};
  struct Shape {
    std::size_t rowBytes, rows;
  };
  const Shape shapes[] = {{1, 1},     {7, 3},    {61, 4},   {250, 1},  {251, 1},  {240, 9},  {1025, 4},
                          {2047, 4},  {127, 33}, {129, 63}, {193, 64}, {4001, 8}, {1000, 32}, {1000, 33},
                          {4000, 41}, {701, 333}};
  for (const DeflateSettings& settings : engines) {
    for (const Shape& shape : shapes) {
      for (bool noise : {false, true}) {
        for (unsigned threads : {1u, 3u}) {
          SCOPED_TRACE("strategy " + std::to_string(settings.strategy) + " level " + std::to_string(settings.level) +
                       ", rows of " + std::to_string(shape.rowBytes) + " x " + std::to_string(shape.rows) +
                       (noise ? ", noise" : "") + ", " + std::to_string(threads) + " threads");
          const std::vector<Row> input =
              MixedRows(shape.rowBytes, shape.rows, static_cast<std::uint32_t>(shape.rows + shape.rowBytes), noise);
          for (std::size_t stripBytes : {std::size_t{128} << 10, 5 * shape.rowBytes}) {
            const std::string before = Encode(settings, threads, shape.rowBytes, stripBytes, input, 0);
            ASSERT_GT(before.size(), 12u) << before;
            EXPECT_EQ(Encode(settings, threads, shape.rowBytes, stripBytes, input, shape.rows), before);
          }
        }
      }
    }
  }
}

// Strips sized to the height told leave no room for rows beyond it: the
// row after the last is refused, not written past the strip.
TEST(IdatStreamTest, ARowBeyondTheHeightToldIsRefused) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::string why;
  {
    IdatStream idat;
    ASSERT_TRUE(idat.Start(f, ChoosePngEncoding(PngRows::kRgb, 0).deflate, 1, 13, 128u << 10, &why, 2)) << why;
    for (int y = 0; y < 2; ++y) {
      std::fill_n(idat.NextRow(), 13, static_cast<std::uint8_t>(y));
      ASSERT_TRUE(idat.RowDone(&why)) << why;
    }
    std::fill_n(idat.NextRow(), 13, std::uint8_t{7});
    EXPECT_FALSE(idat.RowDone(&why));
    EXPECT_EQ(why, "more rows than the image's height");
  }
  std::fclose(f);
}

// The fitted state is smaller for a small stream, and zlib's own for a
// long one or stored blocks.
TEST(IdatStreamTest, ZlibStateFitsTheStream) {
  DeflateSettings rle{DeflateEngine::kZlib, 6, Z_RLE};
  DeflateSettings matching{DeflateEngine::kZlib, 6, Z_DEFAULT_STRATEGY};
  rle.streamBytes = matching.streamBytes = 64 * 193;
  EXPECT_EQ(FittedZlibMemory(rle).windowBits, 14);
  EXPECT_EQ(FittedZlibMemory(rle).memLevel, 8);
  EXPECT_EQ(FittedZlibMemory(matching).windowBits, 14);
  EXPECT_EQ(FittedZlibMemory(matching).memLevel, 8);
  rle.streamBytes = matching.streamBytes = 16 * 49;
  EXPECT_EQ(FittedZlibMemory(rle).windowBits, 11);
  EXPECT_EQ(FittedZlibMemory(rle).memLevel, 4);
  EXPECT_EQ(FittedZlibMemory(matching).memLevel, 8);
  rle.streamBytes = 1u << 20;
  EXPECT_EQ(FittedZlibMemory(rle).windowBits, 15);
  EXPECT_EQ(FittedZlibMemory(rle).memLevel, 8);
  DeflateSettings stored{DeflateEngine::kZlib, 0, Z_DEFAULT_STRATEGY};
  stored.streamBytes = 100;
  EXPECT_EQ(FittedZlibMemory(stored).windowBits, 15);
}

}  // namespace
}  // namespace pngenc
