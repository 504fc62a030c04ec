// pict2png drawing pictures through the renderer: which pictures are drawn
// and which keep the filter's bitmap, the resolution and its pHYs, palette,
// RGB and RGBA output, the background, the pixel limit, what --info says of
// a drawn picture (measured, not drawn), containers, and every real picture
// of the shared corpus.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "containers/tests/resource_fork_writer.h"
#include "pict2png/tests/cli_pictures.h"
#include "pict2png/tests/test_images.h"
#include "pict2png/tests/tool_runner.h"
#include "support/corpus_location.h"
#include "support/picture_builder.h"

namespace p2ptest {
namespace {

using pictest::PictureBuilder;

std::uint32_t PerMetre(double dpi) { return static_cast<std::uint32_t>(dpi / 0.0254 + 0.5); }

// The PNG's pHYs x value (pixels per metre), 0 without one.
std::uint32_t PhysX(const std::string& png) {
  const std::size_t at = png.find("pHYs");
  if (at == std::string::npos || at + 8 > png.size()) return 0;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(png[at + 4 + i]);
  return v;
}

struct RgbaImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const { return &rgba[(y * width + x) * 4]; }
};

bool ReadRgba(const std::string& path, RgbaImage* image) {
  const std::string bytes = Slurp(path);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return false;
  png.format = PNG_FORMAT_RGBA;
  image->width = png.width;
  image->height = png.height;
  image->rgba.assign(static_cast<std::size_t>(png.width) * png.height * 4, 0);
  const bool ok = png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

// IndexedPicture's bitmap twice, side by side in a frame of 24 x 3: the
// filter gives the first, the renderer both.
Bytes TwoBitmapPicture() {
  PictureBuilder b(2);
  b.Start({0, 0, 3, 24});
  AddIndexedBitmap(b);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 12;
  pm.bounds = {0, 0, 3, 12};
  pm.dstRect = {0, 12, 3, 24};
  pm.colors = kPalette;
  b.IndexedPixMapRecord(0x98, pm);
  for (int y = 0; y < 3; ++y) {
    Bytes row;
    for (int x = 0; x < 12; ++x) row.push_back(static_cast<std::uint8_t>((x + 3 * y) % 4));
    b.PackedRow(12, pictest::PackBits(row));
  }
  return b.EndPic().Take();
}

RgbImage TwoBitmapPixels() {
  const RgbImage one = IndexedPixels();
  RgbImage two;
  two.width = 24;
  two.height = 3;
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (int copy = 0; copy < 2; ++copy) {
      two.rgb.insert(two.rgb.end(), one.rgb.begin() + y * 36, one.rgb.begin() + (y + 1) * 36);
    }
  }
  return two;
}

// A 12 x 3 bitmap of 24 x 6 stored pixels (144 dpi) in a 12 x 3 frame, and
// a paintRect so that the picture is drawn: it must be drawn at 144 dpi.
Bytes FineBitmapPicture() {
  PictureBuilder b(2);
  b.Start({0, 0, 3, 12});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 24;
  pm.bounds = {0, 0, 6, 24};
  pm.dstRect = {0, 0, 3, 12};
  pm.hRes = pm.vRes = 144u << 16;
  pm.colors = kPalette;
  b.IndexedPixMapRecord(0x98, pm);
  for (int y = 0; y < 6; ++y) {
    Bytes row;
    for (int x = 0; x < 24; ++x) row.push_back(static_cast<std::uint8_t>((x / 2 + 3 * (y / 2)) % 4));
    b.PackedRow(24, pictest::PackBits(row));
  }
  b.Op(0x0031).RectField({0, 0, 0, 0});  // paintRect of nothing
  return b.EndPic().Take();
}

// A 20 x 20 direct PixMap of 400 different colours.
Bytes ManyColourPicture() {
  PictureBuilder b(2);
  b.Start({0, 0, 20, 20});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 80;
  pm.bounds = {0, 0, 20, 20};
  pm.packType = 1;
  pm.pixelSize = 32;
  pm.cmpCount = 3;
  b.DirectPixMapRecord(0x9A, pm);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) b.Raw({0, static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(10 * y), 99});
  }
  return b.EndPic().Take();
}

