// The width rules both engines share: whole-point advances at the Mac's
// screen sizes (a fixed-pitch row's cell, a proportional row's width cut
// unless within a third of the next point), rounding elsewhere.
#include <gtest/gtest.h>

#include "render/text/font_table.h"
#include "render/text/text_rules.h"

namespace {

using pictrender::ClassicFontFor;
using pictrender::GlyphAdvance;

TEST(TextRules, GlyphAdvanceAtScreenAndOtherSizes) {
  const auto& helvetica = ClassicFontFor(21, "");
  const auto& monaco = ClassicFontFor(4, "");
  const auto& courier = ClassicFontFor(22, "");
  struct Case {
    const char* what;
    const pictrender::ClassicFont& font;
    std::int32_t size;
    double outline;
    double advance;
  };
  const Case cases[] = {
      {"Helvetica 12 H (8.66) is cut", helvetica, 12, 8.664, 8},
      {"Helvetica 12 m (9.996) is all but 10", helvetica, 12, 9.996, 10},
      {"Helvetica 9 c (4.5) is cut", helvetica, 9, 4.5, 4},
      {"two thirds of a point up rounds up", helvetica, 10, 3.67, 4},
      {"a thin glyph keeps a pixel", helvetica, 9, 0.4, 1},
      {"a glyph without width stays so", helvetica, 9, 0, 0},
      {"off the screen sizes the width rounds", helvetica, 13, 8.5, 9},
      {"Monaco 9 is six pixels whatever the stand-in", monaco, 9, 5.4, 6},
      {"Monaco 10", monaco, 10, 6.0, 6},
      {"Monaco 12", monaco, 12, 7.2, 7},
      {"Monaco 14", monaco, 14, 8.4, 8},
      {"a fallback glyph takes Monaco's cell", monaco, 12, 9.7, 7},
      {"Courier 9", courier, 9, 5.4, 5},
      {"Courier 14", courier, 14, 8.4, 8},
      {"Monaco off the screen sizes", monaco, 11, 6.6, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphAdvance(c.font, c.size, c.outline), c.advance) << c.what;
  }
}

TEST(TextRules, GlyphsNarrowOnlyToFitTheirAdvance) {
  EXPECT_EQ(pictrender::GlyphSqueeze(8.664, 8), 60.0 / 64);  // 8 / 8.664 = 0.923, up to a 64th
  EXPECT_EQ(pictrender::GlyphSqueeze(5.4, 6), 1);            // a wider cell leaves the glyph
  EXPECT_EQ(pictrender::GlyphSqueeze(0, 1), 1);
  EXPECT_EQ(pictrender::GlyphSqueeze(40, 1), 0.5);  // never below half
}

}  // namespace
