// What pict2png says about a picture's contents: the cause of each refusal,
// the warnings for what it holds but does not deliver, --strict, corrupt
// data kept up to the fault, strips cut off by the end of the data, the
// resolution in pHYs, the pictures of old-Mac containers, and every real
// picture of the shared corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "containers/tests/resource_fork_writer.h"
#include "pict2png/tests/cli_pictures.h"
#include "pict2png/tests/tool_runner.h"
#include "support/corpus_location.h"
#include "support/picture_builder.h"

namespace p2ptest {
namespace {

using pictest::PictureBuilder;

// The PNG's pHYs as pixels per metre, or {0, 0} when it has none.
std::pair<std::uint32_t, std::uint32_t> Phys(const std::string& png) {
  const std::size_t at = png.find("pHYs");
  if (at == std::string::npos || at + 12 > png.size()) return {0, 0};
  auto be32 = [&](std::size_t o) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[o]) << 24 | static_cast<std::uint8_t>(png[o + 1]) << 16 |
                                      static_cast<std::uint8_t>(png[o + 2]) << 8 | static_cast<std::uint8_t>(png[o + 3]));
  };
  return {be32(at + 4), be32(at + 8)};
}

// A 2 x 2 direct PixMap of 32-bit pixels, stored unpacked, at hRes x vRes.
Bytes DirectPicture(std::uint32_t hRes, std::uint32_t vRes) {
  PictureBuilder b(2);
  b.Start({0, 0, 2, 2});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 8;
  pm.bounds = {0, 0, 2, 2};
  pm.packType = 1;
  pm.pixelSize = 32;
  pm.cmpCount = 3;
  pm.hRes = hRes;
  pm.vRes = vRes;
  b.DirectPixMapRecord(0x9A, pm);
  b.Raw({0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 9, 9, 9});
  return b.EndPic().Take();
}

// Drawing commands and text, no bitmap.
Bytes DrawingPicture() {
  PictureBuilder b(2);
  b.Start({0, 0, 10, 10});
  b.Op(0x30).Raw({0, 0, 0, 0, 0, 10, 0, 10});
  b.Op(0x50).Raw({0, 1, 0, 1, 0, 9, 0, 9});
  b.Op(0x28).Raw({0, 5, 0, 5}).Raw({2, 'h', 'i'});
  return b.EndPic().Take();
}

// A QuickTime image (opcode 0x8200 and its data); with `fallback`, the
// bitmap QuickDraw draws instead follows it.
Bytes QuickTimePicture(bool fallback) {
  PictureBuilder b(2);
  b.Start({0, 0, 3, 12});
  b.Op(0x8200).Long(16).Zeros(16);
  if (fallback) AddIndexedBitmap(b);
  return b.EndPic().Take();
}

// IndexedPicture cut inside its second row: the data ends inside the bitmap.
Bytes CutPicture() {
  Bytes p = IndexedPicture(true, false);
  p.resize(p.size() - 2 /* end */ - 2 * 10 /* rows 2 and 3, packed */ + 3);
  return p;
}

TEST(Pict2PngContentsTest, RefusalsNameTheirCause) {
  ScratchDir dir;
  const Bytes CutDrawing = DrawingPicture();  // cut inside its frameRect, the third opcode
  const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<std::string> options;
    const char* message;
  } kCases[] = {
      {"empty", {}, {}, "an empty file"},
      {"png", png, {}, "not a PICT picture: it is a PNG image"},
      {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, {}, "not a PICT picture: it is a JPEG image"},
      {"gif", {'G', 'I', 'F', '8', '9', 'a'}, {}, "not a PICT picture: it is a GIF image"},
      {"pdf", {'%', 'P', 'D', 'F', '-', '1', '.', '4'}, {}, "not a PICT picture: it is a PDF document"},
      {"text", Bytes(700, 'x'), {}, "not a PICT picture (no version opcode after the picture frame)"},
      {"drawing", DrawingPicture(), {"--first-bitmap"},
       "a PICT picture that holds only drawing commands (2 drawing opcodes, 1 text opcode); drop --first-bitmap to "
       "draw it"},
      {"quicktime", QuickTimePicture(false), {"--first-bitmap"}, "a QuickTime-compressed picture with no fallback bitmap"},
      {"wrong type", IndexedPicture(true, false), {"--type", "bare"},
       "not a PICT picture of type 5004 (--type); it is a version 2 picture (type 1506)"},
      {"cut before its bitmap", Bytes(CutDrawing.begin(), CutDrawing.begin() + 556), {"--first-bitmap"},
       "a PICT picture whose data ends after 3 opcodes, before any bitmap"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    Save(dir.Path("in.pict"), k.bytes);
    std::vector<std::string> args = k.options;
    args.push_back(dir.Path("in.pict"));
    const RunResult r = Pict2Png(args);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "pict2png: " + dir.Path("in.pict") + ": " + k.message + "\n");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"in.pict"});
  }
}

