// Text in builder pictures, played by the player: where QuickDraw put each
// string (baseline, relative moves), how big (TxSize, TxRatio, face, the
// extras), through which mode, clip and scale, turned by TextBegin. The
// expected boxes come from the engine's own metrics and widths, so the
// tests hold for whichever free font stands in; they skip without a font.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "render/text/text_engine.h"
#include "render_test_support.h"

namespace pictest {
namespace {

using pictrender::Rgba8;

const Rgba8 kWhite = Px(255, 255, 255);
const Rgba8 kBlack = Px(0, 0, 0);
constexpr std::int16_t kHelvetica = 21;

struct Box {
  int top = 0, left = 0, bottom = 0, right = 0;  // ink pixels [left, right) × [top, bottom)
  bool empty = true;
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
};

// The box of every pixel that is not `background`.
Box InkBox(const pictrender::Canvas& c, Rgba8 background = kWhite) {
  Box b;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      if (c.At(x, y) == background) continue;
      if (b.empty) b = Box{y, x, y + 1, x + 1, false};
      b.top = std::min(b.top, y);
      b.left = std::min(b.left, x);
      b.bottom = std::max(b.bottom, y + 1);
      b.right = std::max(b.right, x + 1);
    }
  }
  return b;
}

using Ops = std::function<void(PictureBuilder&)>;

// Helvetica 24 (unless `ops` says otherwise) in a 200 × 100 frame.
Bytes TextPicture(const Ops& ops, const Rect& frame = Rect{0, 0, 100, 200}) {
  PictureBuilder b;
  b.Start(frame);
  b.Op(0x0003).Word(kHelvetica);
  b.Op(0x000D).Word(24);
  ops(b);
  return b.EndPic().Take();
}

class TextDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = pictrender::TextEngine::Create();
    if (engine_ == nullptr) GTEST_SKIP() << "no scalable font installed";
  }
  pictrender::TextStyle Style(std::int32_t size = 24, std::uint8_t face = 0) const {
    pictrender::TextStyle s;
    s.fontNumber = kHelvetica;
    s.size = size;
    s.face = face;
    return s;
  }
  double Width(const std::string& text, std::int32_t size = 24, std::uint8_t face = 0) const {
    return engine_->Measure(Style(size, face), reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 1.0);
  }
  std::unique_ptr<pictrender::TextEngine> engine_;
};

TEST_F(TextDrawingTest, SitsOnItsBaselineWithinAscentAndDescent) {
  const auto r = Render(TextPicture([](PictureBuilder& b) { b.LongText(Point{60, 20}, "Hamburg"); }));
  ASSERT_EQ(r->parse, pictrender::ParseStatus::kOk);
  EXPECT_EQ(r->Kind("text").found, 1u);
  EXPECT_EQ(r->Kind("text").drawn, 1u);
  EXPECT_FALSE(r->HasWarning("text"));
  const pictrender::FontMetrics m = engine_->Metrics(Style(), 1.0);
  const Box ink = InkBox(r->out.canvas);
  ASSERT_FALSE(ink.empty);
  EXPECT_LT(ink.top, 60 - 12);                        // capitals rise well above the baseline
  EXPECT_GE(ink.top, 60 - std::ceil(m.ascent) - 1);    // but within the ascent
  EXPECT_GT(ink.bottom, 60 + 2);                      // the g descends below it
  EXPECT_LE(ink.bottom, 60 + std::ceil(m.descent) + 1);
  EXPECT_GE(ink.left, 20);                            // starts at the location
  EXPECT_LE(ink.left, 22);
  EXPECT_LE(ink.right, 20 + std::ceil(Width("Hamburg")) + 1);  // and ends within its advance
}

