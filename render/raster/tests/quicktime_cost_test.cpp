// What hostile QuickTime records cost: pictures built of many records whose
// descriptions or headers claim huge images over little data. The counter
// is the pixels decoded (image and matte), which must stay within the
// picture's work limit; the wall clock is only a generous backstop.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#if defined(PICTRENDER_TEST_PNG)
#include <zlib.h>
#endif

#include "render_test_support.h"

namespace pictest {
namespace {

constexpr Rect kFrame{0, 0, 64, 64};

struct Image {
  const char* codec;
  int width, height, depth;
  Bytes data;
};

// CompressedQuickTime at identity scale, translated by (dh, dv), with a
// matte when given.
void Record(PictureBuilder& b, const Image& image, std::int16_t dh = 0, std::int16_t dv = 0,
            const Image* matte = nullptr) {
  Bytes matteBytes;
  if (matte != nullptr) {
    matteBytes = QuickTimeDescription(matte->codec, matte->width, matte->height, matte->depth, matte->data.size());
    matteBytes.insert(matteBytes.end(), matte->data.begin(), matte->data.end());
  }
  PictureBuilder rec;
  rec.Word(0);
  const std::int32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, dh * 0x10000, dv * 0x10000, 0x40000000};
  for (const std::int32_t m : matrix) rec.Long(static_cast<std::uint32_t>(m));
  rec.Long(static_cast<std::uint32_t>(matteBytes.size())).RectField(Rect{0, 0, 0, 0});
  rec.Word(0).RectField(Rect{0, 0, 0, 0}).Long(0).Long(0);  // mode, srcRect (the whole image), accuracy, no mask
  rec.Raw(matteBytes);
  rec.Raw(QuickTimeDescription(image.codec, image.width, image.height, image.depth, image.data.size()));
  rec.Raw(image.data);
  b.Op(0x8200).Long(static_cast<std::uint32_t>(rec.Size())).Raw(rec.bytes());
  if (rec.Size() % 2 != 0) b.Byte(0);
}

// An Animation frame at depth 8 that names one line and sets four pixels
// of it: every other line of however large an image is left alone.
Image OneLineAnimation(int width, int height) {
  const Bytes line = {1, 0x01, 1, 2, 3, 4, 0xFF};
  PictureBuilder f;
  f.Long(static_cast<std::uint32_t>(14 + line.size())).Word(0x0008).Word(0).Word(0).Word(1).Word(0).Raw(line);
  return {"rle ", width, height, 8, f.Take()};
}

// An Apple Video frame whose opcodes skip every block (32 a byte).
Image SkippingAppleVideo(int width, int height) {
  const std::size_t blocks = std::size_t((width + 3) / 4) * std::size_t((height + 3) / 4);
  PictureBuilder f;
  f.Byte(0xE1);
  const std::size_t size = 4 + (blocks + 31) / 32;
  f.Byte(static_cast<std::uint8_t>(size >> 16)).Byte(static_cast<std::uint8_t>(size >> 8)).Byte(static_cast<std::uint8_t>(size));
  for (std::size_t n = 0; n < blocks; n += 32) f.Byte(static_cast<std::uint8_t>(0x80 | (std::min<std::size_t>(32, blocks - n) - 1)));
  return {"rpza", width, height, 16, f.Take()};
}

#if defined(PICTRENDER_TEST_PNG)
void Chunk(PictureBuilder& b, const char* type, const Bytes& body) {
  b.Long(static_cast<std::uint32_t>(body.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  b.Raw(typed);
  b.Long(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A 1-bit grey PNG, all black: a few kilobytes that decode to width × height.
Image PngBomb(int width, int height) {
  const std::size_t rowBytes = 1 + (static_cast<std::size_t>(width) + 7) / 8;
  const Bytes raw(rowBytes * static_cast<std::size_t>(height), 0);
  Bytes packed(compressBound(static_cast<uLong>(raw.size())));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
  packed.resize(packedSize);
  PictureBuilder b;
  b.Raw({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  Chunk(b, "IHDR", PictureBuilder().Long(static_cast<std::uint32_t>(width)).Long(static_cast<std::uint32_t>(height))
                       .Raw({1, 0, 0, 0, 0}).Take());
  Chunk(b, "IDAT", packed);
  Chunk(b, "IEND", {});
  return {"png ", width, height, 8, b.Take()};
}
#endif

struct CostCase {
  const char* name;
  std::function<void(PictureBuilder&)> body;
  bool stopsAtWorkLimit;
  bool decodesNothing;  // refused or passed over before any allocation
};

std::vector<CostCase> Cases() {
  std::vector<CostCase> cases = {
      {"Animation claims at the pixel limit, one line each",
       [](PictureBuilder& b) {
         for (int i = 0; i < 1000; ++i) Record(b, OneLineAnimation(2048, 2048));
       },
       true, false},
      {"claims over the pixel limit, 16384 square",
       [](PictureBuilder& b) {
         for (int i = 0; i < 2000; ++i) Record(b, OneLineAnimation(16384, 16384));
       },
       false, true},
      {"small Apple Video headers claiming 4096 square",
       [](PictureBuilder& b) {
         for (int i = 0; i < 200; ++i) Record(b, {"rpza", 4096, 4096, 16, SkippingAppleVideo(64, 64).data});
       },
       false, true},
      {"Apple Video frames that fit and skip every block",
       [](PictureBuilder& b) {
         for (int i = 0; i < 200; ++i) Record(b, SkippingAppleVideo(1024, 1024));
       },
       true, false},
      {"huge images wholly outside the canvas and the clip",
       [](PictureBuilder& b) {
         for (int i = 0; i < 100; ++i) Record(b, OneLineAnimation(8192, 8192), 200, 0);
         b.Op(0x0001).RegionRecord(Rect{0, 0, 10, 10});
         for (int i = 0; i < 100; ++i) Record(b, OneLineAnimation(4096, 4096), 20, 20);
       },
       false, true},
#if defined(PICTRENDER_TEST_PNG)
      {"PNG bombs of 4096 square",
       [](PictureBuilder& b) {
         for (int i = 0; i < 10; ++i) Record(b, PngBomb(4096, 4096));
       },
       true, true},
      {"PNG bombs of 1024 square",
       [](PictureBuilder& b) {
         for (int i = 0; i < 40; ++i) Record(b, PngBomb(1024, 1024));
       },
       true, false},
      {"PNG bombs as mattes",
       [](PictureBuilder& b) {
         const Image matte = PngBomb(1024, 1024);
         for (int i = 0; i < 40; ++i) Record(b, {"raw ", 2, 2, 32, Bytes(16, 0xFF)}, 0, 0, &matte);
       },
       true, false},
#endif
  };
  return cases;
}

TEST(QuickTimeCost, HostileRecordsStayWithinTheWorkLimit) {
  for (const CostCase& c : Cases()) {
    PictureBuilder b;
    b.Start(kFrame);
    c.body(b);
    const auto start = std::chrono::steady_clock::now();
    const auto r = Render(b.EndPic().Take());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r->out.status, pictrender::RenderStatus::kOk) << c.name;
    EXPECT_EQ(r->out.canvas.width, 64) << c.name;
    EXPECT_GT(r->out.workLimit, 0u) << c.name;
    EXPECT_LE(r->out.decodedPixels, r->out.workLimit) << c.name;
    EXPECT_LE(r->out.decodedPixels, r->out.workSpent) << c.name;
    if (c.decodesNothing) {
      EXPECT_EQ(r->out.decodedPixels, 0u) << c.name;
    } else {
      EXPECT_GT(r->out.decodedPixels, 0u) << c.name;
    }
    EXPECT_EQ(r->HasWarning("drawing stopped at the work limit"), c.stopsAtWorkLimit)
        << c.name << ": " << ::testing::PrintToString(r->out.warnings);
    EXPECT_LT(seconds, 5.0) << c.name;  // a backstop; the counters are the test
  }
}

TEST(QuickTimeCost, AnImageOutsideTheCanvasIsDrawnWithoutDecodingAndItsFallbackPassedOver) {
  PictureBuilder b;
  b.Start(kFrame);
  Record(b, OneLineAnimation(8192, 8192), 100, 100);
  // The fallback: a 1-bit BitMap, all black, over the frame.
  b.Op(0x90).Word(2).RectField(Rect{0, 0, 8, 16}).RectField(Rect{0, 0, 8, 16}).RectField(kFrame).Word(0);
  for (int y = 0; y < 8; ++y) b.Raw({0xFF, 0xFF});
  const auto r = Render(b.EndPic().Take());
  EXPECT_EQ(r->out.decodedPixels, 0u);
  EXPECT_EQ(r->Kind("quicktime").drawn, 1u);
  EXPECT_EQ(r->Kind("bitmap").found, 0u);
  EXPECT_EQ(r->At(5, 5), Px(255, 255, 255));
  EXPECT_TRUE(r->out.warnings.empty()) << ::testing::PrintToString(r->out.warnings);
}

// Images whose data sets no pixel show nothing of their own: not drawn,
// and the fallback after them is.
TEST(QuickTimeCost, AnImageWithNoPixelsIsNotDrawnAndItsFallbackIs) {
  const std::vector<std::pair<const char*, Image>> empty = {
      // A Cinepak frame header with no strips (and two bytes more).
      {"cvid", {"cvid", 4, 4, 24, {0, 0, 0, 12, 0, 4, 0, 4, 0, 0, 0, 0}}},
      // A strip holding only a codebook.
      {"cvid", {"cvid", 4, 4, 24, PictureBuilder().Byte(0).Raw({0, 0, 34}).Word(4).Word(4).Word(1)
                                      .Word(0x1000).Word(24).Word(0).Word(0).Word(4).Word(4)
                                      .Word(0x2200).Word(12).Raw({1, 2, 3, 4, 0, 0, 5, 6}).Take()}},
      {"rle ", {"rle ", 4, 4, 8, {0, 0, 0, 4}}},
      {"rpza", SkippingAppleVideo(8, 8)},
  };
  for (const auto& [codec, image] : empty) {
    PictureBuilder b;
    b.Start(kFrame);
    Record(b, image);
    b.Op(0x90).Word(2).RectField(Rect{0, 0, 8, 16}).RectField(Rect{0, 0, 8, 16}).RectField(kFrame).Word(0);
    for (int y = 0; y < 8; ++y) b.Raw({0xFF, 0xFF});
    const auto r = Render(b.EndPic().Take());
    EXPECT_EQ(r->Kind("quicktime").drawn, 0u) << codec;
    EXPECT_EQ(r->Kind("bitmap").drawn, 1u) << codec;
    EXPECT_EQ(r->At(1, 1), Px(0, 0, 0)) << codec;
    const std::string warning = std::string("1 QuickTime image (codec '") + codec + "', no pixels in its data) not drawn: fallback drawn";
    EXPECT_TRUE(r->HasWarning(warning)) << codec << ": " << ::testing::PrintToString(r->out.warnings);
  }
}

}  // namespace
}  // namespace pictest
