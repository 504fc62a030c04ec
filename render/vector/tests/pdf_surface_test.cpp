// The PDF surface driven directly: one page of each kind of drawing, read
// back by independent tools (poppler's pdftoppm, pdftotext and pdffonts,
// qpdf). Each check skips when its tool is not installed.
#include <dlfcn.h>

#include <cstdio>  // before libjpeg, which uses FILE

#include "support/jpeg_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "render/vector/pdf_surface.h"

namespace pictrender {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool g_surfaceMade = false;

std::unique_ptr<VectorSurface> NewSurface() {
  g_surfaceMade = true;
  return MakePdfSurface();
}

#define SKIP_WITHOUT_CAIRO(surface) \
  if (!(surface)) GTEST_SKIP() << "cairo (libcairo.so.2) cannot be loaded here"

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string TempPath(const std::string& name) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + "pdf_surface_" + info->name() + "_" + name;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A command's standard output; its exit status in *status.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
  } else {
    *status = -1;
  }
  return out;
}

struct Rgb {
  int r, g, b;
};

struct Raster {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// The page rasterised by pdftoppm (poppler's own rasteriser) or by
// pdftocairo (without anti-aliasing, as the exactness check draws pages);
// at 72 dpi a point is a pixel.
Raster Rasterise(const Bytes& pdf, const std::string& name, const char* tool = "pdftoppm", int dpi = 72) {
  const std::string pdfPath = TempPath(name + ".pdf"), base = TempPath(name + "_" + tool + std::to_string(dpi));
  WriteFile(pdfPath, pdf);
  int status = 0;
  const bool cairo = std::string(tool) == "pdftocairo";
  RunCommand(std::string(tool) + " -r " + std::to_string(dpi) + " -singlefile " + (cairo ? "-png -antialias none " : "") + "'" + pdfPath + "' '" + base + "'",
             &status);
  Raster r;
  if (status != 0) return r;
  std::string ppm = base + ".ppm";
  if (cairo) {
    // pdftocairo writes PNG; ImageMagick's convert turns it into the same P6.
    RunCommand("convert '" + base + ".png' -alpha off -depth 8 'ppm:" + ppm + "'", &status);
    if (status != 0) return r;
  }
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> r.width >> r.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || r.width <= 0 || r.height <= 0) return Raster{};
  r.rgb.resize(static_cast<std::size_t>(r.width) * r.height * 3);
  in.read(reinterpret_cast<char*>(r.rgb.data()), static_cast<std::streamsize>(r.rgb.size()));
  return r;
}

::testing::AssertionResult Near(const Raster& r, int x, int y, Rgb want, int tolerance) {
  if (x < 0 || y < 0 || x >= r.width || y >= r.height) return ::testing::AssertionFailure() << "off the page";
  const Rgb got = r.At(x, y);
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << ","
                                       << got.b << ", wanted " << want.r << "," << want.g << "," << want.b;
}

// Pixels darker than mid-grey within the box (inclusive).
int InkIn(const Raster& r, int x0, int y0, int x1, int y1) {
  int ink = 0;
  for (int y = std::max(0, y0); y <= std::min(r.height - 1, y1); ++y) {
    for (int x = std::max(0, x0); x <= std::min(r.width - 1, x1); ++x) {
      const Rgb p = r.At(x, y);
      if (p.r + p.g + p.b < 3 * 128) ++ink;
    }
  }
  return ink;
}

VectorPath Rect(double x0, double y0, double x1, double y1, VectorPath path = {}) {
  path.verbs.push_back(PathVerb{PathVerb::kMove, {x0}, {y0}});
  path.verbs.push_back(PathVerb{PathVerb::kLine, {x1}, {y0}});
  path.verbs.push_back(PathVerb{PathVerb::kLine, {x1}, {y1}});
  path.verbs.push_back(PathVerb{PathVerb::kLine, {x0}, {y1}});
  path.verbs.push_back(PathVerb{PathVerb::kClose, {}, {}});
  return path;
}

VectorPaint Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  VectorPaint p;
  p.color = Rgb8{r, g, b};
  return p;
}