// Each warning on a picture that has what it names: the image is written and
// the status is 0; --strict fails with status 1 and writes nothing.
TEST(Pict2PngContentsTest, WarningsSayWhatWasNotDeliveredAndStrictRefuses) {
  ScratchDir dir;
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<std::string> warnings;
  } kCases[] = {
      {"drawing, text and a further bitmap", RichPicture(),
       {"also holds 2 drawing commands and 1 text opcode, not rendered",
        "holds 1 further bitmap beyond the delivered image, not delivered"}},
      {"QuickTime with its fallback", QuickTimePicture(true), {"a QuickTime image: only its fallback bitmap was delivered"}},
      {"cut inside the bitmap", CutPicture(), {"the data ends inside the bitmap: rows 2 to 3 left blank"}},
      {"nothing beside the bitmap", IndexedPicture(true, false), {}},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    Save(dir.Path("in.pict"), k.bytes);
    const RunResult r = Pict2Png({"--first-bitmap", dir.Path("in.pict"), dir.Path("out.png")});
    std::string want;
    for (const std::string& w : k.warnings) want += "pict2png: " + dir.Path("in.pict") + ": warning: " + w + "\n";
    EXPECT_EQ(r.err, want);
    EXPECT_EQ(r.status, 0);
    RgbImage got;
    PngHeader header;
    ASSERT_TRUE(ReadPng(dir.Path("out.png"), &got, &header));
    EXPECT_EQ(got.width, 12u);
    std::filesystem::remove(dir.Path("out.png"));

    const RunResult quiet = Pict2Png({"-q", "--first-bitmap", dir.Path("in.pict"), dir.Path("out.png")});
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.status, 0);
    std::filesystem::remove(dir.Path("out.png"));

    const RunResult strict = Pict2Png({"--strict", "--first-bitmap", dir.Path("in.pict"), dir.Path("out.png")});
    if (k.warnings.empty()) {
      EXPECT_EQ(strict.status, 0) << strict.err;
      std::filesystem::remove(dir.Path("out.png"));
    } else {
      EXPECT_EQ(strict.status, 1);
      EXPECT_EQ(strict.err, "pict2png: " + dir.Path("in.pict") + ": " + k.warnings[0] + " (--strict)\n");
    }
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"in.pict"});
  }
}

// The rows before the fault are kept, the rest blank (white), as a viewer
// shows a picture whose data went bad; the status still says corrupt.
TEST(Pict2PngContentsTest, CorruptDataKeepsTheRowsDecodedBeforeIt) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), CorruptPicture());
  const RunResult r = Pict2Png({dir.Path("in.pict"), dir.Path("out.png")});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "pict2png: " + dir.Path("in.pict") +
                       ": corrupt bitmap data after row 1 of 4 (result -1): rows 2 to 4 left blank\n");
  RgbImage got;
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("out.png"), &got, &header));
  ASSERT_EQ(got.width, 600u);
  ASSERT_EQ(got.height, 4u);
  const auto& one = kPalette[1];
  const pictest::ColorEntry white{0, 0xFFFF, 0xFFFF, 0xFFFF};
  for (std::uint32_t y = 0; y < 4; ++y) {
    const auto& c = y == 0 ? one : white;
    for (std::uint32_t x = 0; x < 600; x += 299) {
      const std::uint8_t* p = &got.rgb[(y * 600 + x) * 3];
      EXPECT_EQ(p[0], c.red >> 8) << x << "," << y;
      EXPECT_EQ(p[1], c.green >> 8) << x << "," << y;
      EXPECT_EQ(p[2], c.blue >> 8) << x << "," << y;
    }
  }
}

// An image stored as strips of rows, one record each (QuickDraw's copies of
// large bitmaps), of 12 pixels a row: 8-bit indexed (index 1 + (x + y) % 3,
// so that no stored pixel is a blank line's index 0) or 32-bit direct
// (unpacked). `rowEnds` gets the file offset after each image row.
struct Strips {
  pictest::Rect frame;
  std::vector<std::int16_t> edges;  // top of every strip, then the last one's bottom
  bool direct = false;
};