// IndexedPicture's bitmap in the top left of a 14 x 4 frame, with a
// paintRect of nothing: the rest of the canvas is the background.
Bytes BitmapOnCanvasPicture() {
  PictureBuilder b(2);
  b.Start({0, 0, 4, 14});
  AddIndexedBitmap(b);
  b.Op(0x0031).RectField({0, 0, 0, 0});
  return b.EndPic().Take();
}

TEST(Pict2PngRenderTest, OneImageKeepsTheFiltersPngAndAnythingMoreIsDrawn) {
  ScratchDir dir;
  // One image alone: the very bytes --first-bitmap gives.
  for (const Bytes& picture : {IndexedPicture(true, false), BitmapPicture(true)}) {
    Save(dir.Path("in.pict"), picture);
    const RunResult plain = Pict2Png({dir.Path("in.pict"), dir.Path("plain.png")});
    const RunResult first = Pict2Png({"--first-bitmap", dir.Path("in.pict"), dir.Path("first.png")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(Slurp(dir.Path("plain.png")) == Slurp(dir.Path("first.png")));
    EXPECT_EQ(Field(Pict2Png({"--info", dir.Path("in.pict")}).out, "conversion"), "first bitmap, as stored");
  }
  // A further bitmap: both drawn in place, where the filter gives the first.
  Save(dir.Path("two.pict"), TwoBitmapPicture());
  const RunResult drawn = Pict2Png({dir.Path("two.pict"), dir.Path("two.png")});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_EQ(drawn.err, "");
  RgbImage got;
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("two.png"), &got, &header));
  EXPECT_EQ(FirstDifference(got, TwoBitmapPixels()), "");
  const RunResult first = Pict2Png({"--first-bitmap", dir.Path("two.pict"), dir.Path("first.png")});
  EXPECT_EQ(first.status, 0);
  ASSERT_TRUE(ReadPng(dir.Path("first.png"), &got, &header));
  EXPECT_EQ(FirstDifference(got, IndexedPixels()), "");
  EXPECT_NE(first.err.find("1 further bitmap"), std::string::npos) << first.err;

  // A drawing with no bitmap is drawn (status 0, warnings for what was not);
  // --first-bitmap refuses it as before.
  Save(dir.Path("vector.pict"), VectorPicture());
  const RunResult vector = Pict2Png({dir.Path("vector.pict"), dir.Path("vector.png")});
  EXPECT_EQ(vector.status, 0) << vector.err;
  ASSERT_TRUE(ReadPng(dir.Path("vector.png"), &got, &header));
  EXPECT_EQ(got.width, 20u);
  EXPECT_EQ(got.height, 20u);
  const RunResult refused = Pict2Png({"--first-bitmap", dir.Path("vector.pict"), dir.Path("refused.png")});
  EXPECT_EQ(refused.status, 3);
  EXPECT_NE(refused.err.find("holds only drawing commands"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path("refused.png")));
}