VectorImage Pixels(std::uint32_t w, std::uint32_t h, const std::vector<Rgb8>& colors) {
  VectorImage image;
  image.width = w;
  image.height = h;
  for (const Rgb8& c : colors) image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, 255});
  return image;
}

const Rgb8 kRed{200, 30, 30}, kBlue{30, 30, 200}, kGreen{20, 160, 40}, kBlack{0, 0, 0}, kWhite{255, 255, 255};
Rgb Of(Rgb8 c) { return Rgb{c.r, c.g, c.b}; }

// 16 x 8: red left, blue right.
Bytes MakeJpeg() { return pictest::TwoBlockJpeg({kRed.r, kRed.g, kRed.b}, {kBlue.r, kBlue.g, kBlue.b}); }

std::string FontPath(const char* name) {
  for (const char* dir : {"/usr/share/fonts/truetype/liberation2/", "/usr/share/fonts/truetype/liberation/"}) {
    const std::string path = std::string(dir) + name;
    if (std::ifstream(path).good()) return path;
  }
  return {};
}

// A run of a monospace font, every character 0.6 em from the last.
VectorTextRun MonoRun(const std::string& text, double x, double y, double size) {
  VectorTextRun run;
  run.utf8 = text;
  for (std::size_t i = 0; i < text.size(); ++i) run.charX.push_back(x + 0.6 * size * static_cast<double>(i));
  run.baselineY = y;
  run.size = size;
  run.family = "Liberation Mono";
  run.genericFamily = "monospace";
  run.fontFile = FontPath("LiberationMono-Regular.ttf");
  return run;
}

const double kPageWidth = 200, kPageHeight = 140;

// One page of everything the surface draws, at known places:
//  - an even-odd square with a square hole, red, (10,10)-(50,50), hole (20,20)-(40,40);
//  - a 2 × 2 checker tile (black at its top left) of 2 × 2 points from (63,10), over (60,10)-(100,50);
//  - a 4 × 2 image drawn at its size at (110,10);
//  - the JPEG drawn at its size at (110,30);
//  - a green fill over (130,50)-(190,90) inside two nested clips, (140,55)-(180,85) and (160,45)-(195,95);
//    after both pops a blue fill at (130,92)-(134,96);
//  - "Hamburg Harbour" at (10,120), 12 points; "Turned" about (150,92), turned 90° clockwise.
Bytes EverythingPage(VectorSurface& s, const Bytes& jpeg) {
  s.BeginPage(kPageWidth, kPageHeight);
  VectorPath ring = Rect(20, 20, 40, 40, Rect(10, 10, 50, 50));
  ring.evenOdd = true;
  s.FillPath(ring, Solid(kRed.r, kRed.g, kRed.b));

  VectorPaint tile;
  tile.kind = VectorPaint::kTile;
  tile.tile = Pixels(2, 2, {kBlack, kWhite, kWhite, kBlack});
  tile.originX = 63;
  tile.originY = 10;
  tile.tileWidth = 2;
  tile.tileHeight = 2;
  s.FillPath(Rect(60, 10, 100, 50), tile);

  s.DrawImage(Pixels(4, 2, {kRed, kGreen, kBlue, kBlack, kWhite, kBlue, kGreen, kRed}), 110, 10, 4, 2);
  VectorImage j;
  j.jpeg = jpeg;
  s.DrawImage(j, 110, 30, 16, 8);

  s.PushClip(Rect(140, 55, 180, 85));
  s.PushClip(Rect(160, 45, 195, 95));
  s.FillPath(Rect(130, 50, 190, 90), Solid(kGreen.r, kGreen.g, kGreen.b));
  s.PopClip();
  s.PopClip();
  s.FillPath(Rect(130, 92, 134, 96), Solid(kBlue.r, kBlue.g, kBlue.b));

  s.DrawText(MonoRun("Hamburg Harbour", 10, 120, 12));
  VectorTextRun turned = MonoRun("Turned", 150, 92, 12);
  turned.angle = 90;
  turned.pivotX = 150;
  turned.pivotY = 92;
  s.DrawText(turned);

  Bytes out;
  std::string error;
  EXPECT_TRUE(s.EndPage(out, error)) << error;
  EXPECT_TRUE(error.empty());
  return out;
}

class PdfSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = NewSurface();
    SKIP_WITHOUT_CAIRO(s);
    if (FontPath("LiberationMono-Regular.ttf").empty()) GTEST_SKIP() << "Liberation Mono is not installed";
    jpeg_ = MakeJpeg();
    pdf_ = EverythingPage(*s, jpeg_);
    ASSERT_GT(pdf_.size(), 4u);
    ASSERT_EQ(std::string(pdf_.begin(), pdf_.begin() + 5), "%PDF-");
    text_.assign(pdf_.begin(), pdf_.end());
  }
  Bytes jpeg_, pdf_;
  std::string text_;  // the file's bytes, to search
};

struct PixelCase {
  int x, y;
  Rgb8 want;
  int tolerance;
  const char* what;
};

// Each case's point sampled at the centre of its pixels at `scale` pixels a point.
void ExpectPixels(const Raster& r, const std::vector<PixelCase>& cases, int scale = 1) {
  ASSERT_EQ(r.width, 200 * scale);
  ASSERT_EQ(r.height, 140 * scale);
  for (const PixelCase& c : cases) {
    EXPECT_TRUE(Near(r, c.x * scale + scale / 2, c.y * scale + scale / 2, Of(c.want), c.tolerance))
        << c.what << " at " << scale << " pixels a point";
  }
}

TEST_F(PdfSurfaceTest, ShapesClipsAndTextRasteriseWhereTheyWereDrawn) {
  if (!HaveTool("pdftocairo") || !HaveTool("convert")) {
    GTEST_SKIP() << "pdftocairo (poppler-utils) or ImageMagick's convert is not installed";
  }
  const Raster r = Rasterise(pdf_, "page", "pdftocairo");
  ExpectPixels(r, {
                      {12, 12, kRed, 2, "even-odd: outer square"},
                      {30, 30, kWhite, 2, "even-odd: the hole"},
                      {45, 30, kRed, 2, "even-odd: right of the hole"},
                      {5, 5, kWhite, 2, "outside everything"},
                      {112, 33, kRed, 12, "JPEG: left block"},
                      {122, 33, kBlue, 12, "JPEG: right block"},
                      {170, 70, kGreen, 2, "clips: inside both"},
                      {150, 70, kWhite, 2, "clips: inside the first only"},
                      {185, 70, kWhite, 2, "clips: inside the second only"},
                      {170, 52, kWhite, 2, "clips: above the first"},
                      {132, 94, kBlue, 2, "after the pops: unclipped"},
                  });
  // The tile crisp at 72 dpi: every pixel inside the fill is black or
  // white, none a blend (pdftoppm would smooth the tile, drawn at its size).
  int blended = 0;
  for (int y = 11; y < 49; ++y) {
    for (int x = 61; x < 99; ++x) {
      const Rgb p = r.At(x, y);
      if (p.r > 2 && p.r < 253) ++blended;
    }
  }
  EXPECT_EQ(blended, 0);
  // The upright run's ink lies on its line; the turned run's runs down from
  // its pivot, right of it, and not where it would lie upright.
  EXPECT_GT(InkIn(r, 10, 111, 118, 123), 60) << "upright run";
  EXPECT_GT(InkIn(r, 151, 92, 161, 137), 30) << "turned run";
  EXPECT_EQ(InkIn(r, 152, 86, 195, 91), 0) << "the turned run drawn upright";
}

