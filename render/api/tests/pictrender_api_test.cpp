// The C entries through the shared library: options, errors, warnings and
// the result's release (the suite runs under the sanitizers too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pictfilter/pictrender.h"
#include "support/picture_builder.h"

namespace pictest {
namespace {

// A 4 × 2 8-bit bitmap at (1,1) in a 6 × 4 frame, a paintRect, and the end.
Bytes SmallPicture() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 4, 6});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 8;
  pm.bounds = Rect{0, 0, 2, 4};
  pm.colors = TestPalette(4);
  pm.dstRect = Rect{1, 1, 3, 5};
  b.IndexedPixMapRecord(0x98, pm);
  for (int y = 0; y < 2; ++y) b.PackedRow(8, PackBits(Bytes{1, 2, 3, 0, 0, 0, 0, 0}));
  b.Op(0x0031).RectField(Rect{0, 0, 1, 1});
  return b.EndPic().Take();
}

struct Result {
  PictRenderResult* r = nullptr;
  ~Result() { pictrender_free(r); }
};

TEST(RenderApi, DrawsWithTheOptionsItIsGiven) {
  const Bytes pict = SmallPicture();
  struct Case {
    const char* name;
    double scale, dpi;
    std::uint32_t format, input;
    std::uint32_t width, height, channels;
  };
  const Case cases[] = {
      {"defaults", 0, 0, PICTRENDER_RGBA8, PICTRENDER_INPUT_AUTO, 6, 4, 4},
      {"scale_2_rgb", 2, 0, PICTRENDER_RGB8, PICTRENDER_INPUT_FILE_HEADER, 12, 8, 3},
      {"dpi_216", 0, 216, PICTRENDER_RGBA8, PICTRENDER_INPUT_AUTO, 18, 12, 4},
  };
  for (const Case& c : cases) {
    PictRenderOptions o;
    pictrender_default_options(&o);
    o.scale = c.scale;
    o.dpi = c.dpi;
    o.pixel_format = c.format;
    o.input = c.input;
    o.background[0] = 10;
    o.background[1] = 20;
    o.background[2] = 30;
    Result res;
    ASSERT_EQ(pictrender_render(pict.data(), pict.size(), &o, &res.r), PICTRENDER_OK) << c.name;
    const PictRenderResult& r = *res.r;
    EXPECT_EQ(r.width, c.width) << c.name;
    EXPECT_EQ(r.height, c.height) << c.name;
    EXPECT_EQ(r.channels, c.channels) << c.name;
    EXPECT_EQ(r.stride, c.width * c.channels) << c.name;
    EXPECT_DOUBLE_EQ(r.dpi, 72.0 * c.width / 6) << c.name;
    EXPECT_EQ(r.version, 2);
    EXPECT_EQ(r.frame_bottom, 4);
    EXPECT_EQ(r.frame_right, 6);
    EXPECT_EQ(r.stopped_at, -1);
    EXPECT_EQ(r.error, nullptr);
    // The background where nothing is drawn, the palette where the bitmap is.
    const std::uint32_t k = c.width / 6;
    const std::uint8_t* last = r.pixels + (r.height - 1) * r.stride + (r.width - 1) * r.channels;
    EXPECT_EQ(last[0], 10);
    EXPECT_EQ(last[2], 30);
    const std::uint8_t* bitmap = r.pixels + 1 * k * r.stride + 1 * k * r.channels;
    const ColorEntry one = TestPalette(4)[1];
    EXPECT_EQ(bitmap[0], one.red >> 8) << c.name;
    EXPECT_EQ(bitmap[1], one.green >> 8) << c.name;
    EXPECT_EQ(bitmap[2], one.blue >> 8) << c.name;
    if (c.channels == 4) {
      EXPECT_EQ(bitmap[3], 255);
    }
  }
}