Bytes StripPicture(const Strips& s, std::vector<std::size_t>* rowEnds) {
  PictureBuilder b(2);
  b.Start(s.frame);
  for (std::size_t i = 0; i + 1 < s.edges.size(); ++i) {
    PictureBuilder::PixMap pm;
    pm.bounds = {s.edges[i], 0, s.edges[i + 1], 12};
    if (s.direct) {
      pm.rowBytes = 48;
      pm.packType = 1;
      pm.pixelSize = 32;
      pm.cmpCount = 3;
      if (i == 0) pm.srcRect = pm.bounds;  // the first strip's source only, as real writers do
      b.DirectPixMapRecord(0x9A, pm);
    } else {
      pm.rowBytes = 12;
      pm.colors = kPalette;
      b.IndexedPixMapRecord(0x98, pm);
    }
    for (int y = s.edges[i]; y < s.edges[i + 1]; ++y) {
      Bytes row;
      for (int x = 0; x < 12; ++x) {
        if (s.direct) {
          row.insert(row.end(), {0, static_cast<std::uint8_t>(20 * x + 1), static_cast<std::uint8_t>(10 * y + 1), 99});
        } else {
          row.push_back(static_cast<std::uint8_t>(1 + (x + y) % 3));
        }
      }
      if (s.direct) {
        b.Raw(row);
      } else {
        b.PackedRow(12, pictest::PackBits(row));
      }
      rowEnds->push_back(b.Size());
    }
  }
  return b.EndPic().Take();
}

// Stored row y (from the first strip's top) for `rows` rows, then blank
// (white) lines up to `height`.
RgbImage StripPixels(const Strips& s, std::uint32_t rows, std::uint32_t height) {
  RgbImage im;
  im.width = 12;
  im.height = height;
  for (std::uint32_t i = 0; i < height; ++i) {
    const std::uint32_t y = static_cast<std::uint32_t>(s.edges[0]) + i;
    for (std::uint32_t x = 0; x < 12; ++x) {
      if (i >= rows) {
        im.rgb.insert(im.rgb.end(), {255, 255, 255});
      } else if (s.direct) {
        im.rgb.insert(im.rgb.end(), {static_cast<std::uint8_t>(20 * x + 1), static_cast<std::uint8_t>(10 * y + 1), 99});
      } else {
        const auto& c = kPalette[1 + (x + y) % 3];
        im.rgb.insert(im.rgb.end(), {static_cast<std::uint8_t>(c.red >> 8), static_cast<std::uint8_t>(c.green >> 8),
                                     static_cast<std::uint8_t>(c.blue >> 8)});
      }
    }
  }
  return im;
}

// Where the data ends after strips that stack from the frame's top, the
// image keeps the frame's height and the warning names every missing row; a
// single band, strips from further down and a whole picture keep their own
// rows. With a stop and restore at every other line too.
TEST(Pict2PngContentsTest, StripsCutOffByTheEndOfTheDataKeepTheFramesHeight) {
  ScratchDir dir;
  const std::vector<std::int16_t> fourStrips = {0, 3, 6, 9, 12};
  const struct {
    const char* name;
    Strips strips;
    std::size_t cutAfterRow;  // the data ends after this many rows (+1: one byte into the next); 0: not cut
    bool intoNextRow;
    std::uint32_t rows, height;  // rows with data, lines delivered
  } kCases[] = {
      {"ends inside the third strip", {{0, 0, 12, 12}, fourStrips}, 7, true, 7, 12},
      {"ends between strips", {{0, 0, 12, 12}, fourStrips}, 6, false, 6, 12},
      {"direct strips end between strips", {{0, 0, 12, 12}, fourStrips, true}, 6, false, 6, 12},
      {"strips from below the frame's top", {{0, 0, 14, 12}, {2, 5, 8, 11, 14}}, 7, true, 7, 9},
      {"a single band in a taller frame", {{0, 0, 12, 12}, {0, 6}}, 4, true, 4, 6},
      {"whole strips in a taller frame", {{0, 0, 12, 12}, {0, 3, 6}}, 0, false, 6, 6},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    std::vector<std::size_t> rowEnds;
    Bytes file = StripPicture(k.strips, &rowEnds);
    if (k.cutAfterRow != 0) file.resize(rowEnds[k.cutAfterRow - 1] + (k.intoNextRow ? 1 : 0));
    Save(dir.Path("in.pict"), file);
    const std::string warning =
        k.rows == k.height ? ""
                           : "pict2png: " + dir.Path("in.pict") + ": warning: the data ends inside the bitmap: rows " +
                                 std::to_string(k.rows + 1) + " to " + std::to_string(k.height) + " left blank\n";
    for (const char* pause : {"", "--pause-every=2"}) {
      SCOPED_TRACE(pause);
      std::vector<std::string> args = {dir.Path("in.pict"), dir.Path("out.png")};
      if (*pause != '\0') args.insert(args.begin(), pause);
      const RunResult r = Pict2Png(args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, warning);
      RgbImage got;
      PngHeader header;
      ASSERT_TRUE(ReadPng(dir.Path("out.png"), &got, &header));
      EXPECT_EQ(got.height, k.height);
      EXPECT_EQ(FirstDifference(got, StripPixels(k.strips, k.rows, k.height)), "");
      std::filesystem::remove(dir.Path("out.png"));
    }
  }
}

