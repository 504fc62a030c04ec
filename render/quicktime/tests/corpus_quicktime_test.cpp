// The QuickTime records of the shared corpus's real pictures parse and
// decode. Records are found by their opcode at even offsets whose record
// parses; the expectations below name every one, so a stray match fails.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "quicktime_test_support.h"
#include "support/corpus_location.h"

namespace {

#if defined(_WIN32) || defined(PICTRENDER_QT_HAVE_JPEG)
constexpr bool kHaveJpeg = true;
#else
constexpr bool kHaveJpeg = false;  // 32-bit x86: no library to decode with
#endif
#if defined(_WIN32) || defined(PICTRENDER_QT_HAVE_TIFF)
constexpr bool kHaveTiff = true;
#else
constexpr bool kHaveTiff = false;
#endif

using pictrender::DecodeStatus;
using pictrender::QuickTimeRecord;
using qttest::Bytes;
using qttest::Code;

Bytes ReadPicture(const std::string& name) {
  std::ifstream in(pictest::CorpusLocation() + "/real/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every QuickTime record after the 512-byte header, in order.
std::vector<QuickTimeRecord> FindRecords(const Bytes& pict) {
  std::vector<QuickTimeRecord> found;
  for (std::size_t at = 512; at + 6 <= pict.size(); at += 2) {
    if (pict[at] != 0x82 || pict[at + 1] > 1) continue;
    const std::size_t length = std::size_t{pict[at + 2]} << 24 | std::size_t{pict[at + 3]} << 16 |
                               std::size_t{pict[at + 4]} << 8 | pict[at + 5];
    if (length > pict.size() - at - 6) continue;
    QuickTimeRecord q;
    if (!pictrender::ParseQuickTimeRecord(pict.data() + at + 6, length, pict[at + 1] == 0, &q)) continue;
    found.push_back(q);
    at += 6 + length - 2;  // the record's data holds no opcodes
  }
  return found;
}

struct Expected {
  std::uint32_t codec;
  int width, height;
  std::int32_t translateY;  // the matrix's y, 16.16
  std::size_t maskSize;
};

struct Picture {
  const char* name;
  std::vector<Expected> records;
};

TEST(CorpusQuickTime, RecordsParseAndDecode) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  const Picture pictures[] = {
      // Three JPEG slices stacked by the matrix's translation.
      {"tm_J19.pict", {{Code("jpeg"), 640, 192, 0, 0}, {Code("jpeg"), 640, 192, 192 << 16, 0},
                       {Code("jpeg"), 640, 96, 384 << 16, 0}}},
      {"qdv_PhotoShop3Gradient.pict", {{Code("jpeg"), 128, 128, 0, 0}}},
      {"tm_P30946BDC.pict", {{Code("tiff"), 587, 513, 0, 10}}},
      {"tm_u2.pict", {{Code("raw "), 160, 159, 0, 0}}},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    const Bytes pict = ReadPicture(p.name);
    ASSERT_FALSE(pict.empty());
    const std::vector<QuickTimeRecord> records = FindRecords(pict);
    ASSERT_EQ(records.size(), p.records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      const QuickTimeRecord& q = records[i];
      const Expected& e = p.records[i];
      EXPECT_TRUE(q.compressed);
      EXPECT_EQ(q.description.codec, e.codec);
      EXPECT_EQ(q.description.width, e.width);
      EXPECT_EQ(q.description.height, e.height);
      EXPECT_EQ(q.matrix[0], 1 << 16);
      EXPECT_EQ(q.matrix[4], 1 << 16);
      EXPECT_EQ(q.matrix[7], e.translateY);
      EXPECT_EQ(q.srcRect, (pictrender::Rect{0, 0, e.height, e.width}));
      EXPECT_EQ(q.maskSize, e.maskSize);
      EXPECT_EQ(q.dataSize, q.description.dataSize);  // every writer here gave the true size
      if (e.codec == Code("jpeg") && !kHaveJpeg) continue;  // parsed, not decoded
      if (e.codec == Code("tiff") && !kHaveTiff) continue;
      pictrender::DecodedImage image;
      ASSERT_EQ(pictrender::DecodeImage(q.description, q.data, q.dataSize, {}, &image), DecodeStatus::kOk) << i;
      EXPECT_EQ(image.width, e.width);
      EXPECT_EQ(image.height, e.height);
    }
  }
}

// The 24-bit 'raw ' image is its data, pixel for pixel.
TEST(CorpusQuickTime, RawImageIsItsBytes) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  const Bytes pict = ReadPicture("tm_u2.pict");
  const std::vector<QuickTimeRecord> records = FindRecords(pict);
  ASSERT_EQ(records.size(), 1u);
  const QuickTimeRecord& q = records[0];
  pictrender::DecodedImage image;
  ASSERT_EQ(pictrender::DecodeImage(q.description, q.data, q.dataSize, {}, &image), DecodeStatus::kOk);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{159, 0}, std::pair{37, 100}, std::pair{159, 158}}) {
    const std::uint8_t* src = q.data + (static_cast<std::size_t>(y) * 160 + static_cast<std::size_t>(x)) * 3;
    const std::uint8_t* px = image.rgba.data() + (static_cast<std::size_t>(y) * 160 + static_cast<std::size_t>(x)) * 4;
    EXPECT_EQ((qttest::Rgba{px[0], px[1], px[2], px[3]}), (qttest::Rgba{src[0], src[1], src[2], 255})) << x << "," << y;
  }
}

}  // namespace

namespace {

// The picture's JPEG is a diagonal gradient from red (top right) to white
// (bottom left): green falls to the right and rises downwards. Sampled 16
// pixels apart, each step is about 16 levels, far above JPEG's noise.
TEST(CorpusQuickTime, GradientJpegRunsItsWay) {
  if (!kHaveJpeg) GTEST_SKIP() << "no JPEG library in this build";
  PICTEST_SKIP_WITHOUT_CORPUS();
  const Bytes pict = ReadPicture("qdv_PhotoShop3Gradient.pict");  // the records point into it
  const std::vector<QuickTimeRecord> records = FindRecords(pict);
  ASSERT_EQ(records.size(), 1u);
  pictrender::DecodedImage image;
  ASSERT_EQ(pictrender::DecodeImage(records[0].description, records[0].data, records[0].dataSize, {}, &image),
            DecodeStatus::kOk);
  auto green = [&](int x, int y) { return int{image.rgba[(static_cast<std::size_t>(y) * 128 + static_cast<std::size_t>(x)) * 4 + 1]}; };
  for (int i = 16; i < 128; i += 16) {
    EXPECT_LT(green(i, 0), green(i - 16, 0) - 8) << i;
    EXPECT_GT(green(0, i), green(0, i - 16) + 8) << i;
  }
  EXPECT_GE(image.rgba[0], 250);  // red stays full across the top row
}

}  // namespace