TEST(RenderApi, FindsThePictureBareBehindItsHeaderOrBehindMacBinary) {
  const Bytes withHeader = SmallPicture();
  const Bytes bare(withHeader.begin() + 512, withHeader.end());
  Bytes macBinary = PictureBuilder().MacBinaryHeader().Take();
  macBinary.insert(macBinary.end(), withHeader.begin(), withHeader.end());
  Result reference;
  ASSERT_EQ(pictrender_render(withHeader.data(), withHeader.size(), nullptr, &reference.r), PICTRENDER_OK);
  const std::size_t bytes = std::size_t{reference.r->stride} * reference.r->height;
  struct Case {
    const char* name;
    const Bytes* data;
    std::uint32_t input;
  };
  const Case cases[] = {{"bare_auto", &bare, PICTRENDER_INPUT_AUTO},
                        {"bare", &bare, PICTRENDER_INPUT_BARE},
                        {"macbinary_auto", &macBinary, PICTRENDER_INPUT_AUTO}};
  for (const Case& c : cases) {
    PictRenderOptions o;
    pictrender_default_options(&o);
    o.input = c.input;
    Result res;
    ASSERT_EQ(pictrender_render(c.data->data(), c.data->size(), &o, &res.r), PICTRENDER_OK) << c.name;
    ASSERT_EQ(res.r->width, reference.r->width) << c.name;
    EXPECT_EQ(std::memcmp(res.r->pixels, reference.r->pixels, bytes), 0) << c.name;
  }
}

TEST(RenderApi, ListsEveryKindAndWhatWasNotDrawn) {
  const Bytes pict = SmallPicture();
  Result res;
  ASSERT_EQ(pictrender_render(pict.data(), pict.size(), nullptr, &res.r), PICTRENDER_OK);
  const PictRenderResult& r = *res.r;
  bool sawBitmap = false, sawShape = false;
  for (std::uint32_t i = 0; i < r.kind_count; ++i) {
    const std::string name = r.kinds[i].name;
    if (name == "bitmap") {
      sawBitmap = true;
      EXPECT_EQ(r.kinds[i].found, 1u);
      EXPECT_EQ(r.kinds[i].drawn, 1u);
    }
    if (name == "shape") {
      sawShape = true;
      EXPECT_EQ(r.kinds[i].found, 1u);
      EXPECT_EQ(r.kinds[i].drawn, 1u);
    }
  }
  EXPECT_TRUE(sawBitmap);
  EXPECT_TRUE(sawShape);
  EXPECT_EQ(r.warning_count, 0u);  // everything drawn: nothing to say
}

// Text is a kind of its own: found, drawn (when a font is installed) and
// inked, with no warning.
TEST(RenderApi, ReportsTextFoundAndDrawn) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 40, 80});
  b.Op(0x000D).Word(24).LongText(Point{30, 5}, "Text");
  const Bytes pict = b.EndPic().Take();
  PictRenderOptions o;
  pictrender_default_options(&o);
  o.pixel_format = PICTRENDER_RGB8;
  Result res;
  ASSERT_EQ(pictrender_render(pict.data(), pict.size(), &o, &res.r), PICTRENDER_OK);
  const PictRenderResult& r = *res.r;
  const PictRenderKind* text = nullptr;
  for (std::uint32_t i = 0; i < r.kind_count; ++i) {
    if (std::string(r.kinds[i].name) == "text") text = &r.kinds[i];
  }
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->found, 1u);
  if (text->drawn == 0) {
    ASSERT_EQ(r.warning_count, 1u);
    EXPECT_STREQ(r.warnings[0], "1 text not drawn");
    GTEST_SKIP() << "no scalable font installed";
  }
  EXPECT_EQ(text->drawn, 1u);
  EXPECT_EQ(r.warning_count, 0u);
  std::size_t dark = 0;
  for (std::uint32_t y = 0; y < r.height; ++y) {
    for (std::uint32_t x = 0; x < r.width; ++x) dark += r.pixels[y * r.stride + x * 3] < 128 ? 1u : 0u;
  }
  EXPECT_GT(dark, 40u);
}

