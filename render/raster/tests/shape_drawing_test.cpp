// Shapes, lines, patterns and modes in small built pictures, compared pixel
// for pixel with text art or with the rule the pixels follow.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>

#include "render/geometry/shape_regions.h"
#include "render_test_support.h"
#include "support/corpus_index.h"
#include "support/test_host.h"

namespace pictest {
namespace {

using pictrender::Rgba8;
using Art = std::vector<std::string>;

// Opcodes by name, so the tables read as pictures.
enum : std::uint16_t {
  kFrameRect = 0x30, kPaintRect = 0x31, kEraseRect = 0x32, kInvertRect = 0x33, kFillRect = 0x34,
  kFrameSameRect = 0x38, kPaintSameRect = 0x39, kInvertSameRect = 0x3B,
  kFrameRRect = 0x40, kPaintRRect = 0x41, kPaintSameRRect = 0x49,
  kFrameOval = 0x50, kPaintOval = 0x51, kEraseOval = 0x52, kInvertOval = 0x53, kFillOval = 0x54, kFillSameOval = 0x5C,
  kFrameArc = 0x60, kPaintArc = 0x61, kEraseArc = 0x62, kInvertArc = 0x63, kFillArc = 0x64, kPaintSameArc = 0x69,
  kFramePoly = 0x70, kPaintPoly = 0x71, kErasePoly = 0x72, kInvertPoly = 0x73, kFillPoly = 0x74, kInvertSamePoly = 0x7B,
  kFrameRgn = 0x80, kPaintRgn = 0x81, kEraseRgn = 0x82, kInvertRgn = 0x83, kFillRgn = 0x84, kPaintSameRgn = 0x89,
  kClipRgn = 0x01, kBkPat = 0x02, kPnPat = 0x09, kFillPat = 0x0A, kBkPixPat = 0x12, kPnPixPat = 0x13,
  kFillPixPat = 0x14, kRgbFg = 0x1A, kRgbBk = 0x1B, kHiliteMode = 0x1C, kHiliteColor = 0x1D, kOpColor = 0x1F,
};

const std::array<std::uint8_t, 8> kBlack = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const std::array<std::uint8_t, 8> kWhite = {0, 0, 0, 0, 0, 0, 0, 0};
const std::array<std::uint8_t, 8> kDiagonal = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
const std::array<std::uint8_t, 8> kColumns = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};  // 0, 1, 4, 5 set

// One character per pixel: '.' white, '#' black, the first letters of the
// other colours the tests use, '?' anything else.
char Letter(Rgba8 p) {
  struct Named {
    Rgba8 c;
    char letter;
  };
  static const Named kNames[] = {{Px(255, 255, 255), '.'}, {Px(0, 0, 0), '#'},    {Px(255, 0, 0), 'r'},
                                 {Px(0, 255, 0), 'g'},     {Px(0, 0, 255), 'b'},  {Px(255, 255, 0), 'y'},
                                 {Px(0x40, 0x80, 0xC0), 'k'}, {Px(0xBF, 0x7F, 0x3F), 'K'}};
  for (const Named& n : kNames) {
    if (n.c == p) return n.letter;
  }
  return '?';
}

Art ArtOf(const pictrender::Canvas& c) {
  Art art;
  for (std::int32_t y = 0; y < c.height; ++y) {
    std::string row;
    for (std::int32_t x = 0; x < c.width; ++x) row.push_back(Letter(c.At(x, y)));
    art.push_back(row);
  }
  return art;
}

std::string Show(const Art& art) {
  std::string s = "\n";
  for (const std::string& row : art) s += row + "\n";
  return s;
}

// A picture of `frame` with `draw`'s operations, rendered at `scale`
// (`print`: read as a PostScript printer read it).
std::unique_ptr<Rendered> Draw(const Rect& frame, const std::function<void(PictureBuilder&)>& draw, double scale = 1,
                               bool print = false) {
  PictureBuilder b;
  b.Start(frame);
  draw(b);
  b.EndPic();
  pictrender::RenderOptions o;
  o.scale.scale = scale;
  o.print = print;
  return Render(b.Take(), o);
}

const Rect k8{0, 0, 8, 8};

struct ArtCase {
  const char* name;
  std::function<void(PictureBuilder&)> draw;
  Art want;
};

void ExpectArt(const ArtCase& c, const Rect& frame = k8, double scale = 1) {
  const auto r = Draw(frame, c.draw, scale);
  ASSERT_EQ(r->parse, pictrender::ParseStatus::kOk) << c.name;
  EXPECT_EQ(Show(ArtOf(r->out.canvas)), Show(c.want)) << c.name;
  for (const std::string& w : r->out.warnings) ADD_FAILURE() << c.name << ": " << w;
}

TEST(ShapeVerbs, EveryVerbOnEveryShape) {
  // A black background in the left half, for erase and invert to show.
  const auto leftHalfBlack = [](PictureBuilder& b) { b.RectOp(kPaintRect, Rect{0, 0, 8, 4}); };
  const std::vector<Point> triangle = {{1, 1}, {7, 1}, {7, 7}};
  const ArtCase cases[] = {
      {"frameRect", [](PictureBuilder& b) { b.RectOp(kFrameRect, Rect{1, 1, 6, 7}); },
       {"........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".######.", "........", "........"}},
      {"paintRect", [](PictureBuilder& b) { b.RectOp(kPaintRect, Rect{1, 2, 3, 5}); },
       {"........", "..###...", "..###...", "........", "........", "........", "........", "........"}},
      {"eraseRect",
       [&](PictureBuilder& b) {
         leftHalfBlack(b);
         b.RectOp(kEraseRect, Rect{2, 1, 4, 3});
       },
       {"####....", "####....", "#..#....", "#..#....", "####....", "####....", "####....", "####...."}},
      {"invertRect",
       [&](PictureBuilder& b) {
         leftHalfBlack(b);
         b.RectOp(kInvertRect, Rect{0, 2, 2, 6});
       },
       {"##..##..", "##..##..", "####....", "####....", "####....", "####....", "####....", "####...."}},
      {"fillRect",
       [](PictureBuilder& b) {
         b.PatternOp(kFillPat, kDiagonal);
         b.RectOp(kFillRect, Rect{0, 0, 4, 8});
       },
       {"#.......", ".#......", "..#.....", "...#....", "........", "........", "........", "........"}},
      // The 8 × 8 oval: rows of 4, 6, 8, 8, 8, 8, 6, 4.
      {"paintOval", [](PictureBuilder& b) { b.RectOp(kPaintOval, k8); },
       {"..####..", ".######.", "########", "########", "########", "########", ".######.", "..####.."}},
      {"frameOval", [](PictureBuilder& b) { b.RectOp(kFrameOval, k8); },
       {"..####..", ".#....#.", "#......#", "#......#", "#......#", "#......#", ".#....#.", "..####.."}},
      {"eraseOval",
       [&](PictureBuilder& b) {
         leftHalfBlack(b);
         b.RectOp(kEraseOval, k8);
       },
       {"##......", "#.......", "........", "........", "........", "........", "#.......", "##......"}},
      {"invertOval",
       [&](PictureBuilder& b) {
         leftHalfBlack(b);
         b.RectOp(kInvertOval, k8);
       },
       {"##..##..", "#...###.", "....####", "....####", "....####", "....####", "#...###.", "##..##.."}},
      {"fillOval",
       [](PictureBuilder& b) {
         b.PatternOp(kFillPat, kColumns);
         b.RectOp(kFillOval, k8);
       },
       {"....##..", ".#..##..", "##..##..", "##..##..", "##..##..", "##..##..", ".#..##..", "....##.."}},
      // The top right quarter: 0° at 12 o'clock, 90° clockwise.
      {"paintArc", [](PictureBuilder& b) { b.ArcOp(kPaintArc, k8, 0, 90); },
       {"....##..", "....###.", "....####", "....####", "........", "........", "........", "........"}},
      {"frameArc", [](PictureBuilder& b) { b.ArcOp(kFrameArc, k8, 90, 90); },
       {"........", "........", "........", "........", ".......#", ".......#", "......#.", "....##.."}},
      {"eraseArc (negative angle)",
       [](PictureBuilder& b) {
         b.RectOp(kPaintRect, k8);
         b.ArcOp(kEraseArc, k8, 0, -90);
       },
       {"##..####", "#...####", "....####", "....####", "########", "########", "########", "########"}},
      {"invertArc",
       [](PictureBuilder& b) { b.ArcOp(kInvertArc, k8, 180, 90); },
       {"........", "........", "........", "........", "####....", "####....", ".###....", "..##...."}},
      {"fillArc",
       [](PictureBuilder& b) {
         b.PatternOp(kFillPat, kBlack);
         b.ArcOp(kFillArc, k8, 270, 90);
       },
       {"..##....", ".###....", "####....", "####....", "........", "........", "........", "........"}},
      {"paintRRect",
       [](PictureBuilder& b) {
         b.OvalSize(4, 4);
         b.RectOp(kPaintRRect, Rect{0, 0, 6, 8});
       },
       {".######.", "########", "########", "########", "########", ".######.", "........", "........"}},
      {"frameRRect",
       [](PictureBuilder& b) {
         b.OvalSize(4, 4);
         b.RectOp(kFrameRRect, Rect{0, 0, 6, 8});
       },
       {".######.", "#......#", "#......#", "#......#", "#......#", ".######.", "........", "........"}},
      // A polygon covers the pixels whose centres it holds; its frame hangs
      // the pen below and right of each edge.
      {"paintPoly", [&](PictureBuilder& b) { b.PolygonOp(kPaintPoly, Rect{1, 1, 7, 7}, triangle); },
       {"........", "........", ".#......", ".##.....", ".###....", ".####...", ".#####..", "........"}},
      {"framePoly", [&](PictureBuilder& b) { b.PolygonOp(kFramePoly, Rect{1, 1, 7, 7}, triangle); },
       {"........", ".#......", ".#......", ".#......", ".#......", ".#......", ".#......", ".#######"}},
      {"erasePoly",
       [&](PictureBuilder& b) {
         b.RectOp(kPaintRect, k8);
         b.PolygonOp(kErasePoly, Rect{1, 1, 7, 7}, triangle);
       },
       {"########", "########", "#.######", "#..#####", "#...####", "#....###", "#.....##", "########"}},
      {"invertPoly",
       [&](PictureBuilder& b) {
         leftHalfBlack(b);
         b.PolygonOp(kInvertPoly, Rect{1, 1, 7, 7}, triangle);
       },
       {"####....", "####....", "#.##....", "#..#....", "#.......", "#...#...", "#...##..", "####...."}},
      {"fillPoly",
       [&](PictureBuilder& b) {
         b.PatternOp(kFillPat, kColumns);
         b.PolygonOp(kFillPoly, Rect{1, 1, 7, 7}, triangle);
       },
       {"........", "........", ".#......", ".#......", ".#......", ".#..#...", ".#..##..", "........"}},
      // An L of two rectangles as a region record.
      {"paintRgn",
       [](PictureBuilder& b) { b.RegionOp(kPaintRgn, Rect{1, 1, 7, 7}, {{1, 1, 3}, {5, 3, 7}, {7, 1, 7}}); },
       {"........", ".##.....", ".##.....", ".##.....", ".##.....", ".######.", ".######.", "........"}},
      {"frameRgn",
       [](PictureBuilder& b) { b.RegionOp(kFrameRgn, Rect{1, 1, 7, 7}, {{1, 1, 3}, {5, 3, 7}, {7, 1, 7}}); },
       {"........", ".##.....", ".##.....", ".##.....", ".##.....", ".######.", ".######.", "........"}},
      {"eraseRgn",
       [](PictureBuilder& b) {
         b.RectOp(kPaintRect, k8);
         b.RegionOp(kEraseRgn, Rect{0, 0, 4, 4}, {{0, 0, 4}, {2, 0, 2}, {4, 2, 4}});
       },
       {"....####", "....####", "##..####", "##..####", "########", "########", "########", "########"}},
      {"invertRgn",
       [&](PictureBuilder& b) {
         leftHalfBlack(b);
         b.RegionOp(kInvertRgn, Rect{2, 2, 4, 6});
       },
       {"####....", "####....", "##..##..", "##..##..", "####....", "####....", "####....", "####...."}},
      {"fillRgn",
       [](PictureBuilder& b) {
         b.PatternOp(kFillPat, kDiagonal);
         b.RegionOp(kFillRgn, Rect{0, 0, 8, 8});
       },
       {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"}},
  };
  for (const ArtCase& c : cases) ExpectArt(c);
}

TEST(ShapeVerbs, SameFormsReuseTheLastShapeOfTheirKind) {
  const ArtCase cases[] = {
      // The oval's rect is the rectangles' last rect too.
      {"invertSameRect after frameRect",
       [](PictureBuilder& b) {
         b.RectOp(kFrameRect, Rect{1, 1, 4, 4});
         b.SameOp(kInvertSameRect);
       },
       {"........", "........", "..#.....", "........", "........", "........", "........", "........"}},
      {"fillSameOval after paintRect",
       [](PictureBuilder& b) {
         b.PatternOp(kFillPat, kWhite);
         b.RectOp(kPaintRect, Rect{0, 0, 4, 4});
         b.SameOp(kFillSameOval);
       },
       {"#..#....", "........", "........", "#..#....", "........", "........", "........", "........"}},
      {"paintSameArc with its own angles",
       [](PictureBuilder& b) {
         b.RectOp(kFrameRect, Rect{8, 8, 9, 9});  // another rect first, to be replaced
         b.ArcOp(kFrameArc, k8, 0, 0);
         b.SameArcOp(kPaintSameArc, 90, 90);
       },
       {"........", "........", "........", "........", "....####", "....####", "....###.", "....##.."}},
      {"paintSameRRect takes the oval size in force",
       [](PictureBuilder& b) {
         b.OvalSize(8, 8);
         b.RectOp(kFrameRRect, k8);
         b.OvalSize(0, 0);
         b.SameOp(kPaintSameRRect);
       },
       {"########", "########", "########", "########", "########", "########", "########", "########"}},
      // FramePoly leaves the polygon open (no left edge); the fill closes it.
      {"invertSamePoly",
       [](PictureBuilder& b) {
         b.PolygonOp(kFramePoly, Rect{0, 0, 4, 4}, {{0, 0}, {0, 4}, {4, 4}, {4, 0}});
         b.SameOp(kInvertSamePoly);
       },
       {"....#...", "#####...", "#####...", "#####...", "#####...", "........", "........", "........"}},
      {"paintSameRgn",
       [](PictureBuilder& b) {
         b.RegionOp(kEraseRgn, Rect{6, 6, 8, 8});
         b.SameOp(kPaintSameRgn);
       },
       {"........", "........", "........", "........", "........", "........", "......##", "......##"}},
  };
  for (const ArtCase& c : cases) ExpectArt(c);
}

TEST(Lines, ThePenHangsBelowAndRightOfTheLine) {
  const ArtCase cases[] = {
      {"line, 1 × 1 pen, both ends drawn", [](PictureBuilder& b) { b.Line(Point{1, 1}, Point{1, 6}); },
       {"........", ".######.", "........", "........", "........", "........", "........", "........"}},
      {"diagonal", [](PictureBuilder& b) { b.Line(Point{0, 0}, Point{3, 3}); },
       {"#.......", ".#......", "..#.....", "...#....", "........", "........", "........", "........"}},
      {"3 × 2 pen",
       [](PictureBuilder& b) {
         b.PenSize(3, 2);
         b.Line(Point{1, 1}, Point{1, 3});
       },
       {"........", ".#####..", ".#####..", "........", "........", "........", "........", "........"}},
      {"lineFrom, shortLine and shortLineFrom continue from the pen",
       [](PictureBuilder& b) {
         b.ShortLine(Point{1, 1}, 3, 0);  // to (1, 4)
         b.ShortLineFrom(0, 3);           // to (4, 4)
         b.LineFrom(Point{4, 1});         // back left
       },
       {"........", ".####...", "....#...", "....#...", ".####...", "........", "........", "........"}},
      {"a pen of no width draws nothing",
       [](PictureBuilder& b) {
         b.PenSize(0, 3);
         b.Line(Point{1, 1}, Point{1, 6});
         b.PenSize(1, 1);
         b.LineFrom(Point{6, 6});  // from (1, 6), where the pen moved all the same
       },
       {"........", "......#.", "......#.", "......#.", "......#.", "......#.", "......#.", "........"}},
      {"pen pattern and mode",
       [](PictureBuilder& b) {
         b.RectOp(kPaintRect, Rect{0, 0, 8, 4});
         b.PenMode(10);  // patXor
         b.PatternOp(kPnPat, kColumns);
         b.PenSize(8, 1);
         b.Line(Point{2, 0}, Point{2, 0});
       },
       {"####....", "####....", "..####..", "####....", "####....", "####....", "####....", "####...."}},
      {"frames with a 2 × 1 pen",
       [](PictureBuilder& b) {
         b.PenSize(2, 1);
         b.RectOp(kFrameRect, Rect{1, 1, 6, 7});
       },
       {"........", ".######.", ".##..##.", ".##..##.", ".##..##.", ".######.", "........", "........"}},
  };
  for (const ArtCase& c : cases) ExpectArt(c);
}

// The one-bit rule of each pattern mode: the new destination bit from the
// pattern bit p and the destination bit d (true: black).
struct ModeCase {
  std::uint16_t mode;
  const char* name;
  bool (*rule)(bool p, bool d);
};

TEST(Modes, EveryPatternModeOnAKnownBackground) {
  const ModeCase cases[] = {
      {8, "patCopy", [](bool p, bool) { return p; }},         {9, "patOr", [](bool p, bool d) { return p || d; }},
      {10, "patXor", [](bool p, bool d) { return p != d; }},  {11, "patBic", [](bool p, bool d) { return d && !p; }},
      {12, "notPatCopy", [](bool p, bool) { return !p; }},    {13, "notPatOr", [](bool p, bool d) { return !p || d; }},
      {14, "notPatXor", [](bool p, bool d) { return p == d; }}, {15, "notPatBic", [](bool p, bool d) { return d && p; }},
      // Source modes as a pen mode act as their pattern forms.
      {1, "srcOr as pen mode", [](bool p, bool d) { return p || d; }},
  };
  for (const ModeCase& c : cases) {
    // Left half black; the pen's pattern has columns 0, 1, 4, 5 set.
    const auto r = Draw(k8, [&](PictureBuilder& b) {
      b.RectOp(kPaintRect, Rect{0, 0, 8, 4});
      b.PatternOp(kPnPat, kColumns);
      b.PenMode(c.mode);
      b.RectOp(kPaintRect, k8);
    });
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool p = (0xCC >> (7 - x)) & 1, d = x < 4;
        const Rgba8 want = c.rule(p, d) ? Px(0, 0, 0) : Px(255, 255, 255);
        ASSERT_EQ(r->At(x, y), want) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(Modes, ColoursAndArithmeticModesOnColourPixels) {
  // Background k = (0x40, 0x80, 0xC0) from an RGB fill pattern; the pen an
  // RGB pattern of (0x30, 0x90, 0x10), painted through the mode; the port's
  // background colour that pen colour too.
  struct Case {
    std::uint16_t mode;
    const char* name;
    Rgba8 want;
  };
  const Case cases[] = {
      {8, "patCopy", Px(0x30, 0x90, 0x10)},
      {32, "blend (opColor ½)", Px(0x38, 0x88, 0x68)},
      {33, "addPin (pin 0x60)", Px(0x60, 0x60, 0x60)},
      {34, "addOver", Px(0x70, 0x10, 0xD0)},
      {35, "subPin (pin 0x60)", Px(0x60, 0x60, 0xB0)},
      {36, "transparent (the pen's colour is the background colour)", Px(0x40, 0x80, 0xC0)},
      {37, "addMax", Px(0x40, 0x90, 0xC0)},
      {38, "subOver", Px(0x10, 0xF0, 0xB0)},
      {39, "adMin", Px(0x30, 0x80, 0x10)},
  };
  for (const Case& c : cases) {
    const auto r = Draw(Rect{0, 0, 2, 2}, [&](PictureBuilder& b) {
      b.RgbPixelPattern(kFillPixPat, 0x4040, 0x8080, 0xC0C0);
      b.RectOp(kFillRect, Rect{0, 0, 2, 2});
      b.RgbPixelPattern(kPnPixPat, 0x3030, 0x9090, 0x1010);
      b.RgbColorOp(kRgbBk, 0x3030, 0x9090, 0x1010);  // no part in the others: patCopy keeps a pattern's colours
      b.RgbColorOp(kOpColor, c.mode == 32 ? 0x8000 : 0x6060, c.mode == 32 ? 0x8000 : 0x6060,
                   c.mode == 32 ? 0x8000 : 0x6060);
      b.PenMode(c.mode);
      b.RectOp(kPaintRect, Rect{0, 0, 1, 2});
    });
    EXPECT_EQ(r->At(0, 0), c.want) << c.name;
    EXPECT_EQ(r->At(1, 1), Px(0x40, 0x80, 0xC0)) << c.name << ": outside the shape";
  }
}

TEST(Modes, OneBitPatternsTakeTheForeAndBackColours) {
  const ArtCase cases[] = {
      {"fill pattern in red on blue",
       [](PictureBuilder& b) {
         b.RgbColorOp(kRgbFg, 0xFFFF, 0, 0);
         b.RgbColorOp(kRgbBk, 0, 0, 0xFFFF);
         b.PatternOp(kFillPat, kColumns);
         b.RectOp(kFillRect, Rect{0, 0, 1, 8});
       },
       {"rrbbrrbb"}},
      {"erase with the background pattern and colours",
       [](PictureBuilder& b) {
         b.RgbColorOp(kRgbFg, 0, 0xFFFF, 0);
         b.RgbColorOp(kRgbBk, 0xFFFF, 0xFFFF, 0);
         b.PatternOp(kBkPat, kColumns);
         b.RectOp(kEraseRect, Rect{0, 0, 1, 8});
       },
       {"ggyyggyy"}},
      {"an RGB pattern ignores the foreground",
       [](PictureBuilder& b) {
         b.RgbColorOp(kRgbFg, 0, 0xFFFF, 0);
         b.RgbPixelPattern(kPnPixPat, 0, 0, 0xFFFF);
         b.RectOp(kPaintRect, Rect{0, 0, 1, 8});
       },
       {"bbbbbbbb"}},
      {"the background pixel pattern in erase",
       [](PictureBuilder& b) {
         b.RgbPixelPattern(kBkPixPat, 0xFFFF, 0, 0);
         b.RectOp(kPaintRect, Rect{0, 0, 1, 8});
         b.RectOp(kEraseRect, Rect{0, 2, 1, 6});
       },
       {"##rrrr##"}},
      {"invert complements each component",
       [](PictureBuilder& b) {
         b.RgbPixelPattern(kFillPixPat, 0x4040, 0x8080, 0xC0C0);
         b.RectOp(kFillRect, Rect{0, 0, 1, 8});
         b.RectOp(kInvertRect, Rect{0, 4, 1, 8});
       },
       {"kkkkKKKK"}},
      {"hiliteMode: the next invert swaps background and highlight colours",
       [](PictureBuilder& b) {
         b.RgbColorOp(kHiliteColor, 0xFFFF, 0, 0);
         b.RectOp(kPaintRect, Rect{0, 0, 1, 2});
         b.Op(kHiliteMode);
         b.RectOp(kInvertRect, Rect{0, 0, 1, 6});
         b.RectOp(kInvertRect, Rect{0, 6, 1, 8});  // the flag is spent: a plain invert
       },
       {"##rrrr##"}},
  };
  for (const ArtCase& c : cases) ExpectArt(c, Rect{0, 0, 1, 8});
}

TEST(Patterns, AlignToThePicturesCoordinates) {
  // Two rects side by side and one below: the diagonal runs on across them,
  // an Origin opcode does not move it, and in a frame not at 0 the cells
  // start at the frame's top-left, the port's first pixel.
  struct Case {
    const char* name;
    Rect frame;
    std::function<void(PictureBuilder&)> draw;
  };
  const Case cases[] = {
      {"adjacent rects", Rect{0, 0, 12, 12},
       [](PictureBuilder& b) {
         b.PatternOp(kFillPat, kDiagonal);
         b.RectOp(kFillRect, Rect{0, 0, 5, 5});
         b.RectOp(kFillRect, Rect{0, 5, 5, 12});
         b.RectOp(kFillRect, Rect{5, 0, 12, 12});
       }},
      {"after an origin change", Rect{0, 0, 12, 12},
       [](PictureBuilder& b) {
         b.PatternOp(kFillPat, kDiagonal);
         b.RectOp(kFillRect, Rect{0, 0, 12, 5});
         b.Origin(3, 1);  // the same pixels are now at (h + 3, v + 1)
         b.RectOp(kFillRect, Rect{1, 8, 13, 15});
       }},
      {"a frame at (5, 3)", Rect{3, 5, 15, 17},
       [](PictureBuilder& b) {
         b.PatternOp(kFillPat, kDiagonal);
         b.RectOp(kFillRect, Rect{3, 5, 15, 17});
       }},
  };
  for (const Case& c : cases) {
    const auto r = Draw(c.frame, c.draw);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        const bool set = (kDiagonal[static_cast<std::size_t>(y & 7)] >> (7 - (x & 7))) & 1;
        ASSERT_EQ(r->At(x, y), set ? Px(0, 0, 0) : Px(255, 255, 255)) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(Patterns, FullPixelPatternsDrawFromTheirPixelMap) {
  // A 4 × 4 8-bit pixel pattern, each pixel its index into the test palette.
  PictureBuilder::PixMap pm;
  pm.rowBytes = 4;
  pm.bounds = Rect{0, 0, 4, 4};
  pm.colors = TestPalette(16);
  const std::vector<Bytes> rows = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 0}};
  const auto r = Draw(Rect{0, 0, 6, 10}, [&](PictureBuilder& b) {
    b.RgbColorOp(kRgbFg, 0xFFFF, 0, 0);  // no tint on a pixel pattern
    b.Op(kFillPixPat);
    b.FullPixelPattern(pm, rows);
    b.RectOp(kFillRect, Rect{0, 0, 6, 10});
  });
  ASSERT_TRUE(r->out.warnings.empty());
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 10; ++x) {
      const ColorEntry e = pm.colors[rows[static_cast<std::size_t>(y % 4)][static_cast<std::size_t>(x % 4)]];
      const Rgba8 want = Px(static_cast<std::uint8_t>(e.red >> 8), static_cast<std::uint8_t>(e.green >> 8),
                            static_cast<std::uint8_t>(e.blue >> 8));
      ASSERT_EQ(r->At(x, y), want) << x << "," << y;
    }
  }
}

TEST(Clipping, ShapesStayInsideTheClipRegion) {
  const ArtCase cases[] = {
      {"rectangular clip",
       [](PictureBuilder& b) {
         b.RegionOp(kClipRgn, Rect{2, 2, 6, 6});
         b.RectOp(kPaintRect, k8);
       },
       {"........", "........", "..####..", "..####..", "..####..", "..####..", "........", "........"}},
      {"an L-shaped clip on a line and an oval",
       [](PictureBuilder& b) {
         b.RegionOp(kClipRgn, Rect{0, 0, 8, 8}, {{0, 0, 2}, {6, 2, 8}, {8, 0, 8}});
         b.Line(Point{1, 0}, Point{1, 7});
         b.RectOp(kPaintOval, Rect{4, 0, 8, 8});
       },
       {"........", "##......", "........", "........", ".#......", "##......", "########", ".######."}},
      {"an empty clip draws nothing",
       [](PictureBuilder& b) {
         b.RegionOp(kClipRgn, Rect{0, 0, 0, 0});
         b.RectOp(kPaintRect, k8);
       },
       {"........", "........", "........", "........", "........", "........", "........", "........"}},
  };
  for (const ArtCase& c : cases) ExpectArt(c);
}

TEST(Coordinates, OriginChangesAndFramesNotAtZero) {
  const ArtCase cases[] = {
      {"origin moves later shapes",
       [](PictureBuilder& b) {
         b.Origin(2, 1);
         b.RectOp(kPaintRect, Rect{1, 2, 3, 4});  // at pixels (0..1, 0..1)
         b.Line(Point{7, 2}, Point{7, 5});        // row 6, columns 0..3
       },
       {"##......", "##......", "........", "........", "........", "........", "####....", "........"}},
      {"origins add up",
       [](PictureBuilder& b) {
         b.Origin(1, 0);
         b.Origin(1, 0);
         b.RectOp(kPaintRect, Rect{0, 2, 1, 3});
       },
       {"#.......", "........", "........", "........", "........", "........", "........", "........"}},
      // SetOrigin offsets neither the clip nor the pen: both keep their
      // coordinates, so both move on the canvas with later drawings.
      {"the clip and the pen keep their coordinates",
       [](PictureBuilder& b) {
         b.RegionOp(kClipRgn, Rect{2, 2, 6, 6});
         b.Line(Point{2, 2}, Point{2, 2});         // a dot at (2, 2); the pen there
         b.Origin(2, 2);
         b.ShortLineFrom(0, 0);                    // the pen's dot, now at (0, 0), inside the clip at (0..3)
         b.RectOp(kPaintRect, Rect{2, 3, 4, 4});   // column 1, rows 0..1: inside the moved clip
         b.RectOp(kPaintRect, Rect{6, 6, 8, 8});   // (4..5, 4..5): outside it
       },
       {"##......", ".#......", "..#.....", "........", "........", "........", "........", "........"}},
  };
  for (const ArtCase& c : cases) ExpectArt(c);
  const ArtCase framed{"frame at (10, 20)", [](PictureBuilder& b) { b.RectOp(kFrameRect, Rect{10, 20, 14, 24}); },
                       {"####", "#..#", "#..#", "####"}};
  ExpectArt(framed, Rect{10, 20, 14, 24});
}

TEST(Scale, ShapesPenAndPatternsScaleWithTheCanvas) {
  const ArtCase cases[] = {
      {"frame of a 1-pixel pen at scale 2", [](PictureBuilder& b) { b.RectOp(kFrameRect, Rect{0, 0, 3, 4}); },
       {"########", "########", "##....##", "##....##", "########", "########"}},
      {"line at scale 2", [](PictureBuilder& b) { b.Line(Point{1, 0}, Point{1, 2}); },
       {"........", "........", "######..", "######..", "........", "........"}},
      {"pattern cells are 2 × 2",
       [](PictureBuilder& b) {
         b.PatternOp(kFillPat, kDiagonal);
         b.RectOp(kFillRect, Rect{0, 0, 3, 4});
       },
       {"##......", "##......", "..##....", "..##....", "....##..", "....##.."}},
      {"rounded corners scale", [](PictureBuilder& b) {
         b.OvalSize(2, 2);
         b.RectOp(kPaintRRect, Rect{0, 0, 3, 4});
       },
       {".######.", "########", "########", "########", "########", ".######."}},
  };
  for (const ArtCase& c : cases) ExpectArt(c, Rect{0, 0, 3, 4}, 2);
  // A 1-pixel pen at scale 4 is 4 device pixels wide; the oval is the one
  // inscribed in the scaled rectangle.
  const auto r = Draw(Rect{0, 0, 4, 4}, [](PictureBuilder& b) {
    b.Line(Point{0, 0}, Point{0, 3});
    b.RectOp(kPaintOval, Rect{1, 0, 4, 4});
  }, 4);
  const pictrender::Region oval = pictrender::OvalRegion(pictrender::Rect{4, 0, 16, 16});
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool set = y < 4 || oval.Contains(pictrender::Point{y, x});
      ASSERT_EQ(r->At(x, y), set ? Px(0, 0, 0) : Px(255, 255, 255)) << x << "," << y;
    }
  }
}

TEST(PolygonComments, ASmoothedPolygonIsItsStandInOnScreenAndItsCurveInPrint) {
  // PolyBegin, PolySmooth (frame, fill, closed), the control points traced
  // by lines under an empty clip, PolyIgnore, the stand-in polygon, PolyEnd.
  const std::vector<Point> square = {{0, 0}, {0, 16}, {16, 16}, {16, 0}, {0, 0}};
  const auto smoothed = [&](bool withSmooth, bool print, bool controlAsPolygon = false) {
    return Draw(Rect{0, 0, 16, 16}, [&](PictureBuilder& b) {
      b.ShortComment(160);
      if (withSmooth) b.LongComment(164, {0x07});
      b.RegionOp(kClipRgn, Rect{0, 0, 0, 0});
      if (controlAsPolygon) {
        b.PolygonOp(kFramePoly, Rect{0, 0, 16, 16}, square);
      } else {
        b.Line(square[0], square[1]);
        for (std::size_t i = 2; i < square.size(); ++i) b.LineFrom(square[i]);
      }
      b.RegionOp(kClipRgn, Rect{0, 0, 16, 16});
      b.ShortComment(163);
      b.PolygonOp(kPaintPoly, Rect{0, 0, 16, 16}, square);
      b.ShortComment(161);
    }, 1, print);
  };
  const auto allBlack = [](const Rendered& r) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        if (!(r.At(x, y) == Px(0, 0, 0))) return false;
      }
    }
    return true;
  };
  // On a screen QuickDraw passes the comments over: the stand-in is drawn
  // as it is, and no comment counts as followed.
  const auto screen = smoothed(true, false);
  EXPECT_TRUE(allBlack(*screen));
  EXPECT_EQ(screen->Kind("comment").found, 4u);
  EXPECT_EQ(screen->Kind("comment").drawn, 0u);