// One meaning of blank: rows with no data are white in every kind of
// picture, given by the filter (whose zero bytes pict2png maps) or drawn;
// corrupt data exits 4 however the picture is converted.
TEST(Pict2PngContentsTest, MissingRowsAreWhiteInEveryKindAndPath) {
  ScratchDir dir;
  const std::vector<std::int16_t> strips = {0, 2, 4, 6};
  // The renderer does not draw a bitmap whose rows it cannot read: of the
  // corrupt one, no row is drawn.
  const struct {
    const char* name;
    Bytes picture;
    std::uint32_t width, height, rowsWithData, rowsDrawn;
    int status;
  } kCases[] = {
      {"indexed, the data ends", {}, 12, 6, 4, 4, 0},
      {"direct, the data ends", {}, 12, 6, 3, 3, 0},
      {"indexed, corrupt", CorruptPicture(), 600, 4, 1, 0, 4},
  };
  std::vector<Bytes> pictures;
  for (const bool direct : {false, true}) {
    std::vector<std::size_t> rowEnds;
    Bytes file = StripPicture({{0, 0, 6, 12}, strips, direct}, &rowEnds);
    file.resize(rowEnds[direct ? 2 : 3] + (direct ? 0 : 1));
    pictures.push_back(file);
  }
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const auto& k = kCases[i];
    Save(dir.Path("in.pict"), i < pictures.size() ? pictures[i] : k.picture);
    for (const auto& how : std::vector<std::vector<std::string>>{{}, {"--render"}, {"--dpi", "72"}}) {
      SCOPED_TRACE(std::string(k.name) + (how.empty() ? "" : " " + how[0]));
      std::vector<std::string> args = how;
      args.insert(args.end(), {dir.Path("in.pict"), dir.Path("out.png")});
      const RunResult r = Pict2Png(args);
      EXPECT_EQ(r.status, k.status) << r.err;
      RgbImage got;
      PngHeader header;
      ASSERT_TRUE(ReadPng(dir.Path("out.png"), &got, &header)) << r.err;
      ASSERT_EQ(got.width, k.width);
      ASSERT_EQ(got.height, k.height);
      for (std::uint32_t y = 0; y < k.height; ++y) {
        const std::uint8_t* p = &got.rgb[y * k.width * 3];
        const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
        EXPECT_EQ(white, y >= (how.empty() ? k.rowsWithData : k.rowsDrawn)) << "row " << y << ": " << int{p[0]} << " " << int{p[1]} << " " << int{p[2]};
      }
      std::filesystem::remove(dir.Path("out.png"));
    }
  }
}

