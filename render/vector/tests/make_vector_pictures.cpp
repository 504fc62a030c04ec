// Writes the crafted pictures of the vector exactness check
// (scripts/vector-check.py) into a directory: one picture per mapping the
// vector writer makes (rectangles and their edges, frames of a wide pen,
// ovals, round corners and arcs, polygons, regions and clips, lines, tiled
// patterns, bitmaps, transfer modes that fall back to pixels, text runs and
// turned text), each built with the tests' picture builder.
//   make_vector_pictures DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/picture_builder.h"

namespace {

using pictest::Bytes;
using pictest::PictureBuilder;
using pictest::Point;
using pictest::Rect;

constexpr std::uint16_t kPaintRect = 0x31, kFrameRect = 0x30, kFrameRRect = 0x40, kPaintRRect = 0x41,
                        kFrameOval = 0x50, kPaintOval = 0x51, kFillOval = 0x54, kFrameArc = 0x60, kPaintArc = 0x61,
                        kPaintPoly = 0x71, kFramePoly = 0x70, kPaintRgn = 0x81, kClipRgn = 0x01, kInvertRect = 0x33,
                        kFillRect = 0x34, kTxSize = 0x0D, kTxFont = 0x03, kTxFace = 0x04;

// The edge the 4x check measures: a black square well inside a white page.
Bytes Rectangle() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 100, 120});
  b.RectOp(kPaintRect, Rect{20, 30, 80, 90});
  return b.EndPic().Take();
}

Bytes Frames() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 110, 160});
  b.PenSize(3, 2);
  b.RectOp(kFrameRect, Rect{10, 10, 50, 70});
  b.OvalSize(16, 12);
  b.RectOp(kFrameRRect, Rect{10, 85, 50, 150});
  b.PenSize(1, 1);
  b.RectOp(kFrameOval, Rect{60, 10, 100, 70});
  b.PenSize(4, 4);
  b.ArcOp(kFrameArc, Rect{60, 85, 100, 150}, 30, 200);
  return b.EndPic().Take();
}

Bytes Curves() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 110, 160});
  b.RectOp(kPaintOval, Rect{10, 10, 50, 70});
  b.OvalSize(20, 20);
  b.RectOp(kPaintRRect, Rect{10, 85, 50, 150});
  b.ArcOp(kPaintArc, Rect{60, 10, 100, 70}, 45, 90);
  b.ArcOp(kPaintArc, Rect{60, 85, 100, 150}, -30, -120);
  return b.EndPic().Take();
}

Bytes Polygons() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 100, 140});
  b.PolygonOp(kPaintPoly, Rect{10, 10, 90, 70}, {{10, 40}, {90, 10}, {90, 70}, {10, 40}});
  b.PenSize(2, 2);
  b.PolygonOp(kFramePoly, Rect{10, 80, 90, 130}, {{10, 80}, {50, 130}, {90, 80}, {60, 100}, {10, 80}});
  return b.EndPic().Take();
}

// A region with a hole painted, then a clip that is not a rectangle
// (regions as outlines, even-odd, no seams), then a clip that replaces it.
Bytes Regions() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 100, 140});
  b.RegionOp(kPaintRgn, Rect{10, 10, 60, 60}, {{10, 10, 60}, {25, 25, 45}, {45, 25, 45}, {60, 10, 60}});
  b.RegionOp(kClipRgn, Rect{10, 70, 90, 130}, {{10, 70, 100}, {50, 100, 130}, {90, 70, 130}});
  b.RectOp(kPaintOval, Rect{0, 60, 100, 140});
  b.RegionOp(kClipRgn, Rect{0, 0, 100, 140});
  b.RectOp(kPaintRect, Rect{70, 10, 90, 60});
  return b.EndPic().Take();
}

Bytes Lines() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 100, 140});
  b.Line(Point{10, 10}, Point{90, 130});
  b.PenSize(3, 1);
  b.Line(Point{90, 10}, Point{10, 130});
  b.PenSize(1, 4);
  b.Line(Point{50, 10}, Point{50, 130});
  b.LineFrom(Point{20, 20});
  return b.EndPic().Take();
}