  const auto curve = smoothed(true, true);
  // The curve runs through the edges' midpoints and cuts the corners.
  EXPECT_EQ(curve->At(0, 0), Px(255, 255, 255));
  EXPECT_EQ(curve->At(15, 15), Px(255, 255, 255));
  EXPECT_EQ(curve->At(15, 0), Px(255, 255, 255));
  EXPECT_EQ(curve->At(8, 8), Px(0, 0, 0));
  EXPECT_EQ(curve->At(8, 0), Px(0, 0, 0));
  EXPECT_EQ(curve->At(0, 8), Px(0, 0, 0));
  EXPECT_EQ(curve->Kind("comment").found, 4u);
  EXPECT_EQ(curve->Kind("comment").drawn, 4u);  // all four followed
  // Mirror symmetric both ways, like its control points.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(curve->At(x, y), curve->At(15 - x, y)) << x << "," << y;
      ASSERT_EQ(curve->At(x, y), curve->At(x, 15 - y)) << x << "," << y;
    }
  }
  // Control points given as a polygon under the empty clip give the same curve.
  const auto fromPolygon = smoothed(true, true, true);
  EXPECT_EQ(Show(ArtOf(fromPolygon->out.canvas)), Show(ArtOf(curve->out.canvas)));
  // Without PolySmooth the polygon is drawn as it is, in print too.
  EXPECT_TRUE(allBlack(*smoothed(false, true)));
}

