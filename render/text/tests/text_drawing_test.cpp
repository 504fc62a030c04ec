#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "coverage_canvas.h"
#include "render/text/text_engine.h"

namespace {

using pictest::CoverageCanvas;
using pictrender::TextEngine;
using pictrender::TextStyle;

const std::uint8_t* Bytes(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

class TextDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = TextEngine::Create();
    if (!engine_) GTEST_SKIP() << "no scalable font installed";
  }

  static TextStyle Helvetica(std::uint8_t face = 0, std::int32_t size = 12) {
    TextStyle style;
    style.fontNumber = 21;
    style.size = size;
    style.face = face;
    return style;
  }

  // Draws `text` with its baseline's left end at (100, 100).
  double DrawAt(const TextStyle& style, const char* text, CoverageCanvas* canvas, double scale = 1,
                double angle = 0) {
    return engine_->Draw(style, Bytes(text), std::strlen(text), 100, 100, scale, angle, canvas->Sink());
  }

  std::unique_ptr<TextEngine> engine_;
};

TEST_F(TextDrawing, InkLiesBetweenAscentAndDescentAndAlongTheAdvance) {
  CoverageCanvas canvas;
  const TextStyle style = Helvetica();
  const double advance = DrawAt(style, "Hamburg", &canvas);
  EXPECT_DOUBLE_EQ(advance, engine_->Measure(style, Bytes("Hamburg"), 7, 1));
  const pictrender::FontMetrics metrics = engine_->Metrics(style, 1);
  EXPECT_GT(metrics.ascent, 8);
  EXPECT_LT(metrics.ascent, 13);
  EXPECT_GT(metrics.descent, 1);
  EXPECT_LT(metrics.descent, 5);

  const CoverageCanvas::Box ink = canvas.InkBox();
  ASSERT_GT(canvas.Ink(), 0);
  EXPECT_EQ(canvas.deliveredTwice, 0);
  EXPECT_GE(ink.top, 100 - std::ceil(metrics.ascent));
  EXPECT_LE(ink.bottom, 100 + std::ceil(metrics.descent));
  EXPECT_LT(ink.top, 100 - 6);      // the H's cap height, well above the baseline
  EXPECT_GT(ink.bottom, 100 + 1);   // the g's descender below it
  EXPECT_GE(ink.left, 100);
  EXPECT_LE(ink.right, 100 + std::ceil(advance) + 1);
  EXPECT_GT(ink.Width(), advance - 3);  // the ink spans the advance, bar side bearings
  // Helvetica's widths (H 722, a 556, m 833, b 556, u 556, r 333, g 556 per
  // 1000 units) at 12 points, each as the screen font's whole points: up
  // only from within a third of the next (H's 8.66 stays 8).
  EXPECT_EQ(advance, 8 + 7 + 10 + 7 + 7 + 4 + 7);
}

TEST_F(TextDrawing, AdvanceScalesLinearly) {
  const TextStyle style = Helvetica();
  const double one = engine_->Measure(style, Bytes("Hamburg Wilhelmsburg"), 20, 1);
  for (double scale : {0.5, 2.0, 3.0, 4.0, 7.5}) {
    EXPECT_NEAR(engine_->Measure(style, Bytes("Hamburg Wilhelmsburg"), 20, scale), one * scale, 1) << scale;
  }
  CoverageCanvas canvas;
  EXPECT_NEAR(DrawAt(style, "Hamburg Wilhelmsburg", &canvas, 4), one * 4, 1);
}

TEST_F(TextDrawing, BoldIsWiderAndDarker) {
  CoverageCanvas plain;
  CoverageCanvas bold;
  const double plainAdvance = DrawAt(Helvetica(), "Hamburg", &plain);
  const double boldAdvance = DrawAt(Helvetica(pictrender::kFaceBold), "Hamburg", &bold);
  EXPECT_GT(boldAdvance, plainAdvance);
  EXPECT_GT(bold.InkBox().Width(), plain.InkBox().Width());
  EXPECT_GT(bold.Ink(), plain.Ink() * 5 / 4);
}