// --render on a one-bitmap picture at its own resolution gives the filter's
// pixels; few colours make a palette PNG at the least depth, many RGB.
TEST(Pict2PngRenderTest, RenderGivesTheSamePixelsAsPaletteOrRgb) {
  ScratchDir dir;
  const struct {
    const char* name;
    Bytes picture;
    int colourType, bitDepth;
  } kCases[] = {
      {"4 colours", IndexedPicture(true, false), 3, 2},
      {"behind MacBinary", IndexedPicture(true, true), 3, 2},
      {"without header", IndexedPicture(false, false), 3, 2},
      {"version 1 without header", BitmapPicture(false), 3, 1},
      {"black and white", BitmapPicture(true), 3, 1},
      {"400 colours", ManyColourPicture(), 2, 8},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    Save(dir.Path("in.pict"), k.picture);
    const RunResult filter = Pict2Png({"--first-bitmap", dir.Path("in.pict"), dir.Path("filter.png")});
    const RunResult render = Pict2Png({"--render", dir.Path("in.pict"), dir.Path("render.png")});
    ASSERT_EQ(filter.status, 0) << filter.err;
    ASSERT_EQ(render.status, 0) << render.err;
    RgbImage want, got;
    PngHeader wantHeader, header;
    ASSERT_TRUE(ReadPng(dir.Path("filter.png"), &want, &wantHeader));
    ASSERT_TRUE(ReadPng(dir.Path("render.png"), &got, &header));
    EXPECT_EQ(FirstDifference(got, want), "");
    EXPECT_EQ(header.colourType, k.colourType);
    EXPECT_EQ(header.bitDepth, k.bitDepth);
  }
}

// 16-bit pixels: the filter delivers each five bits shifted left 3, as its
// hosts expect; pict2png writes them by bit replication (31 is 255) on the
// filter's path as the renderer draws them, so the two paths agree.
TEST(Pict2PngRenderTest, SixteenBitPixelsAreWidenedByBitReplicationOnEveryPath) {
  ScratchDir dir;
  PictureBuilder b(2);
  b.Start({0, 0, 1, 4});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 8;
  pm.bounds = {0, 0, 1, 4};
  pm.packType = 1;
  pm.pixelType = 16;
  pm.pixelSize = 16;
  pm.cmpCount = 3;
  pm.cmpSize = 5;
  b.DirectPixMapRecord(0x9A, pm);
  for (const std::uint16_t v : {0x7FFF, 0x4210, 0x0001, 0x7C00}) b.Word(v);
  Save(dir.Path("in.pict"), b.EndPic().Take());
  const std::vector<std::uint8_t> want = {255, 255, 255, 132, 132, 132, 0, 0, 8, 255, 0, 0};
  for (const std::vector<std::string>& how :
       {std::vector<std::string>{}, std::vector<std::string>{"--first-bitmap"}, std::vector<std::string>{"--render"}}) {
    std::vector<std::string> args = how;
    args.insert(args.end(), {"--format", "ppm", dir.Path("in.pict"), "-"});
    const RunResult r = Pict2Png(args);
    ASSERT_EQ(r.status, 0) << r.err;
    RgbImage got;
    ASSERT_TRUE(ParsePnm(r.out, &got));
    EXPECT_EQ(got.rgb, want) << (how.empty() ? "default" : how[0]);
  }
}

// The corpus holds one drawing stored at 16 and at 32 bits, equal at every
// pixel under bit replication.
TEST(Pict2PngRenderTest, TheSixteenBitDrawingEqualsItsThirtyTwoBitTwin) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  const RunResult sixteen = Pict2Png({"--format", "ppm", Corpus("tm_16bit.pict"), "-"});
  const RunResult thirtyTwo = Pict2Png({"--format", "ppm", Corpus("tm_32bit.pict"), "-"});
  ASSERT_EQ(sixteen.status, 0) << sixteen.err;
  ASSERT_EQ(thirtyTwo.status, 0) << thirtyTwo.err;
  EXPECT_TRUE(sixteen.out == thirtyTwo.out);
}

// A picture is drawn as a screen showed it; --print as a PostScript printer
// read it: pattern mode 23 draws nothing on a screen and srcCopy in print.
TEST(Pict2PngRenderTest, PrintReadsThePictureAsAPrinterDid) {
  ScratchDir dir;
  PictureBuilder b(2);
  b.Start({0, 0, 2, 2});
  b.PenMode(23);
  b.Op(0x0031).RectField({0, 0, 2, 2});  // paintRect
  Save(dir.Path("in.pict"), b.EndPic().Take());
  for (const bool print : {false, true}) {
    std::vector<std::string> args = {"--format", "ppm", dir.Path("in.pict"), "-"};
    if (print) args.insert(args.begin(), "--print");
    const RunResult r = Pict2Png(args);
    ASSERT_EQ(r.status, 0) << r.err;
    RgbImage got;
    ASSERT_TRUE(ParsePnm(r.out, &got));
    ASSERT_EQ(got.rgb.size(), 12u);
    EXPECT_EQ(int{got.rgb[0]}, print ? 0 : 255) << (print ? "--print" : "default");
  }
}