TEST(PolygonComments, RepeatedControlPointsMakeCornersInPrint) {
  // Writers repeat a vertex to keep it sharp: traced as lines of no length
  // (the pen put down again where it is) or repeated in a control polygon.
  // Each corner of the square then stays, so the curve is the square itself.
  const std::vector<Point> corners = {{0, 0}, {0, 16}, {16, 16}, {16, 0}};
  for (const bool asPolygon : {false, true}) {
    const auto r = Draw(Rect{0, 0, 16, 16}, [&](PictureBuilder& b) {
      b.ShortComment(160);
      b.LongComment(164, {0x06});  // fill, closed
      b.RegionOp(kClipRgn, Rect{0, 0, 0, 0});
      std::vector<Point> control;
      for (const Point& p : corners) control.insert(control.end(), 3, p);
      control.push_back(corners[0]);
      if (asPolygon) {
        b.PolygonOp(kFramePoly, Rect{0, 0, 16, 16}, control);
      } else {
        b.Line(control[0], control[1]);
        for (std::size_t i = 2; i < control.size(); ++i) b.LineFrom(control[i]);
      }
      b.RegionOp(kClipRgn, Rect{0, 0, 16, 16});
      b.ShortComment(163);
      b.PolygonOp(kPaintPoly, Rect{0, 0, 16, 16}, {{0, 0}, {0, 16}, {16, 16}, {16, 0}, {0, 0}});
      b.ShortComment(161);
    }, 1, true);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{15, 0}, std::pair{0, 15}, std::pair{15, 15}, std::pair{8, 8}}) {
      EXPECT_EQ(r->At(x, y), Px(0, 0, 0)) << (asPolygon ? "polygon " : "lines ") << x << "," << y;
    }
  }
}