// The relative forms move from the last text location, not from the pen.
TEST_F(TextDrawingTest, RelativeFormsMoveFromTheLastTextLocation) {
  const auto wab = static_cast<std::uint8_t>(std::lround(Width("AB")));
  struct Case {
    const char* name;
    Ops split;      // two strings
    Ops together;   // the same ink drawn as the rules place it
  };
  const Case cases[] = {
      {"DHText by the first string's width continues the line",
       [&](PictureBuilder& b) { b.LongText(Point{50, 10}, "AB").DHText(wab, "CD"); },
       [](PictureBuilder& b) { b.LongText(Point{50, 10}, "ABCD"); }},
      {"DVText starts a line below at the same left",
       [](PictureBuilder& b) { b.LongText(Point{40, 10}, "AB").DVText(30, "AB"); },
       [](PictureBuilder& b) { b.LongText(Point{40, 10}, "AB").LongText(Point{70, 10}, "AB"); }},
      {"DHDVText moves on both axes",
       [](PictureBuilder& b) { b.LongText(Point{40, 10}, "AB").DHDVText(50, 30, "AB"); },
       [](PictureBuilder& b) { b.LongText(Point{40, 10}, "AB").LongText(Point{70, 60}, "AB"); }},
      {"relative moves add up",
       [](PictureBuilder& b) { b.LongText(Point{30, 10}, "A").DHText(40, "B").DHDVText(40, 40, "C"); },
       [](PictureBuilder& b) { b.LongText(Point{30, 10}, "A").LongText(Point{30, 50}, "B").LongText(Point{70, 90}, "C"); }},
      {"with no LongText before, the location starts at 0, 0",
       [](PictureBuilder& b) { b.DHDVText(30, 50, "AB"); },
       [](PictureBuilder& b) { b.LongText(Point{50, 30}, "AB"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto split = Render(TextPicture(c.split));
    const auto together = Render(TextPicture(c.together));
    const Box a = InkBox(split->out.canvas), b = InkBox(together->out.canvas);
    ASSERT_FALSE(a.empty);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
  }
}

TEST_F(TextDrawingTest, SizeRatioFaceAndExtrasSetTheWidth) {
  const Box ref = InkBox(Render(TextPicture([](PictureBuilder& b) { b.LongText(Point{60, 10}, "MMMM"); }))->out.canvas);
  ASSERT_FALSE(ref.empty);
  struct Case {
    const char* name;
    Ops ops;
    double wantWidth, wantHeight;  // of the ink box, pixels
    double slack;
  };
  const Case cases[] = {
      {"TxSize 12 halves it", [](PictureBuilder& b) { b.Op(0x000D).Word(12).LongText(Point{60, 10}, "MMMM"); },
       ref.Width() / 2.0, ref.Height() / 2.0, 2},
      {"TxSize 0 is 12 points", [](PictureBuilder& b) { b.Op(0x000D).Word(0).LongText(Point{60, 10}, "MMMM"); },
       ref.Width() / 2.0, ref.Height() / 2.0, 2},
      {"TxRatio 2/1 across doubles the width only",
       [](PictureBuilder& b) { b.TxRatio(Point{1, 2}, Point{1, 1}).LongText(Point{60, 10}, "MMMM"); },
       ref.Width() * 2.0, ref.Height(), 3},
      {"TxRatio 1/2 on both axes halves both",
       [](PictureBuilder& b) { b.TxRatio(Point{1, 1}, Point{2, 2}).LongText(Point{60, 10}, "MMMM"); },
       ref.Width() / 2.0, ref.Height() / 2.0, 2},
      {"SpExtra 20 widens a space by 20",
       [](PictureBuilder& b) { b.Op(0x0006).Long(20u << 16).LongText(Point{60, 10}, "MM MM"); },
       ref.Width() + Width(" ") + 20, ref.Height(), 2},
      {"ChExtra 5.5 (4.12) widens each character by 5.5",
       [](PictureBuilder& b) { b.Op(0x0016).Word(0x5800).LongText(Point{60, 10}, "MMMM"); }, ref.Width() + 3 * 5.5,
       ref.Height(), 2},
      {"ChExtra leaves the space alone; SpExtra widens only it",
       [](PictureBuilder& b) {
         b.Op(0x0016).Word(0x4000).Op(0x0006).Long(3u << 16).LongText(Point{60, 10}, "MM MM");
       },
       ref.Width() + Width(" ") + 3 * 4 + 3, ref.Height(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Box ink = InkBox(Render(TextPicture(c.ops))->out.canvas);
    ASSERT_FALSE(ink.empty);
    EXPECT_NEAR(ink.Width(), c.wantWidth, c.slack);
    EXPECT_NEAR(ink.Height(), c.wantHeight, c.slack);
  }
  // Bold: the advance and the ink both grow (n, whose bold is wider in
  // every stand-in; Helvetica's bold M is as wide as its plain one).
  EXPECT_GT(Width("nnnn", 24, pictrender::kFaceBold), Width("nnnn"));
  const auto box = [](std::uint8_t face) {
    return InkBox(Render(TextPicture([&](PictureBuilder& b) { b.Op(0x0004).Byte(face).LongText(Point{60, 10}, "nnnn"); }))
                      ->out.canvas);
  };
  EXPECT_GT(box(pictrender::kFaceBold).Width(), box(0).Width());
}

// Every mode on a known canvas: the full-ink pixels, the no-ink pixels inside
// the characters' box, and a pixel far away.
TEST_F(TextDrawingTest, ModesCombineInkWithTheCanvas) {
  const Ops text = [](PictureBuilder& b) { b.LongText(Point{60, 10}, "HH"); };
  // Where the ink is full and where it is none: srcOr, black on white.
  const auto mask = Render(TextPicture(text));
  const Box box = InkBox(mask->out.canvas);
  ASSERT_FALSE(box.empty);
  const Rgba8 red = Px(255, 0, 0), grey = Px(100, 100, 100), blue = Px(0, 0, 255);
  struct Case {
    const char* name;
    std::uint16_t mode;
    Rgba8 canvas;
    Rgba8 ink, noInkInBox;
  };
  // Foreground red, background blue, through RGBFgCol and RGBBkCol.
  const Case cases[] = {
      {"srcOr paints the ink in the foreground", 1, grey, red, grey},
      {"srcBic paints the ink in the background", 3, grey, blue, grey},
      {"srcXor inverts under the ink", 2, grey, Px(155, 155, 155), grey},
      {"srcCopy paints the box's no-ink pixels in the background", 0, grey, red, blue},
      {"notSrcCopy swaps them", 4, grey, blue, red},
      {"notSrcOr paints the no-ink pixels in the foreground", 5, grey, grey, red},
      {"grayishTextOr dims the ink halfway to the background", 49, grey, Px(128, 0, 128), grey},
      {"pattern mode 23 draws nothing on a screen", 23, grey, grey, grey},
      {"an undefined mode draws as srcCopy", 40, grey, red, blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pictrender::RenderOptions o;
    o.background = c.canvas;
    const auto r = Render(TextPicture([&](PictureBuilder& b) {
                            b.Op(0x001A).Word(0xFFFF).Word(0).Word(0);
                            b.Op(0x001B).Word(0).Word(0).Word(0xFFFF);
                            b.Op(0x0005).Word(c.mode);
                            text(b);
                          }),
                          o);
    int full = 0, none = 0;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) {
        const Rgba8 m = mask->At(x, y);
        if (m == kBlack) {
          ++full;
          ASSERT_EQ(r->At(x, y), c.ink) << x << "," << y;
        } else if (m == kWhite && y > box.top + 2 && y < box.bottom - 2) {
          ++none;
          ASSERT_EQ(r->At(x, y), c.noInkInBox) << x << "," << y;
        }
      }
    }
    EXPECT_GT(full, 20);
    EXPECT_GT(none, 20);
    EXPECT_EQ(r->At(195, 5), c.canvas);
  }
}

TEST_F(TextDrawingTest, ClipScaleAndRotationMoveTheInk) {
  const Ops text = [](PictureBuilder& b) { b.LongText(Point{60, 40}, "Hamburg"); };
  const Box ref = InkBox(Render(TextPicture(text))->out.canvas);
  ASSERT_FALSE(ref.empty);

  // The clip: nothing right of it, the very pixels left of it.
  const auto whole = Render(TextPicture(text));
  const int cut = ref.left + static_cast<int>(ref.Width()) / 2;
  const auto clipped = Render(TextPicture([&](PictureBuilder& b) {
    b.Op(0x0001).RegionRecord(Rect{0, 0, 100, static_cast<std::int16_t>(cut)});
    text(b);
  }));
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      ASSERT_EQ(clipped->At(x, y), x < cut ? whole->At(x, y) : kWhite) << x << "," << y;
    }
  }

  // Scale 2: the box doubles, from a doubled place.
  pictrender::RenderOptions two;
  two.scale.scale = 2;
  const auto doubled = Render(TextPicture(text), two);
  ASSERT_EQ(doubled->out.canvas.width, 400);
  const Box big = InkBox(doubled->out.canvas);
  EXPECT_NEAR(big.Width(), 2 * ref.Width(), 3);
  EXPECT_NEAR(big.Height(), 2 * ref.Height(), 3);
  EXPECT_NEAR(big.left, 2 * ref.left, 2);
  EXPECT_NEAR(big.top, 2 * ref.top, 2);

  // TextBegin 90° with the centre at the string's middle on its baseline:
  // the box turns about that point (clockwise: the ascent now points right).
  // Followed as a printer followed it (a screen passes the comments over).
  const double w = Width("Hamburg");
  const auto centreH = static_cast<std::int32_t>(std::lround(w / 2 * 65536));
  pictrender::RenderOptions print;
  print.print = true;
  for (const bool fixedForm : {true, false}) {
    SCOPED_TRACE(fixedForm ? "angle as Fixed" : "angle as integer");
    const auto turned = Render(TextPicture([&](PictureBuilder& b) {
                                 b.TextBegin(90, fixedForm).TextCenter(0, centreH);
                                 text(b);
                                 b.ShortComment(151);
                               },
                               Rect{0, 0, 200, 200}),
                               print);
    const Box t = InkBox(turned->out.canvas);
    ASSERT_FALSE(t.empty);
    EXPECT_NEAR(t.Width(), ref.Height(), 2);
    EXPECT_NEAR(t.Height(), ref.Width(), 2);
    const double cx = 40 + w / 2, cy = 60;  // the centre, device pixels
    // Ink above the baseline (up, v < 60) turns to the right of it, past cx.
    EXPECT_NEAR(t.right, cx + (60 - ref.top), 2);
    EXPECT_NEAR(t.left, cx - (ref.bottom - 60), 2);
    EXPECT_NEAR(t.top, cy - (cx - ref.left), 2);
    EXPECT_EQ(turned->Kind("comment").drawn, 3u);  // TextBegin, TextCenter, TextEnd followed
  }
  // After TextEnd the text is level again.
  const Box after = InkBox(Render(TextPicture([&](PictureBuilder& b) {
                                b.TextBegin(90).ShortComment(151);
                                text(b);
                              }),
                              print)
                               ->out.canvas);
  EXPECT_EQ(after.Width(), ref.Width());
}

// A rotated block's bitmap is its text's picture for screens: a screen
// shows it (the text hidden by the empty clip); a printer turns the text and
// passes the bitmap over.
TEST_F(TextDrawingTest, RotatedBlockIsItsBitmapOnScreenAndItsTurnedTextInPrint) {
  const Bytes picture = TextPicture([](PictureBuilder& b) {
    b.TextBegin(90).TextCenter(0, 0);
    b.Op(0x0001).RegionRecord(Rect{0, 0, 0, 0});  // as writers hide the text from screens
    b.LongText(Point{20, 50}, "Hi");
    b.Op(0x0001).RegionRecord(Rect{0, 0, 100, 200});
    b.BitMapRecord(0x90, 2, Rect{0, 0, 2, 16});
    b.Raw({0xFF, 0xFF, 0xFF, 0xFF});
    b.ShortComment(151);
  });
  const auto screen = Render(picture);
  const Box shown = InkBox(screen->out.canvas);
  EXPECT_EQ(screen->At(0, 0), (Rgba8{0, 0, 0, 255}));  // the bitmap
  EXPECT_EQ(shown.bottom, 2);                            // and nothing else
  EXPECT_EQ(screen->Kind("comment").drawn, 0u);

  pictrender::RenderOptions print;
  print.print = true;
  const auto r = Render(picture, print);
  const Box ink = InkBox(r->out.canvas);
  ASSERT_FALSE(ink.empty);
  EXPECT_GE(ink.top, 18);  // turned about (50, 20): the ink lies below and left of it, no bitmap at 0, 0
  EXPECT_EQ(r->At(0, 0), kWhite);
  EXPECT_EQ(r->Kind("text").drawn, 1u);
}

// Text the clip hides entirely still moves the pen past it, as drawn text
// does: a line from the pen starts at the same place after either.
TEST_F(TextDrawingTest, HiddenTextMovesThePenAsShownTextDoes) {
  const auto lineAfter = [](bool hidden) {
    return Render(TextPicture([&](PictureBuilder& b) {
      if (hidden) b.Op(0x0001).RegionRecord(Rect{0, 0, 0, 0});
      b.LongText(Point{40, 60}, "Hamburg");
      b.Op(0x0001).RegionRecord(Rect{80, 0, 100, 200});  // only the line's lower part shows
      b.ShortLineFrom(0, 50);
    }));
  };
  // The line's column, on a row below the text.
  const auto column = [](const Rendered& r) {
    for (int x = 0; x < 200; ++x) {
      if (r.At(x, 85) == kBlack) return x;
    }
    return -1;
  };
  const auto shown = lineAfter(false), hidden = lineAfter(true);
  EXPECT_GT(column(*shown), 60 + 20);  // past the string, not at its start
  EXPECT_EQ(column(*hidden), column(*shown));
  EXPECT_EQ(InkBox(hidden->out.canvas).top, 80);  // the text itself not shown
  EXPECT_EQ(hidden->Kind("text").drawn, 1u);
}

TEST_F(TextDrawingTest, MacRomanBytesAreTheirCharacters) {
  // 0xA5 is the bullet; 0x8A is ä. Both have ink; ä is taller than a.
  const auto bullet = Render(TextPicture([](PictureBuilder& b) { b.LongText(Point{60, 10}, "\xA5"); }));
  const Box dot = InkBox(bullet->out.canvas);
  ASSERT_FALSE(dot.empty);
  EXPECT_LT(dot.bottom, 60);  // a bullet floats above the baseline
  const Box a = InkBox(Render(TextPicture([](PictureBuilder& b) { b.LongText(Point{60, 10}, "a"); }))->out.canvas);
  const Box umlaut = InkBox(Render(TextPicture([](PictureBuilder& b) { b.LongText(Point{60, 10}, "\x8A"); }))->out.canvas);
  EXPECT_LT(umlaut.top, a.top - 2);
}

// FontName binds a name to a number; a later TxFont of another number is
// that other font, not the name last given.
TEST_F(TextDrawingTest, FontNameBindsItsNumber) {
  const auto named = Render(TextPicture([](PictureBuilder& b) {
    b.FontName(22, "Courier").Op(0x0003).Word(22).LongText(Point{60, 10}, "iiii");
    b.Op(0x0003).Word(kHelvetica).LongText(Point{90, 10}, "iiii");
  }));
  const auto plain = Render(TextPicture([](PictureBuilder& b) {
    b.Op(0x0003).Word(22).LongText(Point{60, 10}, "iiii");
    b.Op(0x0003).Word(kHelvetica).LongText(Point{90, 10}, "iiii");
  }));
  EXPECT_EQ(named->out.canvas.pixels, plain->out.canvas.pixels);
  // And the two fonts differ here (Courier's i is as wide as its M), so the
  // name kept on the second line would have shown.
  pictrender::TextStyle courier = Style();
  courier.fontNumber = 22;
  const auto measure = [&](const char* t) { return engine_->Measure(courier, reinterpret_cast<const std::uint8_t*>(t), 4, 1.0); };
  // A system without a monospaced face for Courier (Wine has no Courier
  // New) draws both lines alike and cannot show the difference.
  if (measure("iiii") != measure("MMMM")) GTEST_SKIP() << "no monospaced font stands in for Courier here";
  EXPECT_GT(measure("iiii"), Width("iiii") + 4);
}

// Hostile numbers: huge and tiny ratios, the largest size, extras far out
// of range, locations that walk off the canvas. Each picture renders, counts
// its text, and stays within bounds (the sanitizer run checks the rest).
TEST_F(TextDrawingTest, HostileNumbersStayBounded) {
  const Ops cases[] = {
      [](PictureBuilder& b) { b.TxRatio(Point{1, 32767}, Point{1, 1}).LongText(Point{60, 10}, "WWWW"); },
      [](PictureBuilder& b) { b.TxRatio(Point{1, 1}, Point{1, 32767}).LongText(Point{60, 10}, "WWWW"); },
      [](PictureBuilder& b) { b.TxRatio(Point{32767, 1}, Point{1, 32767}).LongText(Point{60, 10}, "W"); },
      [](PictureBuilder& b) { b.TxRatio(Point{0, -5}, Point{-1, 0}).LongText(Point{60, 10}, "W"); },
      [](PictureBuilder& b) { b.Op(0x000D).Word(0x7FFF).LongText(Point{60, 10}, "W W"); },
      [](PictureBuilder& b) { b.Op(0x0006).Long(0x80000000u).Op(0x0016).Word(0x8000).LongText(Point{60, 10}, "a b c"); },
      [](PictureBuilder& b) {
        b.LongText(Point{-32768, 32767}, "x");
        for (int i = 0; i < 300; ++i) b.DHDVText(255, 255, "y");
      },
  };
  for (const Ops& ops : cases) {
    const auto r = Render(TextPicture(ops));
    ASSERT_EQ(r->out.status, pictrender::RenderStatus::kOk);
    EXPECT_GE(r->Kind("text").found, 1u);
    EXPECT_EQ(r->Kind("text").found, r->Kind("text").drawn);
  }
}

// The classic fonts at the Mac's screen sizes, as writers placed them: a
// fixed-pitch line fills a clip of its cells exactly (the writers' clips
// are the cell × the longest line), and words of every font placed one by
// one at their screen advances keep their ink within them, so they neither
// collide nor lose their last glyph to the writer's clip.
constexpr std::int32_t kScreenSizes[] = {9, 10, 12, 14};

// A picture of `text` in font `number` at `size`, its baseline's left end
// at (20, 40), in a 300 × 60 frame; `clipRight` > 0 clips at that column.
Bytes ScreenFontPicture(std::int16_t number, std::int32_t size, const std::string& text, int clipRight = 0,
                        const std::string& second = "", std::uint8_t dh = 0) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 60, 300});
  if (clipRight > 0) b.Op(0x0001).RegionRecord(Rect{0, 20, 60, static_cast<std::int16_t>(clipRight)});
  b.Op(0x0003).Word(static_cast<std::uint16_t>(number));
  b.Op(0x000D).Word(static_cast<std::uint16_t>(size));
  b.LongText(Point{40, 20}, text);
  if (!second.empty()) b.DHText(dh, second);
  return b.EndPic().Take();
}