// Tiles and images pixel for pixel, where the rasterisers draw them as
// written. Both of poppler's smooth an image that they magnify less than
// four times, /Interpolate false or not: pdftocairo is exact for an image or
// tile at its own size (72 dpi), pdftoppm from four times it (288 dpi),
// where it places tiling patterns a device pixel off (left and down):
// sampled at the centre of each point's 4 x 4 pixels, that does not show.
TEST_F(PdfSurfaceTest, TilesAndImagesRasteriseCrispAndAligned) {
  const std::vector<PixelCase> tiles = {
      // Tile pixels from x = 63: pixel 62 is the column before the origin
      // (white in row 0), 63 the tile's first.
      {62, 10, kWhite, 2, "tile: column left of the origin"},
      {63, 10, kBlack, 2, "tile: its top-left pixel"},
      {64, 10, kWhite, 2, "tile: second column"},
      {63, 11, kWhite, 2, "tile: second row"},
      {64, 11, kBlack, 2, "tile: second row, second column"},
      {99, 46, kBlack, 2, "tile: repeats to the far corner"},
  };
  const std::vector<PixelCase> images = {
      {110, 10, kRed, 2, "image (0,0)"},
      {111, 10, kGreen, 2, "image (1,0)"},
      {113, 10, kBlack, 2, "image (3,0)"},
      {110, 11, kWhite, 2, "image (0,1)"},
      {113, 11, kRed, 2, "image (3,1)"},
      {114, 10, kWhite, 2, "right of the image"},
      {112, 33, kRed, 12, "JPEG: left block"},
      {122, 33, kBlue, 12, "JPEG: right block"},
  };
  bool ran = false;
  if (HaveTool("pdftocairo") && HaveTool("convert")) {
    const Raster r = Rasterise(pdf_, "page", "pdftocairo");
    ExpectPixels(r, tiles);
    ExpectPixels(r, images);
    ran = true;
  }
  if (HaveTool("pdftoppm")) {
    const Raster r = Rasterise(pdf_, "page", "pdftoppm", 288);
    ExpectPixels(r, tiles, 4);
    ExpectPixels(r, images, 4);
    ran = true;
  }
  if (!ran) GTEST_SKIP() << "neither pdftocairo (with ImageMagick's convert) nor pdftoppm is installed";
}

TEST_F(PdfSurfaceTest, TextIsTextInEmbeddedSubsets) {
  if (HaveTool("pdftotext")) {
    const std::string pdfPath = TempPath("text.pdf");
    WriteFile(pdfPath, pdf_);
    int status = 0;
    const std::string words = RunCommand("pdftotext -raw '" + pdfPath + "' -", &status);
    ASSERT_EQ(status, 0);
    const std::size_t first = words.find("Hamburg Harbour");
    EXPECT_NE(first, std::string::npos) << words;
    EXPECT_NE(words.find("Turned"), std::string::npos) << words;
  }
  if (HaveTool("pdffonts")) {
    const std::string pdfPath = TempPath("fonts.pdf");
    WriteFile(pdfPath, pdf_);
    int status = 0;
    const std::string fonts = RunCommand("pdffonts '" + pdfPath + "'", &status);
    ASSERT_EQ(status, 0);
    // One font, a subset (its name tagged ABCDEF+), embedded.
    EXPECT_NE(fonts.find("+LiberationMono"), std::string::npos) << fonts;
    std::istringstream lines(fonts);
    std::string line;
    int embedded = 0;
    while (std::getline(lines, line)) {
      if (line.find("LiberationMono") == std::string::npos) continue;
      EXPECT_NE(line.find("yes yes"), std::string::npos) << line;  // emb sub
      ++embedded;
    }
    EXPECT_EQ(embedded, 1) << fonts;
  }
}

TEST_F(PdfSurfaceTest, TilesAreTilingPatternsAndTheJpegIsItsOwnBytes) {
  // A real tiling pattern of the tile's pixels, not a picture of the fill.
  EXPECT_NE(text_.find("/PatternType 1"), std::string::npos);
  EXPECT_EQ(text_.find("/Interpolate true"), std::string::npos) << "an image smoothed";
  EXPECT_NE(text_.find("/DCTDecode"), std::string::npos);
  EXPECT_NE(std::search(pdf_.begin(), pdf_.end(), jpeg_.begin(), jpeg_.end()), pdf_.end())
      << "the JPEG's bytes are not in the file as they stand";
}