TEST_F(TextDrawing, UnderlinePutsInkBelowTheBaselineUnderTheWholeLine) {
  CoverageCanvas plain;
  CoverageCanvas underlined;
  const double advance = DrawAt(Helvetica(), "Hamburg", &plain);
  EXPECT_DOUBLE_EQ(DrawAt(Helvetica(pictrender::kFaceUnderline), "Hamburg", &underlined), advance);
  EXPECT_EQ(underlined.deliveredTwice, 0);
  // The three rows under the baseline: only the g's descender without the line.
  EXPECT_GT(underlined.InkInRows(100, 103), plain.InkInRows(100, 103) + 255 * 30);
  // The line runs from the pen's start to its end, under letters without
  // descenders too.
  int covered = 0;
  for (int x = 100; x < 100 + static_cast<int>(advance); ++x) {
    int column = 0;
    for (int y = 100; y < 103; ++y) column += underlined.At(x, y);
    if (column >= 128) ++covered;
  }
  EXPECT_GE(covered, static_cast<int>(advance) - 1);
  EXPECT_EQ(underlined.InkInRows(0, 100), plain.InkInRows(0, 100));
}

TEST_F(TextDrawing, RotationTurnsTheInkAboutTheBaselineOrigin) {
  CoverageCanvas flat;
  CoverageCanvas turned;
  const double advance = DrawAt(Helvetica(0, 24), "Hamburg", &flat);
  EXPECT_DOUBLE_EQ(DrawAt(Helvetica(0, 24), "Hamburg", &turned, 1, 90), advance);
  const CoverageCanvas::Box a = flat.InkBox();
  const CoverageCanvas::Box b = turned.InkBox();
  // Clockwise on a y-down device: the line runs down from (100, 100), the
  // letters' tops facing right, their descenders left.
  EXPECT_NEAR(b.Width(), a.Height(), 2);
  EXPECT_NEAR(b.Height(), a.Width(), 2);
  EXPECT_NEAR(b.top, 100 + (a.left - 100), 2);
  EXPECT_NEAR(b.right, 100 + (100 - a.top), 2);
  EXPECT_NEAR(b.left, 100 - (a.bottom - 100), 2);
  EXPECT_NEAR(static_cast<double>(turned.Ink()), static_cast<double>(flat.Ink()), flat.Ink() * 0.03);
}

TEST_F(TextDrawing, OutlineIsHollowAndShadowHeavierRightAndDown) {
  CoverageCanvas plain;
  CoverageCanvas outline;
  CoverageCanvas shadow;
  DrawAt(Helvetica(0, 48), "I", &plain);
  DrawAt(Helvetica(pictrender::kFaceOutline, 48), "I", &outline);
  DrawAt(Helvetica(pictrender::kFaceShadow, 48), "I", &shadow);
  const CoverageCanvas::Box stem = plain.InkBox();
  const int midX = (stem.left + stem.right) / 2;
  const int midY = (stem.top + stem.bottom) / 2;
  EXPECT_EQ(plain.At(midX, midY), 255);
  EXPECT_EQ(outline.At(midX, midY), 0);  // hollow
  // A ring about a point wide just outside the stem, on both sides.
  const CoverageCanvas::Box ring = outline.InkBox();
  EXPECT_LT(ring.left, stem.left);
  EXPECT_GE(ring.left, stem.left - 2);
  EXPECT_GT(ring.right, stem.right);
  EXPECT_LE(ring.right, stem.right + 2);
  EXPECT_NEAR(static_cast<double>(outline.InkInRows(midY, midY + 1)), 2 * 255, 60);
  const CoverageCanvas::Box shade = shadow.InkBox();
  EXPECT_EQ(shade.left, ring.left);
  EXPECT_EQ(shade.top, ring.top);
  EXPECT_GT(shade.right, ring.right);
  EXPECT_GT(shade.bottom, ring.bottom);
  EXPECT_EQ(shadow.At(midX, midY), 0);
}

TEST_F(TextDrawing, CondenseAndExtendMoveEachGlyphByAPoint) {
  const double plain = engine_->Measure(Helvetica(), Bytes("Hamburg"), 7, 2);
  EXPECT_DOUBLE_EQ(engine_->Measure(Helvetica(pictrender::kFaceCondense), Bytes("Hamburg"), 7, 2), plain - 14);
  EXPECT_DOUBLE_EQ(engine_->Measure(Helvetica(pictrender::kFaceExtend), Bytes("Hamburg"), 7, 2), plain + 14);
}

