// pictrender_render_vector through the shared library: the page, the words,
// the refusals it shares with pictrender_render, and the text strings both
// entries report. What the document draws is the exactness harness's
// (scripts/vector-check.py); here, what any writer must hand back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pictfilter/pictrender.h"
#include "support/picture_builder.h"

namespace pictest {
namespace {

struct Document {
  PictRenderDocument* d = nullptr;
  ~Document() { pictrender_free_document(d); }
  std::string Text() const { return d->bytes != nullptr ? std::string(reinterpret_cast<const char*>(d->bytes), d->size) : ""; }
};

// A rectangle and two text runs, the second with a Mac Roman 0x9A (ö) and
// an ampersand, which a document must escape.
Bytes TextPicture() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 60, 120});
  b.Op(0x0031).RectField(Rect{5, 5, 20, 40});
  b.Op(0x000D).Word(12).LongText(Point{35, 5}, "Hello");
  b.DHText(40, std::string("W\x9Arld & co"));
  return b.EndPic().Take();
}

TEST(RenderVectorApi, WritesAnSvgPageOfTheFrameWithItsWords) {
  const Bytes pict = TextPicture();
  PictRenderOptions o;
  pictrender_default_options(&o);
  o.scale = 4;  // a vector page is the frame at 72 points an inch whatever the scale
  Document doc;
  ASSERT_EQ(pictrender_render_vector(pict.data(), pict.size(), &o, PICTRENDER_FORMAT_SVG, &doc.d), PICTRENDER_OK)
      << doc.d->error;
  const PictRenderDocument& d = *doc.d;
  EXPECT_EQ(d.format, static_cast<std::uint32_t>(PICTRENDER_FORMAT_SVG));
  EXPECT_EQ(d.error, nullptr);
  EXPECT_DOUBLE_EQ(d.page_width, 120);
  EXPECT_DOUBLE_EQ(d.page_height, 60);
  EXPECT_EQ(d.frame_right, 120);
  EXPECT_EQ(d.stopped_at, -1);
  const std::string svg = doc.Text();
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_NE(svg.find("Hello"), std::string::npos);
  EXPECT_EQ(svg.find(" & co"), std::string::npos) << "an unescaped ampersand";
  EXPECT_EQ(d.text_run_count, 2u);
  EXPECT_GE(d.element_count, d.text_run_count);
  ASSERT_EQ(d.text_count, 2u);
  EXPECT_STREQ(d.texts[0], "Hello");
  EXPECT_STREQ(d.texts[1], "W\xC3\xB6rld & co");
  ASSERT_NE(d.fallback_text, nullptr);
  EXPECT_EQ(d.fallback_count == 0, std::strlen(d.fallback_text) == 0);
  bool textKind = false;
  for (std::uint32_t k = 0; k < d.kind_count; ++k) {
    if (std::string(d.kinds[k].name) == "text") textKind = d.kinds[k].found == 2;
  }
  EXPECT_TRUE(textKind);
}

TEST(RenderVectorApi, WritesPdfOrSaysTheBuildCannot) {
  const Bytes pict = TextPicture();
  Document doc;
  const int status = pictrender_render_vector(pict.data(), pict.size(), nullptr, PICTRENDER_FORMAT_PDF, &doc.d);
  ASSERT_NE(doc.d, nullptr);
  if (status == PICTRENDER_FORMAT_UNAVAILABLE) {
    EXPECT_EQ(doc.d->bytes, nullptr);
    ASSERT_NE(doc.d->error, nullptr);
    GTEST_SKIP() << doc.d->error;
  }
  ASSERT_EQ(status, PICTRENDER_OK) << doc.d->error;
  ASSERT_GT(doc.d->size, 8u);
  EXPECT_EQ(doc.Text().compare(0, 5, "%PDF-"), 0);
  EXPECT_NE(doc.Text().find("%%EOF"), std::string::npos);
  EXPECT_DOUBLE_EQ(doc.d->page_width, 120);
}