TEST(Pict2PngRenderTest, ResolutionSetsTheSizeAndPhys) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), IndexedPicture(true, false));
  Save(dir.Path("fine.pict"), FineBitmapPicture());
  const struct {
    std::vector<std::string> args;
    const char* file;
    std::uint32_t width, height;
    double dpi;
  } kCases[] = {
      {{"--render"}, "in.pict", 12, 3, 72},
      {{"--dpi", "144"}, "in.pict", 24, 6, 144},  // --dpi draws a one-bitmap picture too
      {{"--scale", "3"}, "in.pict", 36, 9, 216},
      {{"--scale=0.5"}, "in.pict", 6, 2, 36},
      {{}, "fine.pict", 24, 6, 144},  // the finest bitmap drawn one to one
      {{"--dpi", "72"}, "fine.pict", 12, 3, 72},
  };
  for (const auto& k : kCases) {
    std::vector<std::string> args = k.args;
    SCOPED_TRACE(std::string(k.file) + " " + (args.empty() ? "" : args[0]));
    args.insert(args.end(), {dir.Path(k.file), dir.Path("out.png")});
    const RunResult r = Pict2Png(args);
    ASSERT_EQ(r.status, 0) << r.err;
    RgbImage got;
    PngHeader header;
    ASSERT_TRUE(ReadPng(dir.Path("out.png"), &got, &header));
    EXPECT_EQ(got.width, k.width);
    EXPECT_EQ(got.height, k.height);
    EXPECT_EQ(PhysX(Slurp(dir.Path("out.png"))), PerMetre(k.dpi));
  }
  // --background asks for the drawing as --dpi does: never silently ignored
  // on a picture of one bitmap (transparent makes the output RGBA).
  {
    const RunResult r = Pict2Png({"--background", "transparent", dir.Path("in.pict"), dir.Path("clear.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string png = Slurp(dir.Path("clear.png"));
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(png[25])), 6) << "not drawn on the transparent canvas";
  }
  // At twice the resolution each pixel is a 2 x 2 block of the same colour.
  ASSERT_EQ(Pict2Png({"--dpi", "144", dir.Path("in.pict"), dir.Path("twice.png")}).status, 0);
  RgbImage twice, once = IndexedPixels();
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("twice.png"), &twice, &header));
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 24; ++x) {
      ASSERT_TRUE(std::equal(&twice.rgb[(y * 24 + x) * 3], &twice.rgb[(y * 24 + x) * 3 + 3],
                             &once.rgb[((y / 2) * 12 + x / 2) * 3]))
          << x << "," << y;
    }
  }
  const struct {
    std::vector<std::string> args;
    const char* message;
  } kWrong[] = {
      {{"--dpi", "0"}, "--dpi takes a resolution from 1 to 10000"},
      {{"--scale", "x"}, "--scale takes a factor"},
      {{"--dpi", "100", "--scale", "2"}, "--dpi and --scale exclude each other"},
      {{"--first-bitmap", "--dpi", "100"}, "--first-bitmap gives the bitmap as stored"},
      {{"--render", "--first-bitmap"}, "--render and --first-bitmap exclude each other"},
      {{"--first-bitmap", "--background", "black"}, "--background is the canvas of a drawn picture"},
      {{"--background", "#12345"}, "--background takes #rrggbb"},
      {{"--max-pixels", "0"}, "--max-pixels takes a count of pixels from 1"},
  };
  for (const auto& k : kWrong) {
    std::vector<std::string> args = k.args;
    args.push_back(dir.Path("in.pict"));
    const RunResult r = Pict2Png(args);
    EXPECT_EQ(r.status, 2) << k.message;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
  }
}