// Mac Roman's Apple logo is in no free font: it is drawn as the font's
// missing-glyph box, taking room, and a command-key sign comes from the
// fallback face.
TEST_F(TextDrawing, CharactersNoFontHasAreDrawnAsTheMissingGlyph) {
  CoverageCanvas logo;
  const double advance = DrawAt(Helvetica(), "\xF0", &logo);
  EXPECT_GT(advance, 0);
  EXPECT_GT(logo.Ink(), 0);
  CoverageCanvas command;
  EXPECT_GT(DrawAt(Helvetica(), "\x11", &command), 0);
  EXPECT_GT(command.Ink(), 0);
  CoverageCanvas carriageReturn;
  DrawAt(Helvetica(), "\r", &carriageReturn);
  EXPECT_EQ(carriageReturn.Ink(), 0);
}

TEST_F(TextDrawing, SymbolFontDrawsGreek) {
  TextStyle symbol;
  symbol.fontNumber = 23;
  symbol.size = 24;
  TextStyle dejaVu;
  dejaVu.fontName = "Geneva";  // DejaVu Sans, which draws the Symbol font too
  dejaVu.size = 24;
  CoverageCanvas alpha;
  CoverageCanvas latin;
  const double alphaAdvance = DrawAt(symbol, "a", &alpha);
  const double latinAdvance = DrawAt(dejaVu, "a", &latin);
  EXPECT_GT(alpha.Ink(), 0);
  EXPECT_NE(alpha.alpha, latin.alpha);  // α, not a
  EXPECT_NE(alphaAdvance, 0);
  EXPECT_NE(alphaAdvance, latinAdvance);
}

// Sizes, scales and places no picture could want draw nothing, take bounded
// work and never crash.
TEST_F(TextDrawing, HostileArgumentsAreHarmless) {
  CoverageCanvas canvas;
  const pictrender::CoverageSink sink = canvas.Sink();
  TextStyle huge = Helvetica(pictrender::kFaceShadow | pictrender::kFaceBold, 32767);
  EXPECT_GT(engine_->Draw(huge, Bytes("W"), 1, 0, 0, 4, 0, sink), 0);
  EXPECT_EQ(engine_->Draw(Helvetica(), Bytes("W"), 1, 0, 0, std::nan(""), 0, sink), 0);
  EXPECT_EQ(engine_->Draw(Helvetica(), Bytes("W"), 1, 0, 0, -1, 0, sink), 0);
  engine_->Draw(Helvetica(), Bytes("W"), 1, 2.1e9, -2.1e9, 1, 0, sink);
  engine_->Draw(Helvetica(), Bytes("W"), 1, 0, 0, 1, std::nan(""), sink);
  engine_->Draw(Helvetica(), nullptr, 5, 0, 0, 1, 0, sink);
  TextStyle negative = Helvetica(0xFF, -5);
  engine_->Draw(negative, Bytes("Ww"), 2, 10, 10, 1, 45, sink);
  // A line far longer than a batch of glyphs and than a batch's reach,
  // underlined and turned; its pixels only counted.
  std::string line(2500, 'W');
  long long ink = 0;
  const pictrender::CoverageSink counter{[](void* context, std::int32_t, std::int32_t, const std::uint8_t* a,
                                            std::int32_t n) {
                                           for (std::int32_t i = 0; i < n; ++i) *static_cast<long long*>(context) += a[i];
                                         },
                                         &ink};
  const double advance = engine_->Draw(Helvetica(pictrender::kFaceUnderline, 64), Bytes(line.c_str()), line.size(),
                                       0, 0, 1, 30, counter);
  EXPECT_NEAR(advance, engine_->Measure(Helvetica(0, 64), Bytes(line.c_str()), line.size(), 1), 0.001);
  CoverageCanvas one;
  DrawAt(Helvetica(pictrender::kFaceUnderline, 64), "W", &one, 1, 30);
  EXPECT_NEAR(static_cast<double>(ink), 2500.0 * static_cast<double>(one.Ink()), 2500.0 * one.Ink() * 0.02);
}

}  // namespace