// Rows the filter delivers in full from damaged data: a byte count larger
// than the row's runs (FF FF on a short row), one that makes a row's runs
// unpack past its width, or a bitmap followed by what is no opcode. The
// image is written as delivered; the status says corrupt and names the row.
TEST(Pict2PngContentsTest, RowsWhoseRunsMissTheirByteCountAreCorrupt) {
  const std::uint16_t kWide = 16384;  // wide enough that FF FF is under the row count limit
  // Row `badRow` gets the count FF FF (extra == kFFFF) or its runs' size + extra.
  constexpr int kFFFF = 0x10000;
  auto picture = [kFFFF](std::uint16_t rowBytes, int rows, int badRow, int extra, const Bytes& after) {
    PictureBuilder b(2);
    b.Start({0, 0, static_cast<std::int16_t>(rows), static_cast<std::int16_t>(rowBytes)});
    PictureBuilder::PixMap pm;
    pm.rowBytes = rowBytes;
    pm.bounds = {0, 0, static_cast<std::int16_t>(rows), static_cast<std::int16_t>(rowBytes)};
    pm.colors = kPalette;
    b.IndexedPixMapRecord(0x98, pm);
    for (int y = 0; y < rows; ++y) {
      Bytes row(rowBytes);
      for (std::size_t x = 0; x < row.size(); ++x) row[x] = static_cast<std::uint8_t>((x / 7 + y) % 4);
      const Bytes runs = pictest::PackBits(row);
      if (y + 1 == badRow) {
        b.Word(static_cast<std::uint16_t>(extra == kFFFF ? 0xFFFF : static_cast<int>(runs.size()) + extra)).Raw(runs);
      } else {
        b.PackedRow(rowBytes, runs);
      }
    }
    b.Raw(after);
    // Enough comments behind the image that a runaway row finds data to read.
    for (int i = 0; i < 3; ++i) b.Op(0xA1).Word(0).Word(30000).Raw(Bytes(30000, 0));
    return b.EndPic().Take();
  };
  const struct {
    const char* name;
    Bytes picture;
    std::string message;
  } kCases[] = {
      {"FF FF on a short row", picture(kWide, 4, 2, kFFFF, {}), "corrupt bitmap data from row 2 of 4"},
      // Its last run read whole, the row is still the right width.
      {"a count one byte short", picture(300, 6, 4, -1, {}), "corrupt bitmap data from row 4 of 6"},
      {"a count two bytes too large", picture(300, 6, 3, 2, {}), "corrupt bitmap data from row 3 of 6"},
      {"stray bytes after the bitmap", picture(300, 6, 0, 0, {0x5A, 0x5A, 0x12, 0x34}),
       "corrupt bitmap data: after its last row the data does not go on as a picture"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    ScratchDir dir;
    Save(dir.Path("in.pict"), k.picture);
    const RunResult r = Pict2Png({dir.Path("in.pict"), dir.Path("out.png")});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.Path("out.png"))) << "written as delivered";
    const RunResult info = Pict2Png({"--info", dir.Path("in.pict")});
    EXPECT_EQ(info.status, 4);
    EXPECT_NE(Field(info.out, "warnings").find(k.message), std::string::npos) << info.out;
    const RunResult strict = Pict2Png({"--strict", dir.Path("in.pict"), dir.Path("strict.png")});
    EXPECT_EQ(strict.status, 4);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("strict.png")));
    // Checked row by row beside the decode: a pause after every line, with
    // its look-ahead, must not move the check.
    const RunResult paused = Pict2Png({"--pause-every", "1", dir.Path("in.pict"), dir.Path("paused.png")});
    EXPECT_EQ(paused.status, 4) << paused.err;
    EXPECT_NE(paused.err.find(k.message), std::string::npos) << paused.err;
  }
  // The same pictures with their counts right are clean.
  ScratchDir dir;
  Save(dir.Path("good.pict"), picture(kWide, 4, 0, 0, {}));
  const RunResult good = Pict2Png({"--strict", dir.Path("good.pict"), dir.Path("good.png")});
  EXPECT_EQ(good.status, 0) << good.err;
  const RunResult goodPaused = Pict2Png({"--strict", "--pause-every", "1", dir.Path("good.pict"), dir.Path("paused.png")});
  EXPECT_EQ(goodPaused.status, 0) << goodPaused.err;
}