TEST(RenderVectorApi, RefusesWhatRenderRefuses) {
  const Bytes pict = TextPicture();
  const Bytes junk(600, 0x41);
  PictureBuilder b;
  b.Start(Rect{5, 5, 5, 9});
  const Bytes empty = b.EndPic().Take();
  PictRenderOptions small;
  pictrender_default_options(&small);
  small.max_pixels = 100;  // the page at 72 dpi is 120 x 60
  PictRenderOptions wrong;
  pictrender_default_options(&wrong);
  wrong.dpi = -1;
  struct Case {
    const char* name;
    const Bytes* data;
    const PictRenderOptions* options;
    int format;
    int status;
  };
  const Case cases[] = {
      {"not a picture", &junk, nullptr, PICTRENDER_FORMAT_SVG, PICTRENDER_NOT_A_PICTURE},
      {"empty frame", &empty, nullptr, PICTRENDER_FORMAT_SVG, PICTRENDER_EMPTY_FRAME},
      {"too large", &pict, &small, PICTRENDER_FORMAT_SVG, PICTRENDER_TOO_LARGE},
      {"too large as pdf", &pict, &small, PICTRENDER_FORMAT_PDF, PICTRENDER_TOO_LARGE},
      {"unknown format", &pict, nullptr, 7, PICTRENDER_BAD_ARGUMENT},
      {"bad options", &pict, &wrong, PICTRENDER_FORMAT_SVG, PICTRENDER_BAD_ARGUMENT},
  };
  for (const Case& c : cases) {
    Document doc;
    EXPECT_EQ(pictrender_render_vector(c.data->data(), c.data->size(), c.options, c.format, &doc.d), c.status) << c.name;
    ASSERT_NE(doc.d, nullptr) << c.name;
    EXPECT_EQ(doc.d->bytes, nullptr) << c.name;
    EXPECT_EQ(doc.d->size, 0u) << c.name;
    ASSERT_NE(doc.d->error, nullptr) << c.name;
    // The same refusal, in the same words, as the raster entry gives.
    if (c.format != 7 && c.options != &small) {
      PictRenderResult* r = nullptr;
      EXPECT_EQ(pictrender_render(c.data->data(), c.data->size(), c.options, &r), c.status) << c.name;
      EXPECT_STREQ(r->error, doc.d->error) << c.name;
      pictrender_free(r);
    }
  }
  Document tooLarge;
  pictrender_render_vector(pict.data(), pict.size(), &small, PICTRENDER_FORMAT_SVG, &tooLarge.d);
  EXPECT_NE(std::string(tooLarge.d->error).find("120 x 60"), std::string::npos) << tooLarge.d->error;
  EXPECT_EQ(pictrender_render_vector(pict.data(), pict.size(), nullptr, PICTRENDER_FORMAT_SVG, nullptr),
            PICTRENDER_BAD_ARGUMENT);
  Document nullData;
  EXPECT_EQ(pictrender_render_vector(nullptr, 4, nullptr, PICTRENDER_FORMAT_SVG, &nullData.d), PICTRENDER_BAD_ARGUMENT);
  pictrender_free_document(nullptr);
}

// A QuickTime image whose fallback (a PnSize counting the opcodes after it,
// as writers store "QuickTime and a ... are needed") holds a text run, then
// a caption: where the image decodes the fallback is passed over, so the
// entries that play the picture list the caption alone; where it does not,
// the fallback is drawn and listed. Measuring plays nothing: every run.
TEST(RenderVectorApi, TextListsHoldTheRunsDrawnNotAPassedOverFallback) {
  struct Case {
    bool decodes;  // 'raw ' rows, or a codec there is none of
    std::vector<std::string> played;
  };
  const Case cases[] = {{true, {"Caption"}}, {false, {"QuickTime and a", "Caption"}}};
  for (const Case& c : cases) {
    PictureBuilder fallback;
    fallback.Op(0x000D).Word(12).LongText(Point{10, 2}, "QuickTime and a");
    const Bytes fallbackOps = fallback.Take();
    PictureBuilder b;
    b.Start(Rect{0, 0, 40, 60});
    const Bytes rows(12, 0x80);  // 24-bit rows of 2 pixels
    if (c.decodes) b.CompressedQuickTime("raw ", 2, 2, rows);
    else b.CompressedQuickTime("zzzz", 2, 2, rows);
    b.Op(0x0007).Word(0x00AE).Word(static_cast<std::uint16_t>(fallbackOps.size())).Raw(fallbackOps);
    b.LongText(Point{30, 2}, "Caption");
    const Bytes pict = b.EndPic().Take();
    PictRenderOptions o;
    pictrender_default_options(&o);
    Document doc;
    ASSERT_EQ(pictrender_render_vector(pict.data(), pict.size(), &o, PICTRENDER_FORMAT_SVG, &doc.d), PICTRENDER_OK)
        << c.decodes;
    PictRenderResult* rendered = nullptr;
    PictRenderResult* measured = nullptr;
    ASSERT_EQ(pictrender_render(pict.data(), pict.size(), &o, &rendered), PICTRENDER_OK) << c.decodes;
    ASSERT_EQ(pictrender_measure(pict.data(), pict.size(), &o, &measured), PICTRENDER_OK) << c.decodes;
    const auto list = [](std::uint32_t n, const char* const* texts) {
      return std::vector<std::string>(texts, texts + n);
    };
    EXPECT_EQ(list(doc.d->text_count, doc.d->texts), c.played) << c.decodes;
    EXPECT_EQ(list(rendered->text_count, rendered->texts), c.played) << c.decodes;
    EXPECT_EQ(list(measured->text_count, measured->texts), (std::vector<std::string>{"QuickTime and a", "Caption"}))
        << c.decodes;
    pictrender_free(rendered);
    pictrender_free(measured);
  }
}