TEST(RenderApi, RefusesWhatItCannotDraw) {
  const Bytes pict = SmallPicture();
  {
    const Bytes junk(600, 0x41);
    Result res;
    EXPECT_EQ(pictrender_render(junk.data(), junk.size(), nullptr, &res.r), PICTRENDER_NOT_A_PICTURE);
    ASSERT_NE(res.r, nullptr);
    EXPECT_EQ(res.r->pixels, nullptr);
    ASSERT_NE(res.r->error, nullptr);
  }
  {
    PictRenderOptions o;
    pictrender_default_options(&o);
    o.scale = 100;
    o.max_pixels = 1000;
    Result res;
    EXPECT_EQ(pictrender_render(pict.data(), pict.size(), &o, &res.r), PICTRENDER_TOO_LARGE);
    EXPECT_EQ(res.r->width, 600u);
    EXPECT_EQ(res.r->height, 400u);
    EXPECT_EQ(res.r->pixels, nullptr);
    EXPECT_NE(std::string(res.r->error).find("600 x 400"), std::string::npos) << res.r->error;
  }
  {
    PictureBuilder b;
    b.Start(Rect{5, 5, 5, 9});
    const Bytes empty = b.EndPic().Take();
    Result res;
    EXPECT_EQ(pictrender_render(empty.data(), empty.size(), nullptr, &res.r), PICTRENDER_EMPTY_FRAME);
  }
  const auto bad = [&](auto change) {
    PictRenderOptions o;
    pictrender_default_options(&o);
    change(o);
    Result res;
    return pictrender_render(pict.data(), pict.size(), &o, &res.r);
  };
  EXPECT_EQ(bad([](PictRenderOptions& o) { o.scale = -1; }), PICTRENDER_BAD_ARGUMENT);
  EXPECT_EQ(bad([](PictRenderOptions& o) { o.dpi = std::nan(""); }), PICTRENDER_BAD_ARGUMENT);
  EXPECT_EQ(bad([](PictRenderOptions& o) { o.pixel_format = 7; }), PICTRENDER_BAD_ARGUMENT);
  EXPECT_EQ(bad([](PictRenderOptions& o) { o.input = 3; }), PICTRENDER_BAD_ARGUMENT);
  EXPECT_EQ(bad([](PictRenderOptions& o) { o.struct_size = 8; }), PICTRENDER_BAD_ARGUMENT);
  Result nullData;
  EXPECT_EQ(pictrender_render(nullptr, 10, nullptr, &nullData.r), PICTRENDER_BAD_ARGUMENT);
  EXPECT_EQ(pictrender_render(pict.data(), pict.size(), nullptr, nullptr), PICTRENDER_BAD_ARGUMENT);
  pictrender_free(nullptr);
}

// The model's limits are the caller's to set; a caller built against the
// first release's shorter options is still served, with the defaults.
TEST(RenderApi, TakesTheModelsLimitsAndTheFirstReleasesOptions) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 20, 20});
  for (int i = 0; i < 400; ++i) b.RectOp(0x0031, Rect{0, 0, 5, static_cast<std::int16_t>(1 + i % 19)});
  const Bytes pict = b.EndPic().Take();
  struct Case {
    const char* name;
    std::uint64_t maxOperations, maxModelBytes;
    const char* warning;  // nullptr: read to its end
  };
  const Case cases[] = {
      {"defaults", 0, 0, nullptr},
      {"operations", 50, 0, "the operation limit"},
      {"memory", 0, 4096, "the picture model's memory limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictRenderOptions o;
    pictrender_default_options(&o);
    o.max_operations = c.maxOperations;
    o.max_model_bytes = c.maxModelBytes;
    Result res;
    ASSERT_EQ(pictrender_render(pict.data(), pict.size(), &o, &res.r), PICTRENDER_OK);
    bool warned = false;
    for (std::uint32_t i = 0; i < res.r->warning_count; ++i) {
      warned = warned || (c.warning != nullptr && std::string(res.r->warnings[i]).find(c.warning) != std::string::npos);
    }
    EXPECT_EQ(res.r->stopped_at >= 0, c.warning != nullptr);
    EXPECT_EQ(warned, c.warning != nullptr);
  }
  // The first release's struct ended at max_pixels; what follows is not read.
  struct FirstOptions {
    PictRenderOptions head;
  } first{};
  pictrender_default_options(&first.head);
  first.head.struct_size = static_cast<std::uint32_t>(offsetof(PictRenderOptions, max_operations));
  first.head.max_operations = 1;  // beyond the struct the caller says it has
  Result old;
  ASSERT_EQ(pictrender_render(pict.data(), pict.size(), &first.head, &old.r), PICTRENDER_OK);
  EXPECT_EQ(old.r->stopped_at, -1);
}

// PICTRENDER_FLAG_PRINT reads the picture as a printer did: pattern mode
// 23, which a screen does not draw, paints. A struct that ends before
// `flags` (one that ends at max_model_bytes) reads as the screen.
TEST(RenderApi, ThePrintFlagReadsThePictureAsAPrinterDid) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 2, 2});
  b.PenMode(23);
  b.Op(0x0031).RectField(Rect{0, 0, 2, 2});  // paintRect
  const Bytes pict = b.EndPic().Take();
  const auto firstPixel = [&](const PictRenderOptions& o) {
    Result res;
    EXPECT_EQ(pictrender_render(pict.data(), pict.size(), &o, &res.r), PICTRENDER_OK);
    return res.r != nullptr && res.r->pixels != nullptr ? int{res.r->pixels[0]} : -1;
  };
  PictRenderOptions o;
  pictrender_default_options(&o);
  EXPECT_EQ(firstPixel(o), 255);
  o.flags = PICTRENDER_FLAG_PRINT;
  EXPECT_EQ(firstPixel(o), 0);
  o.struct_size = static_cast<std::uint32_t>(offsetof(PictRenderOptions, flags));
  EXPECT_EQ(firstPixel(o), 255) << "flags lies past the struct the caller says it has";
}