TEST(PatternModes, Mode23DrawsNothingOnScreenAndSrcCopyInPrint) {
  // Writers draw their PostScript's control lines and smoothing polygons in
  // pattern mode 23, which QuickDraw's screen drivers ignore.
  for (const bool print : {false, true}) {
    const auto r = Draw(k8, [](PictureBuilder& b) {
      b.RgbColorOp(0x1A, 0xFFFF, 0, 0);  // RGBFgCol
      b.PenMode(23);
      b.RectOp(kPaintRect, Rect{0, 0, 4, 8});
      b.Line(Point{6, 0}, Point{6, 7});
    }, 1, print);
    const pictrender::Rgba8 want = print ? Px(255, 0, 0) : Px(255, 255, 255);
    EXPECT_EQ(r->At(3, 2), want) << print;
    EXPECT_EQ(r->At(4, 6), want) << print;
    EXPECT_EQ(r->Kind("shape").drawn, 1u);  // drawn as QuickDraw draws it: to nothing
  }
}

TEST(ShapeCounts, EveryShapeAndLineCountsAsDrawn) {
  const auto r = Draw(k8, [](PictureBuilder& b) {
    b.RectOp(kFrameRect, k8);
    b.ArcOp(kPaintArc, k8, 0, 45);
    b.RegionOp(kPaintRgn, Rect{1, 1, 2, 2});
    b.Line(Point{0, 0}, Point{7, 7});
    b.ShortLineFrom(-1, -1);
  });
  EXPECT_EQ(r->Kind("shape").found, 2u);
  EXPECT_EQ(r->Kind("shape").drawn, 2u);
  EXPECT_EQ(r->Kind("region").drawn, 1u);
  EXPECT_EQ(r->Kind("line").found, 2u);
  EXPECT_EQ(r->Kind("line").drawn, 2u);
  EXPECT_TRUE(r->out.warnings.empty());
}

}  // namespace
}  // namespace pictest