TEST_F(PdfSurfaceTest, PassesQpdfCheck) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::string pdfPath = TempPath("check.pdf");
  WriteFile(pdfPath, pdf_);
  int status = 0;
  const std::string report = RunCommand("qpdf --check '" + pdfPath + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << report;  // 3 would be warnings
}

TEST_F(PdfSurfaceTest, SameDrawingSameBytes) {
  auto again = NewSurface();
  ASSERT_TRUE(again);
  EXPECT_EQ(EverythingPage(*again, jpeg_), pdf_);
  EXPECT_EQ(text_.find("/CreationDate"), std::string::npos);
}

TEST(PdfSurface, NotesGoInTheSubject) {
  auto s = NewSurface();
  SKIP_WITHOUT_CAIRO(s);
  s->BeginPage(20, 20);
  s->Note("xor fell back to pixels");
  s->Note("hilite fell back to pixels");
  s->FillPath(Rect(0, 0, 10, 10), Solid(0, 0, 0));
  Bytes out;
  std::string error;
  ASSERT_TRUE(s->EndPage(out, error)) << error;
  const std::string text(out.begin(), out.end());
  EXPECT_NE(text.find("/Subject (xor fell back to pixels; hilite fell back to pixels)"), std::string::npos);
  // Never drawn: the page holds the one square.
  if (HaveTool("pdftotext")) {
    const std::string pdfPath = TempPath("notes.pdf");
    WriteFile(pdfPath, out);
    int status = 0;
    EXPECT_EQ(RunCommand("pdftotext '" + pdfPath + "' -", &status).find("fell back"), std::string::npos);
  }
}

