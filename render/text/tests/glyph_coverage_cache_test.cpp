// Glyphs drawn from the coverage cache give the pixels the rasterizer gives
// the whole batch: the same coverage, the same pixels delivered, the same
// work counted, where glyphs touch or overlap (drawn together then) and
// where they stand alone, at positions within a pixel, sizes, styles and a
// clip through the glyphs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "coverage_canvas.h"
#include "render/text/glyph_coverage.h"
#include "render/text/text_engine.h"

namespace {

using pictest::CoverageCanvas;
using pictrender::TextEngine;
using pictrender::TextStyle;

struct Case {
  std::int16_t font;
  std::uint8_t face;
  std::int32_t size;
  double x, y, scale;
  const char* text;
  bool clipped;
};

struct Drawn {
  CoverageCanvas canvas;
  std::uint64_t work = 0;
  double advance = 0;
};

Drawn DrawCase(TextEngine& engine, const Case& c) {
  Drawn d;
  TextStyle style;
  style.fontNumber = c.font;
  style.size = c.size;
  style.face = c.face;
  pictrender::CoverageSink sink = d.canvas.Sink();
  sink.work = &d.work;
  if (c.clipped) {  // through the middle of the line, both ways
    sink.clipLeft = static_cast<std::int32_t>(c.x) + 13;
    sink.clipRight = static_cast<std::int32_t>(c.x) + 61;
    sink.clipTop = static_cast<std::int32_t>(c.y) - 5;
  }
  d.advance = engine.Draw(style, reinterpret_cast<const std::uint8_t*>(c.text), std::strlen(c.text), c.x, c.y,
                          c.scale, 0, sink);
  return d;
}

TEST(GlyphCoverageCache, SamePixelsAsTheBatchRasterised) {
  const Case cases[] = {
      {21, 0, 12, 100, 100, 1, "Hamburg Wilhelmsburg, Heimfeld", false},        // Helvetica, whole pixels
      {21, 0, 12, 100.3, 57.8, 1, "ffi ffl fj Wave AVA Tiefe", false},          // within a pixel; touching pairs
      {20, 0, 10, 10.55, 20.1, 1.37, "Times Roman at a scale, again again", false},
      {22, 0, 9, 3.9, 30.25, 2.5, "Courier cells iiii mmmm", false},
      {21, 1, 14, 7.125, 40.6, 1, "bold made up or not: Bold Bold", false},
      {2, 2, 18, 20.7, 80.3, 0.75, "italic slanted glyphs overlap", false},     // New York italic
      {15, 0, 12, 0.5, 12.5, 1, "Helvetica Narrow narrowed", false},
      {3, 0, 12, 100.33, 100.66, 1.5, "clipped through its glyphs", true},
      {21, 0, 96, 4.2, 120.9, 1, "Big", false},                                  // larger than the cache keeps
  };
  std::unique_ptr<TextEngine> plain;
  pictrender::SetGlyphCoverageCache(false);
  plain = TextEngine::Create();
  pictrender::SetGlyphCoverageCache(true);
  std::unique_ptr<TextEngine> cached = TextEngine::Create();
  if (!plain || !cached) GTEST_SKIP() << "no scalable font installed";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    pictrender::SetGlyphCoverageCache(false);
    const Drawn expect = DrawCase(*plain, c);
    ASSERT_GT(expect.canvas.Ink(), 0);
    pictrender::SetGlyphCoverageCache(true);
    for (const char* pass : {"first, rasterised", "again, from the cache"}) {
      SCOPED_TRACE(pass);
      const Drawn got = DrawCase(*cached, c);
      EXPECT_EQ(got.canvas.alpha, expect.canvas.alpha);
      EXPECT_EQ(got.canvas.deliveredTwice, expect.canvas.deliveredTwice);
      EXPECT_EQ(got.work, expect.work);
      EXPECT_EQ(got.advance, expect.advance);
    }
  }
}

}  // namespace