namespace pictest {
namespace {

TEST(ShapeLimits, ShapesPastTheGeometrysReachAreNamedNotDrawn) {
  // At scale 1024 a 2000-point oval is 2 million device pixels across, past
  // what the geometry builds; rectangles that size are still drawn.
  const auto r = Draw(Rect{0, 0, 1, 1}, [](PictureBuilder& b) {
    b.RectOp(0x51, Rect{-1000, -1000, 1000, 1000});
    b.Line(Point{-1000, 0}, Point{1000, 0});
    b.RectOp(0x31, Rect{-1000, -1000, 1000, 1000});
    b.RectOp(0x33, Rect{-1000, -1000, 1000, 1000});  // inverted back to white...
    b.RectOp(0x30, Rect{-1000, -1000, 1000, 1000});  // ...with a frame far outside the canvas
  }, 1024);
  EXPECT_EQ(r->Kind("shape").found, 4u);
  EXPECT_EQ(r->Kind("shape").drawn, 3u);
  EXPECT_EQ(r->Kind("line").drawn, 0u);
  EXPECT_TRUE(r->HasWarning("1 shape not drawn")) << ::testing::PrintToString(r->out.warnings);
  EXPECT_TRUE(r->HasWarning("1 line not drawn")) << ::testing::PrintToString(r->out.warnings);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{512, 512}, std::pair{1023, 1023}}) {
    EXPECT_EQ(r->At(x, y), Px(255, 255, 255)) << x << "," << y;
  }
}