TEST(Pict2PngRenderTest, BackgroundFillsTheCanvasAndTransparentGivesRgba) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), BitmapOnCanvasPicture());
  const auto& red = kPalette[0];
  const struct {
    const char* colour;
    std::uint8_t rgba[4];
    int colourType;
  } kCases[] = {
      {nullptr, {255, 255, 255, 255}, 3},  // white by default
      {"#102030", {0x10, 0x20, 0x30, 255}, 3},
      {"Black", {0, 0, 0, 255}, 3},
      {"transparent", {255, 255, 255, 0}, 6},
      {"#ff000080", {255, 0, 0, 0x80}, 6},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.colour != nullptr ? k.colour : "default");
    std::vector<std::string> args;
    if (k.colour != nullptr) args = {"--background", k.colour};
    args.insert(args.end(), {dir.Path("in.pict"), dir.Path("out.png")});
    const RunResult r = Pict2Png(args);
    ASSERT_EQ(r.status, 0) << r.err;
    RgbaImage got;
    ASSERT_TRUE(ReadRgba(dir.Path("out.png"), &got));
    ASSERT_EQ(got.width, 14u);
    ASSERT_EQ(got.height, 4u);
    EXPECT_EQ(static_cast<int>(static_cast<std::uint8_t>(Slurp(dir.Path("out.png"))[25])), k.colourType);
    for (const auto& [x, y] : {std::pair{13u, 0u}, std::pair{0u, 3u}, std::pair{13u, 3u}}) {
      EXPECT_TRUE(std::equal(k.rgba, k.rgba + 4, got.At(x, y))) << x << "," << y;
    }
    // The bitmap's first pixel: opaque red, whatever the background.
    const std::uint8_t bitmap[4] = {static_cast<std::uint8_t>(red.red >> 8), 0, 0, 255};
    EXPECT_TRUE(std::equal(bitmap, bitmap + 4, got.At(0, 0)));
  }
}

// A canvas over the limit is refused with its size before it is allocated:
// 32000 x 32000 (a gigapixel) costs no more memory than a small picture.
TEST(Pict2PngRenderTest, ACanvasOverTheLimitIsRefusedWithItsSize) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), IndexedPicture(true, false));
  const RunResult small = Pict2Png({"--render", "--max-pixels", "35", dir.Path("in.pict"), dir.Path("out.png")});
  EXPECT_EQ(small.status, 3);
  EXPECT_EQ(small.err, "pict2png: " + dir.Path("in.pict") +
                           ": the picture would be drawn on 12 x 3 pixels (36), more than the limit of 35 "
                           "(--max-pixels)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.png")));
  EXPECT_EQ(Pict2Png({"--render", "--max-pixels", "36", dir.Path("in.pict"), dir.Path("out.png")}).status, 0);

  PictureBuilder b(2);
  b.Start({0, 0, 32000, 32000});
  b.Op(0x0031).RectField({0, 0, 10, 10});
  Save(dir.Path("huge.pict"), b.EndPic().Take());
  const RunResult huge = Pict2Png({dir.Path("huge.pict"), dir.Path("huge.png")});
  EXPECT_EQ(huge.status, 3);
  EXPECT_NE(huge.err.find("drawn on 32000 x 32000 pixels (1024000000), more than the limit of 67108864"),
            std::string::npos)
      << huge.err;
  EXPECT_LT(huge.maxResidentKb, 64 * 1024);
  const RunResult info = Pict2Png({"--info", dir.Path("huge.pict")});
  EXPECT_EQ(info.status, 3);
  EXPECT_EQ(Field(info.out, "canvas"), "32000 x 32000, over the pixel limit");
}