// The raster entries list the same strings, and leaving the text out
// leaves its ink out and nothing else.
TEST(RenderVectorApi, RenderAndMeasureListTheTextAndCanLeaveItsInkOut) {
  const Bytes pict = TextPicture();
  PictRenderOptions o;
  pictrender_default_options(&o);
  o.pixel_format = PICTRENDER_RGB8;
  PictRenderResult* measured = nullptr;
  ASSERT_EQ(pictrender_measure(pict.data(), pict.size(), &o, &measured), PICTRENDER_OK);
  ASSERT_EQ(measured->text_count, 2u);
  EXPECT_STREQ(measured->texts[1], "W\xC3\xB6rld & co");
  pictrender_free(measured);

  // A run in Symbol is its Greek, named by FontName or by number alone; the
  // font set back to Times is Mac Roman again.
  PictureBuilder greek;
  greek.Start(Rect{0, 0, 40, 80});
  greek.FontName(23, "Symbol").LongText(Point{20, 5}, "abg");
  greek.Op(0x0003).Word(20).LongText(Point{30, 5}, "abg");
  greek.Op(0x0003).Word(23).LongText(Point{35, 5}, "p");
  const Bytes greekPict = greek.EndPic().Take();
  ASSERT_EQ(pictrender_measure(greekPict.data(), greekPict.size(), &o, &measured), PICTRENDER_OK);
  ASSERT_EQ(measured->text_count, 3u);
  EXPECT_STREQ(measured->texts[0], "\xCE\xB1\xCE\xB2\xCE\xB3");
  EXPECT_STREQ(measured->texts[1], "abg");
  EXPECT_STREQ(measured->texts[2], "\xCF\x80");
  pictrender_free(measured);

  PictRenderResult* full = nullptr;
  PictRenderResult* bare = nullptr;
  ASSERT_EQ(pictrender_render(pict.data(), pict.size(), &o, &full), PICTRENDER_OK);
  o.flags |= PICTRENDER_FLAG_LEAVE_OUT_TEXT;
  ASSERT_EQ(pictrender_render(pict.data(), pict.size(), &o, &bare), PICTRENDER_OK);
  ASSERT_EQ(full->text_count, 2u);
  std::size_t differ = 0, darkOutsideRect = 0;
  for (std::uint32_t y = 0; y < bare->height; ++y) {
    for (std::uint32_t x = 0; x < bare->width; ++x) {
      const std::size_t at = y * bare->stride + x * 3;
      differ += std::memcmp(full->pixels + at, bare->pixels + at, 3) != 0 ? 1u : 0u;
      const bool inRect = y >= 5 && y < 20 && x >= 5 && x < 40;
      darkOutsideRect += !inRect && bare->pixels[at] < 128 ? 1u : 0u;
    }
  }
  EXPECT_EQ(darkOutsideRect, 0u) << "text's ink drawn although left out";
  const bool fonts = full->warning_count == 0;
  pictrender_free(full);
  pictrender_free(bare);
  if (!fonts) GTEST_SKIP() << "no scalable font installed";
  EXPECT_GT(differ, 40u);
}

}  // namespace
}  // namespace pictest