TEST(ShapeLimits, APolygonOfLongEdgesIsNotBuiltPastTheWorkLimit) {
  // 2000 edges zigzagging over the whole coordinate space: some 130 million
  // edge rows, more than the work limit of a small picture allows.
  std::vector<Point> zigzag;
  for (int i = 0; i < 2000; ++i) zigzag.push_back(Point{static_cast<std::int16_t>(i % 2 ? 32000 : -32000), 5});
  const auto r = Draw(Rect{0, 0, 10, 10}, [&](PictureBuilder& b) {
    b.PolygonOp(kFramePoly, Rect{-32000, 5, 32000, 6}, zigzag);
    b.RectOp(kPaintRect, Rect{0, 0, 1, 1});
  });
  EXPECT_TRUE(r->HasWarning("work limit")) << ::testing::PrintToString(r->out.warnings);
  EXPECT_EQ(r->Kind("shape").drawn, 0u);
}

TEST(ShapeLimits, HugeShapesRepeatedStopAtTheWorkLimit) {
  // Two bytes an opcode, a whole coordinate space of oval each: building
  // the shapes is counted, and one that costs more than is left is not
  // built, so drawing stops at once.
  for (const std::uint16_t same : {std::uint16_t{0x59}, std::uint16_t{0x69}, std::uint16_t{0x58}}) {
    const auto r = Draw(Rect{0, 0, 10, 10}, [&](PictureBuilder& b) {
      b.ArcOp(0x61, Rect{-32767, -32767, 32767, 32767}, 90, 90);  // the quarter holding the canvas
      for (int i = 0; i < 20000; ++i) {
        if (same == 0x69) {
          b.SameArcOp(same, 10, 300);
        } else {
          b.SameOp(same);
        }
      }
    });
    EXPECT_TRUE(r->HasWarning("work limit")) << same;
    EXPECT_LT(r->Kind("shape").drawn, 10u) << same;
  }
}

}  // namespace
}  // namespace pictest


namespace pictest {
namespace {

class CorpusShapes : public ::testing::TestWithParam<std::string> {};

std::vector<std::string> RealFileNames() {
  std::vector<std::string> files;
  for (const CorpusPicture& p : RealCorpusPictures()) files.push_back(p.file);
  return files;
}

// Every shape, line and region of every real picture is drawn, within the
// work limit.
TEST_P(CorpusShapes, AreAllDrawnWithinTheWorkLimit) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  const auto r = Render(ReadFile(CorpusLocation() + "/real/" + GetParam()));
  ASSERT_EQ(r->parse, pictrender::ParseStatus::kOk);
  for (const char* kind : {"shape", "line", "region"}) {
    EXPECT_EQ(r->Kind(kind).drawn, r->Kind(kind).found) << kind;
  }
  EXPECT_FALSE(r->HasWarning("work limit")) << ::testing::PrintToString(r->out.warnings);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusShapes, ::testing::ValuesIn(OrStandIn(RealFileNames())),
                         [](const ::testing::TestParamInfo<std::string>& info) { return CorpusTestName(info.param); });

}  // namespace
}  // namespace pictest