TEST(Pict2PngContentsTest, PhysCarriesThePicturesOwnResolution) {
  ScratchDir dir;
  const struct {
    const char* name;
    Bytes bytes;
    std::uint32_t dpi;  // 0: no pHYs
  } kCases[] = {
      {"direct PixMap at 150 dpi", DirectPicture(150u << 16, 150u << 16), 150},
      {"direct PixMap at 72 dpi", DirectPicture(72u << 16, 72u << 16), 72},
      {"direct PixMap without resolution", DirectPicture(0, 0), 0},
      {"indexed PixMap at 72 dpi", IndexedPicture(true, false), 72},
      {"BitMap (no resolution field)", BitmapPicture(true), 0},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    Save(dir.Path("in.pict"), k.bytes);
    const RunResult r = Pict2Png({dir.Path("in.pict"), dir.Path("out.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto [x, y] = Phys(Slurp(dir.Path("out.png")));
    const auto perMetre = static_cast<std::uint32_t>(k.dpi / 0.0254 + 0.5);
    EXPECT_EQ(x, perMetre);
    EXPECT_EQ(y, perMetre);
  }
  // Each axis its own, in pixels per metre (unit 1).
  Save(dir.Path("in.pict"), DirectPicture(150u << 16, 300u << 16));
  ASSERT_EQ(Pict2Png({dir.Path("in.pict"), dir.Path("out.png")}).status, 0);
  const std::string png = Slurp(dir.Path("out.png"));
  const auto [x, y] = Phys(png);
  EXPECT_EQ(x, 5906u);
  EXPECT_EQ(y, 11811u);
  const std::size_t at = png.find("pHYs");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(png[at + 4 + 8], 1) << "the unit is the metre";
}

// PNG holds 2^depth palette entries at most; a short table is padded so
// that every index a row holds names a colour.
TEST(Pict2PngContentsTest, AShortPaletteIsPaddedToTheDepth) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), IndexedPicture(true, false));  // 4 entries, 8-bit pixels
  ASSERT_EQ(Pict2Png({dir.Path("in.pict"), dir.Path("out.png")}).status, 0);
  const std::string png = Slurp(dir.Path("out.png"));
  const std::size_t at = png.find("PLTE");
  ASSERT_NE(at, std::string::npos);
  const auto length = static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at - 4]) << 24 |
                                                 static_cast<std::uint8_t>(png[at - 3]) << 16 |
                                                 static_cast<std::uint8_t>(png[at - 2]) << 8 |
                                                 static_cast<std::uint8_t>(png[at - 1]));
  EXPECT_EQ(length, 3u * 256u);
}

// Two headerless pictures as 'PICT' resources 128 ("Sunset") and 129, an
// icon between them.
Bytes TwoPictureFork() {
  return ResourceForkWriter()
      .Add(FourCc("PICT"), 128, IndexedPicture(false, false), "Sunset")
      .Add(FourCc("ICN#"), 128, Bytes(256, 0xAA))
      .Add(FourCc("PICT"), 129, BitmapPicture(false))
      .Fork();
}

TEST(Pict2PngContainersTest, EveryPictResourceOfEachKindOfContainerConverts) {
  const Bytes fork = TwoPictureFork();
  const std::string binHex = BinHex("art", {}, fork);
  const struct {
    const char* kind;
    const char* file;
    Bytes bytes;
  } kCases[] = {
      {"resource fork", "art.rsrc", fork},
      {"AppleDouble", "._art", AppleDouble(fork)},
      {"MacBinary", "art.bin", MacBinary(MacBinaryVersion::kII, "art", {}, fork)},
      {"BinHex 4.0", "art.hqx", Bytes(binHex.begin(), binHex.end())},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.kind);
    ScratchDir dir;
    Save(dir.Path(k.file), k.bytes);
    const RunResult r = Pict2Png({dir.Path(k.file)});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files = {k.file, "art-128.png", "art-129.png"};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(dir.Files(), files);
    RgbImage got;
    PngHeader header;
    ASSERT_TRUE(ReadPng(dir.Path("art-128.png"), &got, &header));
    EXPECT_EQ(FirstDifference(got, IndexedPixels()), "");
    ASSERT_TRUE(ReadPng(dir.Path("art-129.png"), &got, &header));
    EXPECT_EQ(FirstDifference(got, BitmapPixels()), "");

    const RunResult list = Pict2Png({"--list", dir.Path(k.file)});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, dir.Path(k.file) + ": " + k.kind + ", 2 'PICT' resources\n" +
                            "  id 128  name \"Sunset\"  " + std::to_string(IndexedPicture(false, false).size()) +
                            " bytes  PICT version 2, 8-bit indexed PixMap\n" + "  id 129  name \"\"  " +
                            std::to_string(BitmapPicture(false).size()) + " bytes  PICT version 1, 1-bit BitMap\n");
  }
}