// Tiled patterns, which must stay aligned to the picture's origin, also
// after an Origin change, and colour through an RGB pixel pattern.
Bytes Patterns() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 100, 150});
  b.PatternOp(0x09, {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11});
  b.RectOp(kPaintRect, Rect{5, 5, 45, 70});
  b.PatternOp(0x0A, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
  b.RectOp(kFillOval, Rect{5, 80, 45, 145});
  b.Origin(3, 5);
  b.PatternOp(0x0A, {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F});
  b.RectOp(kFillRect, Rect{50, 5, 90, 70});
  b.RgbPixelPattern(0x13, 0x2000, 0x8000, 0xE000);
  b.RectOp(kPaintRect, Rect{50, 80, 90, 140});
  return b.EndPic().Take();
}

// An 8-bit bitmap scaled up two times, and a colour rectangle beside it.
Bytes Bitmap() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 40, 80});
  b.RgbColorOp(0x1A, 0xC000, 0x2000, 0x2000);
  b.RectOp(kPaintRect, Rect{5, 50, 35, 75});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 16;
  pm.bounds = Rect{0, 0, 12, 16};
  pm.colors = pictest::TestPalette(16);
  pm.dstRect = Rect{5, 5, 29, 37};
  b.IndexedPixMapRecord(0x98, pm);
  for (int y = 0; y < 12; ++y) {
    Bytes row;
    for (int x = 0; x < 16; ++x) row.push_back(static_cast<std::uint8_t>((x + y) % 16));
    b.PackedRow(16, pictest::PackBits(row));
  }
  return b.EndPic().Take();
}

// Modes a vector format has no equivalent of (xor, invert over colour, an
// arithmetic mode): each falls back to the raster port's pixels of its area.
Bytes Modes() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 80, 140});
  b.RgbColorOp(0x1A, 0x0000, 0x6000, 0xC000);
  b.RectOp(kPaintRect, Rect{10, 10, 70, 130});
  b.RgbColorOp(0x1A, 0x0000, 0x0000, 0x0000);
  b.PenMode(10);  // patXor
  b.RectOp(kPaintOval, Rect{20, 20, 60, 60});
  b.PenMode(8);  // patCopy
  b.RectOp(kInvertRect, Rect{20, 70, 60, 90});
  b.RgbColorOp(0x1A, 0xFFFF, 0x8000, 0x0000);
  b.PenMode(34);  // addOver, arithmetic
  b.RectOp(kPaintRect, Rect{20, 100, 60, 125});
  return b.EndPic().Take();
}

// Text runs as QuickDraw places them: a font by name, sizes, faces, a run
// continued by DHText, Mac Roman beyond ASCII.
Bytes Text() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 90, 220});
  b.FontName(21, "Helvetica");
  b.Op(kTxFont).Word(21);
  b.Op(kTxSize).Word(14);
  b.LongText(Point{22, 8}, "Quarterly report");
  b.Op(kTxFace).Byte(1);  // bold
  b.Op(kTxSize).Word(10);
  b.LongText(Point{42, 8}, "Sales");
  b.Op(kTxFace).Byte(0);
  b.DHText(60, "Caf\x8E na\x96ve");
  b.FontName(20, "Times");
  b.Op(kTxFont).Word(20);
  b.Op(kTxFace).Byte(2);  // italic
  b.Op(kTxSize).Word(12);
  b.LongText(Point{70, 8}, "Total: 1,234 & more");
  return b.EndPic().Take();
}

// Turned text: the TextBegin block a drawing program writes, its stand-in
// bitmap left out (the screen reading shows the unturned text clipped away).
Bytes TurnedText() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 120, 120});
  b.Op(kTxSize).Word(12);
  b.TextBegin(45);
  b.TextCenter(0, 0);
  b.LongText(Point{60, 30}, "Turned");
  b.ShortComment(151);  // TextEnd
  b.LongText(Point{100, 10}, "Level");
  return b.EndPic().Take();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_vector_pictures DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::vector<std::pair<const char*, std::function<Bytes()>>> pictures = {
      {"rectangle", Rectangle}, {"frames", Frames},   {"curves", Curves}, {"polygons", Polygons},
      {"regions", Regions},     {"lines", Lines},     {"patterns", Patterns}, {"bitmap", Bitmap},
      {"modes", Modes},         {"text", Text},       {"turned-text", TurnedText},
  };
  for (const auto& [name, make] : pictures) {
    const Bytes bytes = make();
    std::ofstream out(dir / (std::string(name) + ".pict"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "make_vector_pictures: cannot write %s\n", (dir / name).string().c_str());
      return 1;
    }
  }
  return 0;
}