// --info measures a drawn picture instead of drawing it: per kind, what the
// picture holds; its warnings are the reading's, which a conversion gives
// too, with what drawing left undrawn.
TEST(Pict2PngRenderTest, InfoListsWhatThePictureHoldsWithoutDrawing) {
  ScratchDir dir;
  Save(dir.Path("rich.pict"), RichPicture());
  const RunResult info = Pict2Png({"--info", dir.Path("rich.pict")});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(Field(info.out, "conversion"), "drawn by the renderer");
  EXPECT_EQ(Field(info.out, "canvas"), "12 x 3 at 72 dpi (scale 1)");
  EXPECT_EQ(Field(info.out, "found"), "bitmap 2, shape 2, text 1, comment 1");
  EXPECT_EQ(Field(info.out, "warnings"), "none");
  EXPECT_EQ(info.out.find("\ndrawn: "), std::string::npos) << info.out;

  const RunResult json = Pict2Png({"--info", "--json", dir.Path("rich.pict")});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"conversion\":\"rendered\",\"canvas\":{\"width\":12,\"height\":3,\"dpi\":72,\"scale\":1},"
                          "\"found\":{\"bitmap\":2,\"quicktime\":0,\"shape\":2,\"line\":0,\"region\":0,\"text\":1,"
                          "\"comment\":1},\"warnings\":[],\"text\":[\"abc\"],\"status\":0"),
            std::string::npos)
      << json.out;

  // Cut short: the reading's warning, in --info and in the conversion.
  Bytes cut = RichPicture();
  cut.resize(cut.size() - 6);  // into the last bitmap's rows
  Save(dir.Path("cut.pict"), cut);
  const std::string said = Field(Pict2Png({"--info", dir.Path("cut.pict")}).out, "warnings");
  EXPECT_EQ(said.rfind("picture stopped at byte ", 0), 0u) << said;
  const RunResult converted = Pict2Png({dir.Path("cut.pict"), dir.Path("cut.png")});
  EXPECT_NE(converted.err.find(": warning: " + said + "\n"), std::string::npos) << converted.err;

  const RunResult r = Pict2Png({dir.Path("rich.pict"), dir.Path("rich.png")});
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.err);
  std::vector<std::string> warnings;
  for (std::string line; std::getline(lines, line);) {
    const std::string head = "pict2png: " + dir.Path("rich.pict") + ": warning: ";
    ASSERT_EQ(line.rfind(head, 0), 0u) << line;
    warnings.push_back(line.substr(head.size()));
  }
  // Not drawn is a warning: --strict refuses it and writes nothing.
  if (!warnings.empty()) {
    const RunResult strict = Pict2Png({"--strict", dir.Path("rich.pict"), dir.Path("strict.png")});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err, "pict2png: " + dir.Path("rich.pict") + ": " + warnings[0] + " (--strict)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("strict.png")));
  }
}

// Describing costs only the reading: neither a canvas at the pixel limit
// (256 MiB drawn) nor twenty QuickTime images each claiming 8192 x 8192
// pixels (each decoded, drawn) is allocated by --info.
TEST(Pict2PngRenderTest, InfoDoesNotDrawThePicture) {
  ScratchDir dir;
  PictureBuilder canvas(2);
  canvas.Start({0, 0, 8192, 8192});
  canvas.Op(0x0031).RectField({0, 0, 10, 10});
  Save(dir.Path("canvas.pict"), canvas.EndPic().Take());
  PictureBuilder claims(2);
  claims.Start({0, 0, 480, 640});
  for (int i = 0; i < 20; ++i) claims.CompressedQuickTime("rle ", 8192, 8192, Bytes(4096, 0x11));
  Save(dir.Path("claims.pict"), claims.EndPic().Take());
  const struct {
    const char* file;
    const char* canvas;
    const char* found;
  } cases[] = {
      {"canvas.pict", "8192 x 8192 at 72 dpi (scale 1)", "shape 1"},
      {"claims.pict", "640 x 480 at 72 dpi (scale 1)", "quicktime 20"},
  };
  for (const auto& c : cases) {
    const RunResult info = Pict2Png({"--info", dir.Path(c.file)});
    ASSERT_EQ(info.status, 0) << c.file << ": " << info.err;
    EXPECT_EQ(Field(info.out, "canvas"), c.canvas) << c.file;
    EXPECT_EQ(Field(info.out, "found"), c.found) << c.file;
    EXPECT_LT(info.maxResidentKb, 64 * 1024) << c.file;
  }
}