TEST_F(TextDrawingTest, FixedPitchScreenFontsFillTheirCells) {
  struct Case {
    const char* font;
    std::int16_t number;
    int cells[4];  // at 9, 10, 12, 14 points
  };
  // Monaco 9 is 6 pixels a character on the Mac (the writers' clips); the
  // other sizes are the fonts' 0.6 em to the nearest pixel.
  const Case cases[] = {{"Monaco", 4, {6, 6, 7, 8}}, {"Courier", 22, {5, 6, 7, 8}}};
  const std::string line = "MMMMMMMMMM";  // the widest glyph, to the cell's edge
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      const std::int32_t size = kScreenSizes[i];
      const int cell = c.cells[i];
      SCOPED_TRACE(std::string(c.font) + " " + std::to_string(size));
      pictrender::TextStyle style = Style(size);
      style.fontNumber = c.number;
      EXPECT_EQ(engine_->Measure(style, reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), 1.0),
                cell * static_cast<double>(line.size()));
      const int clipRight = 20 + cell * static_cast<int>(line.size());
      const auto r = Render(ScreenFontPicture(c.number, size, line, clipRight));
      const Box ink = InkBox(r->out.canvas);
      ASSERT_FALSE(ink.empty);
      EXPECT_LE(ink.left, 20 + cell);
      EXPECT_GT(ink.right, clipRight - cell + cell / 2);  // the last M is drawn, not lost to the clip
      // The second of two words placed a line's cells apart starts in the
      // cell after the first word's last.
      const auto two = Render(ScreenFontPicture(c.number, size, "MM", 0, "MM", static_cast<std::uint8_t>(2 * cell)));
      const auto one = Render(ScreenFontPicture(c.number, size, "MMMM"));
      EXPECT_TRUE(two->out.canvas.pixels == one->out.canvas.pixels) << "DHText by the screen width continues the line";
    }
  }
}