// Two containers of one name in different folders, into one -d: refused
// before anything is written, naming the files that would collide (by
// resource id); containers of one name whose ids differ do not collide.
TEST(Pict2PngContainersTest, ACollisionInOneOutputDirectoryNamesTheFiles) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.Path("a"));
  std::filesystem::create_directories(dir.Path("b"));
  std::filesystem::create_directories(dir.Path("c"));
  Save(dir.Path("a/art.rsrc"), TwoPictureFork());
  Save(dir.Path("b/art.rsrc"), TwoPictureFork());
  Save(dir.Path("c/art.rsrc"), ResourceForkWriter().Add(FourCc("PICT"), 300, BitmapPicture(false)).Fork());
  const RunResult r = Pict2Png({"-d", dir.Path("out"), dir.Path("a/art.rsrc"), dir.Path("b/art.rsrc")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(dir.Path("a/art.rsrc") + " and " + dir.Path("b/art.rsrc") + " would both write " +
                       dir.Path("out") + "/art-128.png, " + dir.Path("out") + "/art-129.png;"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out/art-128.png")));
  const RunResult apart = Pict2Png({"-d", dir.Path("out"), dir.Path("a/art.rsrc"), dir.Path("c/art.rsrc")});
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_TRUE(std::filesystem::exists(dir.Path("out/art-300.png")));
}

TEST(Pict2PngContainersTest, IdInfoAndContainersWithoutPictures) {
  ScratchDir dir;
  Save(dir.Path("art.rsrc"), TwoPictureFork());
  const RunResult one = Pict2Png({"--id", "129", dir.Path("art.rsrc"), "-o", dir.Path("only.png")});
  ASSERT_EQ(one.status, 0) << one.err;
  RgbImage got;
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("only.png"), &got, &header));
  EXPECT_EQ(FirstDifference(got, BitmapPixels()), "");
  const RunResult both = Pict2Png({dir.Path("art.rsrc"), "-o", dir.Path("x.png")});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("holds 2 pictures for one output; pick one with --id"), std::string::npos) << both.err;

  const RunResult info = Pict2Png({"--info", "--id", "128", dir.Path("art.rsrc")});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(Field(info.out, "file"), dir.Path("art.rsrc") + " 'PICT' 128 \"Sunset\"");
  EXPECT_EQ(Field(info.out, "file type"), "5004 Macintosh (PICT) (no file header), detected");
  EXPECT_EQ(Field(info.out, "bitmap"), "8-bit indexed PixMap, 12 x 3, 1 band (PackBitsRect)");

  const RunResult missing = Pict2Png({"--id", "7", dir.Path("art.rsrc")});
  EXPECT_EQ(missing.status, 3);
  EXPECT_EQ(missing.err, "pict2png: " + dir.Path("art.rsrc") + ": a resource fork file with no 'PICT' resource of id 7\n");

  Save(dir.Path("icons.rsrc"), ResourceForkWriter().Add(FourCc("ICN#"), 128, Bytes(256, 0xAA)).Fork());
  const RunResult none = Pict2Png({dir.Path("icons.rsrc")});
  EXPECT_EQ(none.status, 3);
  EXPECT_EQ(none.err, "pict2png: " + dir.Path("icons.rsrc") + ": a resource fork file with no 'PICT' resource\n");

  Save(dir.Path("packed.rsrc"),
       ResourceForkWriter().Add(FourCc("PICT"), 200, CompressedResource(9, 3, 100, Bytes(20, 1))).Fork());
  const RunResult packed = Pict2Png({dir.Path("packed.rsrc")});
  EXPECT_EQ(packed.status, 3);
  EXPECT_EQ(packed.err, "pict2png: " + dir.Path("packed.rsrc") +
                            " 'PICT' 200: it is compressed with 'dcmp' 3, which pict2png cannot decompress (only "
                            "'dcmp' 0, 1 and 2)\n");

  // A MacBinary file whose data fork is a picture converts as a picture.
  Save(dir.Path("pic.bin"), MacBinary(MacBinaryVersion::kII, "pic", IndexedPicture(true, false), {}));
  const RunResult dataFork = Pict2Png({dir.Path("pic.bin"), dir.Path("pic.png")});
  ASSERT_EQ(dataFork.status, 0) << dataFork.err;
  ASSERT_TRUE(ReadPng(dir.Path("pic.png"), &got, &header));
  EXPECT_EQ(FirstDifference(got, IndexedPixels()), "");

  // A broken map is one clear error.
  Bytes broken = TwoPictureFork();
  PutU16(&broken, MapLayout(broken).typeList, 0x7FFF);
  Save(dir.Path("broken.rsrc"), broken);
  const RunResult bad = Pict2Png({dir.Path("broken.rsrc")});
  EXPECT_EQ(bad.status, 5);
  EXPECT_EQ(bad.err, "pict2png: " + dir.Path("broken.rsrc") +
                         ": a broken resource fork file: the resource map's type list (32768 types) runs past the end "
                         "of the map\n");

  // From standard input: one picture to standard output, several refused.
  const RunResult piped = Pict2Png({"--id", "129", "-"}, dir.Path("art.rsrc"));
  ASSERT_EQ(piped.status, 0) << piped.err;
  ASSERT_TRUE(ParsePnm(piped.out, &got));
  EXPECT_EQ(FirstDifference(got, BitmapPixels()), "");
  const RunResult pipedBoth = Pict2Png({"-"}, dir.Path("art.rsrc"));
  EXPECT_EQ(pipedBoth.status, 2);
  EXPECT_EQ(pipedBoth.out, "");
  EXPECT_EQ(pipedBoth.err, "pict2png: standard input: holds 2 pictures for one output; pick one with --id\n");
}