// The 'PICT' resources of a container are drawn by the same rule.
TEST(Pict2PngRenderTest, ContainerPicturesAreDrawnTheSameWay) {
  ScratchDir dir;
  Bytes headerless = TwoBitmapPicture();
  headerless.erase(headerless.begin(), headerless.begin() + 512);
  Save(dir.Path("art.rsrc"), ResourceForkWriter()
                                 .Add(FourCc("PICT"), 128, headerless)
                                 .Add(FourCc("PICT"), 129, IndexedPicture(false, false))
                                 .Fork());
  const RunResult r = Pict2Png({dir.Path("art.rsrc")});
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage got;
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("art-128.png"), &got, &header));
  EXPECT_EQ(FirstDifference(got, TwoBitmapPixels()), "");
  ASSERT_TRUE(ReadPng(dir.Path("art-129.png"), &got, &header));
  EXPECT_EQ(FirstDifference(got, IndexedPixels()), "");
  EXPECT_EQ(header.colourType, 3);
  EXPECT_EQ(header.bitDepth, 8);  // the filter's palette PNG, as before
}

// Every real picture converts with status 0 or warns with the renderer's
// reasons, and none crashes; tm_J19.pict is its QuickTime JPEG, not the
// 69 x 44 fallback bitmap.
TEST(Pict2PngRenderCorpusTest, EveryRealPictureConverts) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  ScratchDir out;
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pictest::CorpusLocation() + "/real")) {
    const std::string name = entry.path().filename().string();
    if (name == "SOURCES.tsv") continue;
    SCOPED_TRACE(name);
    ++pictures;
    const RunResult r = Pict2Png({entry.path().string(), out.Path("out.png")});
    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.err;
    RgbImage got;
    PngHeader png;
    ASSERT_TRUE(ReadPng(out.Path("out.png"), &got, &png));
    EXPECT_GT(got.width * got.height, 0u);
    std::filesystem::remove(out.Path("out.png"));
    // Each warning --info gives (the reading's) is one of the conversion's.
    std::string warned;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t at = line.find(": warning: ");
      ASSERT_NE(at, std::string::npos) << line;
      warned += "; " + line.substr(at + 11) + ";";
    }
    const std::string listed = Field(Pict2Png({"--info", entry.path().string()}).out, "warnings");
    if (listed == "none") continue;
    std::istringstream each(listed);
    for (std::string w; std::getline(each, w, ';');) {
      if (!w.empty() && w[0] == ' ') w.erase(0, 1);
      EXPECT_NE(warned.find("; " + w + ";"), std::string::npos) << w << " not among " << r.err;
    }
  }
  EXPECT_EQ(pictures, 40);

  const RunResult j19 = Pict2Png({Corpus("tm_J19.pict"), out.Path("j19.png")});
  ASSERT_EQ(j19.status, 0) << j19.err;
  RgbImage got;
  PngHeader png;
  ASSERT_TRUE(ReadPng(out.Path("j19.png"), &got, &png));
  EXPECT_EQ(got.width, 640u);
  EXPECT_EQ(got.height, 480u);
  EXPECT_EQ(png.colourType, 2) << "a photograph has more than 256 colours";
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i + 2 < got.rgb.size() && colours.size() < 1000; i += 3) {
    colours.insert(static_cast<std::uint32_t>(got.rgb[i]) << 16 | got.rgb[i + 1] << 8 | got.rgb[i + 2]);
  }
  EXPECT_EQ(colours.size(), 1000u);
  EXPECT_EQ(Field(Pict2Png({"--info", Corpus("tm_J19.pict")}).out, "found"), "bitmap 3, quicktime 3");
}

}  // namespace
}  // namespace p2ptest