TEST_F(TextDrawingTest, EveryClassicFontKeepsItsInkWithinItsScreenAdvance) {
  struct Row {
    const char* font;
    std::int16_t number;
    bool slanted;  // drawn italic: the tops lean past the advance
  };
  const Row rows[] = {
      {"Chicago", 0, false},       {"New York", 2, false},     {"Geneva", 3, false},
      {"Monaco", 4, false},        {"Venice", 5, true},        {"London", 6, false},
      {"Athens", 7, false},        {"San Francisco", 8, false}, {"Toronto", 9, false},
      {"Seattle", 10, false},      {"Cairo", 11, false},       {"Los Angeles", 12, false},
      {"Bookman", 14, false},      {"Helvetica Narrow", 15, false}, {"Palatino", 16, false},
      {"Zapf Chancery", 18, true}, {"Times", 20, false},       {"Helvetica", 21, false},
      {"Courier", 22, false},      {"Mobile", 24, false},      {"Avant Garde", 33, false},
      {"New Century Schoolbook", 34, false},
  };
  const std::string words[] = {"Hamburg", "wave", "Minimum"};
  for (const Row& row : rows) {
    for (const std::int32_t size : kScreenSizes) {
      pictrender::TextStyle style = Style(size);
      style.fontNumber = row.number;
      for (const std::string& word : words) {
        SCOPED_TRACE(std::string(row.font) + " " + std::to_string(size) + " " + word);
        const double advance =
            engine_->Measure(style, reinterpret_cast<const std::uint8_t*>(word.data()), word.size(), 1.0);
        EXPECT_EQ(advance, std::round(advance));  // whole pixels on the screen
        const auto r = Render(ScreenFontPicture(row.number, size, word));
        const Box ink = InkBox(r->out.canvas);
        ASSERT_FALSE(ink.empty);
        const double lean = row.slanted ? std::ceil(size * 0.25) : 0;
        EXPECT_GE(ink.left, 20 - 1);
        EXPECT_LE(ink.right, 20 + advance + lean);
        // The word's ink reaches its last glyph: a line's ink spans most of it.
        EXPECT_GT(ink.right, 20 + advance * 0.8);
      }
    }
  }
}

}  // namespace
}  // namespace pictest