// Every real picture converts, or is refused with its specific cause; the
// pictures with QuickTime data, drawing, text or further bitmaps beside their
// bitmap say so, and no other picture warns.
TEST(Pict2PngCorpusTest, EveryRealPictureConvertsOrIsRefusedWithItsCause) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  std::ifstream tsv(Corpus("SOURCES.tsv"));
  std::string line;
  std::getline(tsv, line);
  std::vector<std::string> header;
  {
    std::istringstream cols(line);
    std::string c;
    while (std::getline(cols, c, '\t')) header.push_back(c);
  }
  const auto column = std::find(header.begin(), header.end(), "first_bitmap") - header.begin();
  ASSERT_LT(static_cast<std::size_t>(column), header.size());
  const std::multimap<std::string, std::string> kWarnings = {
      {"tm_J19.pict", "warning: a QuickTime image: only its fallback bitmap was delivered"},
      {"qdv_PhotoShop3Gradient.pict", "warning: a QuickTime image: only its fallback bitmap was delivered"},
      {"tm_demo.pict", "warning: also holds 93 drawing commands and 8 text opcodes, not rendered"},
      {"tm_J19.pict", "warning: holds 2 further bitmaps beyond the delivered image"},
      {"qdv_LogoTigresVolants.pict", "warning: also holds 8485 drawing commands and 1 text opcode, not rendered"},
      {"qdv_rotated.pict", "warning: also holds 22 drawing commands and 1 text opcode, not rendered"},
  };
  const std::map<std::string, std::string> kCauses = {
      {"tm_4.pict", "holds only drawing commands (130 drawing opcodes, 0 text opcodes)"},
      {"tm_6.pict", "holds only drawing commands (2 drawing opcodes, 2 text opcodes)"},
      {"tm_carte.pict", "holds only drawing commands (6137 drawing opcodes, 111 text opcodes)"},
      {"tm_P30946BDC.pict", "a QuickTime-compressed picture with no fallback bitmap"},
      {"tm_u2.pict", "a QuickTime-compressed picture with no fallback bitmap"},
  };
  ScratchDir out;
  int withBitmap = 0, without = 0;
  while (std::getline(tsv, line)) {
    std::vector<std::string> cols;
    std::istringstream in(line);
    std::string c;
    while (std::getline(in, c, '\t')) cols.push_back(c);
    if (cols.size() <= static_cast<std::size_t>(column)) continue;
    SCOPED_TRACE(cols[0]);
    const bool hasBitmap = cols[column] != "none";
    const RunResult r = Pict2Png({"--first-bitmap", Corpus(cols[0]), out.Path("out.png")});
    if (hasBitmap) {
      ++withBitmap;
      EXPECT_EQ(r.status, 0) << r.err;
      RgbImage got;
      PngHeader png;
      EXPECT_TRUE(ReadPng(out.Path("out.png"), &got, &png));
      EXPECT_GT(got.width * got.height, 0u);
      const auto [from, to] = kWarnings.equal_range(cols[0]);
      for (auto w = from; w != to; ++w) EXPECT_NE(r.err.find(w->second), std::string::npos) << r.err;
      if (from == to) {
        EXPECT_EQ(r.err.find("warning:"), std::string::npos) << "a warning no picture of this kind gives: " << r.err;
      }
    } else {
      ++without;
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(r.err.find("no bitmap the filter can deliver"), std::string::npos) << "a cause, not the result: " << r.err;
      const auto cause = kCauses.find(cols[0]);
      if (cause != kCauses.end()) {
        EXPECT_NE(r.err.find(cause->second), std::string::npos) << r.err;
      }
      EXPECT_FALSE(std::filesystem::exists(out.Path("out.png")));
    }
    std::filesystem::remove(out.Path("out.png"));
  }
  EXPECT_EQ(withBitmap, 24);
  EXPECT_EQ(without, 16);
}

}  // namespace
}  // namespace p2ptest