TEST(RenderApi, SaysWhereAPictureStopped) {
  Bytes pict = SmallPicture();
  pict.resize(pict.size() - 14);  // into the paintRect: the end is gone
  pict.push_back(0x00);
  pict.push_back(0x98);
  Result res;
  ASSERT_EQ(pictrender_render(pict.data(), pict.size(), nullptr, &res.r), PICTRENDER_OK);
  EXPECT_GT(res.r->stopped_at, 512);
  bool said = false;
  for (std::uint32_t i = 0; i < res.r->warning_count; ++i) {
    said = said || std::string(res.r->warnings[i]).find("picture stopped at byte " +
                                                        std::to_string(res.r->stopped_at)) == 0;
  }
  EXPECT_TRUE(said);
}

std::uint32_t Found(const PictRenderResult& r, const std::string& kind) {
  for (std::uint32_t i = 0; i < r.kind_count; ++i) {
    if (kind == r.kinds[i].name) return r.kinds[i].found;
  }
  ADD_FAILURE() << "no kind " << kind;
  return 0;
}

// Measuring tells what rendering would of the canvas and the picture, with
// the same statuses, and no pixels.
TEST(RenderApi, MeasureDescribesWhatRenderWouldDraw) {
  const Bytes small = SmallPicture();
  Bytes cut = small;
  cut.resize(cut.size() - 14);  // into the paintRect: the end is gone
  PictureBuilder e;
  e.Start(Rect{5, 5, 5, 9});
  const Bytes empty = e.EndPic().Take();
  const Bytes junk(600, 0x41);
  struct Case {
    const char* name;
    const Bytes* data;
    double scale, dpi;
    std::uint64_t maxPixels;
    int status;
  };
  const Case cases[] = {
      {"defaults", &small, 0, 0, 0, PICTRENDER_OK},
      {"scale_2", &small, 2, 0, 0, PICTRENDER_OK},
      {"dpi_216", &small, 0, 216, 0, PICTRENDER_OK},
      {"cut", &cut, 0, 0, 0, PICTRENDER_OK},
      {"too_large", &small, 100, 0, 1000, PICTRENDER_TOO_LARGE},
      {"empty_frame", &empty, 0, 0, 0, PICTRENDER_EMPTY_FRAME},
      {"junk", &junk, 0, 0, 0, PICTRENDER_NOT_A_PICTURE},
      {"bad_scale", &small, -1, 0, 0, PICTRENDER_BAD_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictRenderOptions o;
    pictrender_default_options(&o);
    o.scale = c.scale;
    o.dpi = c.dpi;
    o.max_pixels = c.maxPixels;
    o.pixel_format = PICTRENDER_RGB8;
    Result drawn, measured;
    ASSERT_EQ(pictrender_render(c.data->data(), c.data->size(), &o, &drawn.r), c.status);
    ASSERT_EQ(pictrender_measure(c.data->data(), c.data->size(), &o, &measured.r), c.status);
    const PictRenderResult& d = *drawn.r;
    const PictRenderResult& m = *measured.r;
    EXPECT_EQ(m.pixels, nullptr);
    EXPECT_EQ(m.width, d.width);
    EXPECT_EQ(m.height, d.height);
    EXPECT_DOUBLE_EQ(m.dpi, d.dpi);
    EXPECT_DOUBLE_EQ(m.scale, d.scale);
    EXPECT_EQ(m.frame_bottom, d.frame_bottom);
    EXPECT_EQ(m.frame_right, d.frame_right);
    EXPECT_EQ(m.version, d.version);
    EXPECT_EQ(m.stopped_at, d.stopped_at);
    EXPECT_EQ(std::string(m.error != nullptr ? m.error : "-"), std::string(d.error != nullptr ? d.error : "-"));
    if (c.status != PICTRENDER_OK) continue;
    EXPECT_EQ(m.stride, d.stride);
    ASSERT_EQ(m.kind_count, d.kind_count);
    for (std::uint32_t k = 0; k < m.kind_count; ++k) {
      EXPECT_STREQ(m.kinds[k].name, d.kinds[k].name);
      EXPECT_EQ(m.kinds[k].found, d.kinds[k].found) << m.kinds[k].name;
      EXPECT_EQ(m.kinds[k].drawn, 0u) << m.kinds[k].name;
    }
    // The reading's warning, word for word; drawing adds none here.
    if (c.data == &cut) {
      EXPECT_GT(m.stopped_at, 512);
      EXPECT_EQ(m.warning_count, 1u);
    }
    ASSERT_EQ(m.warning_count, d.warning_count);
    for (std::uint32_t w = 0; w < m.warning_count; ++w) EXPECT_STREQ(m.warnings[w], d.warnings[w]);
  }
  Result nowhere;
  EXPECT_EQ(pictrender_measure(small.data(), small.size(), nullptr, nullptr), PICTRENDER_BAD_ARGUMENT);
  EXPECT_EQ(pictrender_measure(nullptr, 10, nullptr, &nowhere.r), PICTRENDER_BAD_ARGUMENT);
}

// Measuring counts every record the picture holds, also over the canvas
// limit, and decodes no image: a codec the renderer lacks goes unnoticed,
// where drawing warns of it.
TEST(RenderApi, MeasureCountsRecordsAndDecodesNoImage) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 40, 80});
  for (int i = 0; i < 3; ++i) b.CompressedQuickTime("zzzz", 4000, 3000, Bytes(64, 0x5A));
  b.Line(Point{1, 1}, Point{10, 20});
  b.RegionOp(0x81, Rect{2, 2, 9, 9});
  b.Op(0x0031).RectField(Rect{0, 0, 4, 4});
  b.ShortComment(100);
  const Bytes pict = b.EndPic().Take();

  Result drawn, measured;
  ASSERT_EQ(pictrender_render(pict.data(), pict.size(), nullptr, &drawn.r), PICTRENDER_OK);
  ASSERT_EQ(pictrender_measure(pict.data(), pict.size(), nullptr, &measured.r), PICTRENDER_OK);
  ASSERT_GE(drawn.r->warning_count, 1u);
  EXPECT_STREQ(drawn.r->warnings[0], "3 QuickTime images (codec 'zzzz') not drawn: no fallback");
  EXPECT_EQ(measured.r->warning_count, 0u);
  const std::pair<const char*, std::uint32_t> expected[] = {{"bitmap", 0}, {"quicktime", 3}, {"shape", 1},
                                                            {"line", 1},   {"region", 1},    {"text", 0},
                                                            {"comment", 1}};
  for (const auto& [kind, n] : expected) {
    EXPECT_EQ(Found(*measured.r, kind), n) << kind;
    EXPECT_EQ(Found(*drawn.r, kind), n) << kind;
  }

  PictRenderOptions o;
  pictrender_default_options(&o);
  o.max_pixels = 100;
  Result over;
  ASSERT_EQ(pictrender_measure(pict.data(), pict.size(), &o, &over.r), PICTRENDER_TOO_LARGE);
  EXPECT_EQ(over.r->width, 80u);
  EXPECT_EQ(Found(*over.r, "quicktime"), 3u);
}

// No global state: renders on several threads at once give what one gives
// alone (ThreadSanitizer runs this too).
TEST(RenderApi, RendersOnSeveralThreadsAtOnce) {
  const Bytes pict = SmallPicture();
  PictRenderOptions o;
  pictrender_default_options(&o);
  o.scale = 3;
  Result reference;
  ASSERT_EQ(pictrender_render(pict.data(), pict.size(), &o, &reference.r), PICTRENDER_OK);
  const std::size_t bytes = std::size_t{reference.r->stride} * reference.r->height;
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        PictRenderResult* r = nullptr;
        if (pictrender_render(pict.data(), pict.size(), &o, &r) != PICTRENDER_OK || r->warning_count != reference.r->warning_count ||
            std::memcmp(r->pixels, reference.r->pixels, bytes) != 0) {
          ++mismatches[t];
        }
        pictrender_free(r);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(RenderApi, VersionIsTheProjects) { EXPECT_STREQ(pictrender_version(), PICTFILTER_PROJECT_VERSION); }

}  // namespace
}  // namespace pictest