TEST(PdfSurface, BadInputGivesAnErrorOrAValidPageNeverACrash) {
  auto probe = NewSurface();
  SKIP_WITHOUT_CAIRO(probe);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  {
    Bytes out{1, 2, 3};
    std::string error;
    EXPECT_FALSE(probe->EndPage(out, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(probe->EndPage(out, error)) << "a second EndPage";
  }
  struct Case {
    const char* what;
    double width, height;
    bool valid;
  };
  for (const Case c : {Case{"zero page", 0, 10, false}, Case{"NaN page", nan, 10, false},
                       Case{"hostile drawing on a good page", 30, 30, true}}) {
    auto s = NewSurface();
    s->BeginPage(c.width, c.height);
    VectorPath bad = Rect(0, 0, 10, 10);
    bad.verbs[1].x[0] = nan;
    s->FillPath(bad, Solid(0, 0, 0));
    s->FillPath(Rect(-1e300, -1e300, 1e300, 1e300), Solid(1, 2, 3));
    VectorPaint brokenTile;
    brokenTile.kind = VectorPaint::kTile;
    brokenTile.tile.width = 4;  // no pixels
    brokenTile.tileWidth = 0;
    s->FillPath(Rect(0, 0, 5, 5), brokenTile);
    VectorImage short_ = Pixels(3, 3, {kRed});
    s->DrawImage(short_, 0, 0, 3, 3);
    VectorImage badJpeg;
    badJpeg.jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00};
    s->DrawImage(badJpeg, 0, 0, 3, 3);
    s->DrawImage(Pixels(1, 1, {kRed}), inf, 0, 1, 1);
    VectorTextRun run = MonoRun("ab\x01\xff", 0, 10, 12);
    run.fontFile = "/nonexistent/font.ttf";
    run.charX.resize(1);  // fewer positions than characters
    s->DrawText(run);
    run.size = nan;
    s->DrawText(run);
    s->PushClip(bad);
    s->PopClip();
    s->PopClip();  // one too many
    s->PushClip(Rect(0, 0, 5, 5));  // left open
    Bytes out;
    std::string error;
    const bool ok = s->EndPage(out, error);
    EXPECT_EQ(ok, c.valid) << c.what << ": " << error;
    EXPECT_EQ(error.empty(), c.valid) << c.what;
    EXPECT_EQ(out.empty(), !c.valid) << c.what;
    if (ok && HaveTool("qpdf")) {
      const std::string pdfPath = TempPath("hostile.pdf");
      WriteFile(pdfPath, out);
      int status = 0;
      const std::string report = RunCommand("qpdf --check '" + pdfPath + "' 2>&1", &status);
      EXPECT_EQ(status, 0) << report;
    }
  }
}

TEST(PdfSurface, TextStylesDrawInkWhereTheRasterEngineWould) {
  auto s = NewSurface();
  SKIP_WITHOUT_CAIRO(s);
  if (FontPath("LiberationMono-Regular.ttf").empty()) GTEST_SKIP() << "Liberation Mono is not installed";
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  s->BeginPage(200, 100);
  // One "l" a row, 24 points: its stem is a plain vertical bar near x = 27.
  struct Style {
    const char* name;
    bool bold, italic, underline, outline, shadow;
  };
  const Style styles[] = {{"plain", false, false, false, false, false},
                          {"bold", true, false, false, false, false},
                          {"underline", false, false, true, false, false},
                          {"outline", false, false, false, true, false},
                          {"italic", false, true, false, false, false}};
  for (std::size_t i = 0; i < std::size(styles); ++i) {
    VectorTextRun run = MonoRun("l", 20 + 40.0 * i, 40, 24);
    run.syntheticBold = styles[i].bold;
    run.syntheticItalic = styles[i].italic;
    run.underline = styles[i].underline;
    run.outline = styles[i].outline;
    s->DrawText(run);
  }
  Bytes out;
  std::string error;
  ASSERT_TRUE(s->EndPage(out, error)) << error;
  const Raster r = Rasterise(out, "styles");
  ASSERT_EQ(r.width, 200);
  // The stem's dark columns on a row above the serifs, in the plain run's
  // coordinates (each run 40 points right of the last).
  auto stem = [&](int run, int* left, int* right, int y = 30) {
    *left = *right = -1;
    for (int x = 15; x < 50; ++x) {
      if (r.At(x + 40 * run, y).r >= 128) continue;
      if (*left < 0) *left = x;
      *right = x;
    }
  };
  int plainLeft, plainRight, boldLeft, boldRight, outlineLeft, outlineRight;
  stem(0, &plainLeft, &plainRight);
  stem(1, &boldLeft, &boldRight);
  stem(3, &outlineLeft, &outlineRight);
  ASSERT_GE(plainLeft, 0);
  // Bold smears a point right: the same left edge, the right one a point on.
  EXPECT_EQ(boldLeft, plainLeft);
  EXPECT_EQ(boldRight, plainRight + 1);
  // Underline: ink below the baseline across the advance (0.6 em = 14.4
  // points), none under the plain run.
  EXPECT_GT(InkIn(r, 100, 42, 114, 47), 10);
  EXPECT_LT(InkIn(r, 20, 42, 34, 47), 3);
  // Outline: a ring a point outside the stem, the stem itself hollow.
  EXPECT_EQ(outlineLeft, plainLeft - 1);
  EXPECT_EQ(outlineRight, plainRight + 1);
  const int middle = 120 + (plainLeft + plainRight) / 2;
  EXPECT_GT(r.At(middle, 30).r, 160) << "outlined glyph filled at x=" << middle;
  // Italic: slanted by a fifth, so the stem 14 points higher stands about
  // 2.8 points further right.
  int lowLeft, lowRight, highLeft, highRight;
  stem(4, &lowLeft, &lowRight, 38);
  stem(4, &highLeft, &highRight, 24);
  EXPECT_GE(highLeft - lowLeft, 2);
  EXPECT_LE(highLeft - lowLeft, 4);
}

TEST(PdfSurface, CairoIsOpenedOnFirstUse) {
  if (g_surfaceMade) GTEST_SKIP() << "a surface was made earlier in this process";
  if (dlopen("libcairo.so.2", RTLD_NOW | RTLD_NOLOAD) != nullptr) {
    ADD_FAILURE() << "cairo was loaded before any PDF surface was made";
    return;
  }
  auto s = NewSurface();
  SKIP_WITHOUT_CAIRO(s);
  void* loaded = dlopen("libcairo.so.2", RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(loaded, nullptr);
  if (loaded != nullptr) dlclose(loaded);
}

}  // namespace
}  // namespace pictrender
