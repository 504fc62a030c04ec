// pict2png as a user runs it: file types, row padding, the image kinds, pauses
// with resume, --info, standard output, exit statuses and messages, several
// inputs, and the corpus. Pictures are built with the project's picture
// builder unless they come from the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/picture_builder.h"
#include "test_images.h"
#include "tool_runner.h"

namespace p2ptest {
namespace {

using pictest::Bytes;
using pictest::PictureBuilder;
using pictest::Rect;

// Binary mode keeps bytes that happen to equal a newline from being translated on platforms that
// do so.
void Save(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The value of "name: value" in --info output.
std::string Field(const std::string& info, const std::string& name) {
  std::istringstream in(info);
  std::string line;
  while (std::getline(in, line)) {
    // The separator is part of the comparison, so asking for "file" does not match the "file type"
    // line. The first match wins, and a line shorter than the name simply compares unequal.
    if (line.compare(0, name.size() + 2, name + ": ") == 0) return line.substr(name.size() + 2);
  }
  // A marker naming the field, so that a failed comparison shows what was missing from the output.
  return "<missing " + name + ">";
}

// An 8-bit indexed picture: 3 rows of 12 stored pixels (index x + 3y mod 4)
// in a frame 10 wide, with a four-colour palette.
const std::vector<pictest::ColorEntry> kPalette = {
    {0, 0xFFFF, 0x0000, 0x0000}, {1, 0x0000, 0xFF00, 0x0000}, {2, 0x0000, 0x0000, 0xFFFF}, {3, 0x8000, 0x8000, 0x8000}};

// The two flags change only what stands in front of the picture data. The pixels stay the same, so
// IndexedPixels(10) is the expected image for each combination.
Bytes IndexedPicture(bool fileHeader, bool macBinary) {
  PictureBuilder b(2);
  b.Start({0, 0, 3, 10}, fileHeader, macBinary);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 12;
  pm.bounds = {0, 0, 3, 12};
  pm.srcRect = {0, 0, 3, 10};  // two padding columns
  pm.colors = kPalette;
  b.IndexedPixMapRecord(0x98, pm);
  for (int y = 0; y < 3; ++y) {
    Bytes row;
    // Each row starts at another index: row 0 runs 0 1 2 3, row 1 runs 3 0 1 2 and row 2 runs 2 3
    // 0 1. A row that is repeated, dropped or shifted by one pixel therefore shows.
    for (int x = 0; x < 12; ++x) row.push_back(static_cast<std::uint8_t>((x + 3 * y) % 4));
    b.PackedRow(12, pictest::PackBits(row));
  }
  return b.EndPic().Take();
}

// Builds the expected pixels from the index formula and the palette, without going through the
// picture data. The width is that of the frame, 10, and not the 12 stored columns.
RgbImage IndexedPixels(std::uint32_t width) {
  RgbImage im;
  im.width = width;
  im.height = 3;
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto& c = kPalette[(x + 3 * y) % 4];
      // Palette components have 16 bits and the image keeps the high byte: 0xFF00 becomes 255 and
      // 0x8000 becomes 128.
      im.rgb.insert(im.rgb.end(), {static_cast<std::uint8_t>(c.red >> 8), static_cast<std::uint8_t>(c.green >> 8),
                                   static_cast<std::uint8_t>(c.blue >> 8)});
    }
  }
  return im;
}

// A version 1 picture with a 1-bit BitMap: 2 stored bytes a row, 12 wide.
const std::uint8_t kBitRows[3][2] = {{0xF0, 0x0F}, {0xAA, 0x55}, {0x81, 0xFF}};

Bytes BitmapPicture(bool fileHeader) {
  PictureBuilder b(1);
  b.Start({0, 0, 3, 12}, fileHeader);
  b.BitMapRecord(0x90, 2, {0, 0, 3, 12});  // rows of 16 stored pixels
  // Opcode 0x90 is the unpacked bitmap record, so the rows go in as they are, with no byte count
  // before them.
  for (const auto& row : kBitRows) b.Raw({row[0], row[1]});
  return b.EndPic().Take();
}

RgbImage BitmapPixels() {
  RgbImage im;
  im.width = 12;
  im.height = 3;
  for (const auto& row : kBitRows) {
    for (int x = 0; x < 12; ++x) {
      // The leftmost pixel is the highest bit, and a set bit is black. In the first row 0xF0 0x0F,
      // pixels 0 to 3 are black and 4 to 11 white; the set bits of 0x0F lie at 12 to 15, beyond
      // the width, and would show as black if padding leaked into the image.
      const std::uint8_t v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
      im.rgb.insert(im.rgb.end(), {v, v, v});
    }
  }
  return im;
}

// An 8-bit picture of 600 row bytes whose second row claims 65535 bytes,
// more than any row of that width packs to: the filter bails out there.
Bytes CorruptPicture() {
  PictureBuilder b(2);
  b.Start({0, 0, 4, 600});
  PictureBuilder::PixMap pm;
  // Packed rows of more than 250 bytes carry a two-byte count instead of one byte, which is what
  // makes room for the impossible count below.
  pm.rowBytes = 600;
  pm.bounds = {0, 0, 4, 600};
  pm.colors = kPalette;
  b.IndexedPixMapRecord(0x98, pm);
  b.PackedRow(600, pictest::PackBits(Bytes(600, 1)));
  b.Word(0xFFFF);
  // Some bytes follow the bad count, so the picture does not simply stop there. No end opcode is
  // written.
  return b.Zeros(64).Take();
}

// A picture whose frame and bitmap have no rows: only the section ends.
Bytes EmptyPicture() {
  PictureBuilder b(2);
  b.Start({0, 0, 0, 12});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 12;
  pm.bounds = {0, 0, 0, 12};
  pm.colors = kPalette;
  b.IndexedPixMapRecord(0x98, pm);
  return b.EndPic().Take();
}

std::string Corpus(const std::string& name) { return std::string(PICTFILTER_CORPUS_DIR) + "/real/" + name; }

// Runs each picture twice: with --info to see which type was detected, then to a PPM file to
// compare the pixels. Without a file header both picture versions are reported as type 5004, so
// the type number alone does not tell them apart.
TEST(Pict2PngTest, DetectsTheFileTypeAndDecodesEachLayout) {
  const struct {
    const char* name;
    Bytes picture;
    const char* type;
    RgbImage pixels;
  } kCases[] = {
      {"v2 behind the file header", IndexedPicture(true, false), "1506", IndexedPixels(10)},
      {"v2 behind MacBinary and file headers", IndexedPicture(true, true), "1506", IndexedPixels(10)},
      {"v2 without header", IndexedPicture(false, false), "5004", IndexedPixels(10)},
      {"v1 behind the file header", BitmapPicture(true), "1510", BitmapPixels()},
      {"v1 without header", BitmapPicture(false), "5004", BitmapPixels()},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    ScratchDir dir;
    Save(dir.Path("in.pict"), k.picture);
    const RunResult info = Pict2Png({"--info", dir.Path("in.pict")});
    ASSERT_EQ(info.status, 0) << info.err;
    // The value goes on with a description after the number, so only its four digits are compared.
    EXPECT_EQ(Field(info.out, "file type").substr(0, 4), k.type);
    // The case's name doubles as the expectation: the report must mention MacBinary exactly when
    // the name does. Keep that in mind when renaming a case.
    EXPECT_EQ(Field(info.out, "file type").find("MacBinary") != std::string::npos,
              std::string(k.name).find("MacBinary") != std::string::npos);

    const RunResult r = Pict2Png({dir.Path("in.pict"), dir.Path("out.ppm")});
    ASSERT_EQ(r.status, 0) << r.err;
    RgbImage got;
    ASSERT_TRUE(ReadPnm(dir.Path("out.ppm"), &got));
    // An empty string means that the images are equal; otherwise the text shows where they part.
    EXPECT_EQ(FirstDifference(got, k.pixels), "");
  }
}

TEST(Pict2PngTest, ForcedTypeOverridesDetection) {
  ScratchDir dir;
  Save(dir.Path("bare.pict"), IndexedPicture(false, false));
  Save(dir.Path("headed.pict"), IndexedPicture(true, false));
  // Read as the wrong type, neither picture has its version opcode in place.
  for (const auto& [type, file] : {std::pair{"1506", "bare.pict"}, std::pair{"5004", "headed.pict"}}) {
    const RunResult r = Pict2Png({"--type", type, dir.Path(file), dir.Path("out.png")});
    // Status 3 is the one for a picture without a bitmap. A wrong type is not noticed as such, it
    // only leaves the filter with nothing to deliver.
    EXPECT_EQ(r.status, 3) << type << " " << file << ": " << r.err;
  }
  // The same option with the right type must succeed, which shows that the failures above come
  // from the mismatch and not from forcing a type.
  const RunResult right = Pict2Png({"--type", "5004", dir.Path("bare.pict"), dir.Path("out.png")});
  EXPECT_EQ(right.status, 0) << right.err;
}

TEST(Pict2PngTest, RowPaddingIsNotPartOfTheImage) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), IndexedPicture(true, false));
  const RunResult r = Pict2Png({dir.Path("in.pict"), dir.Path("out.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage got;
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("out.png"), &got, &header));
  EXPECT_EQ(header.colourType, 3);  // palette
  EXPECT_EQ(header.bitDepth, 8);
  // Comparing against a width of 10 fails if either of the two stored padding columns reaches the
  // file.
  EXPECT_EQ(FirstDifference(got, IndexedPixels(10)), "");
}

TEST(Pict2PngTest, OneBitPicturesBecomeOneBitGreyPngsWithSetBitsBlack) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), BitmapPicture(true));
  // No output is named, so the result is expected as in.png next to in.pict.
  const RunResult r = Pict2Png({dir.Path("in.pict")});  // default name beside the input
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage got;
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("in.png"), &got, &header));
  // Colour type 0 is greyscale. A 1-bit picture needs no palette in the PNG, but there 0 means
  // black, so the polarity has to be right for the comparison below to pass.
  EXPECT_EQ(header.colourType, 0);
  EXPECT_EQ(header.bitDepth, 1);
  EXPECT_EQ(FirstDifference(got, BitmapPixels()), "");
}

// 2-bit pixels arrive widened to 4 bits: a 4-bit palette PNG.
TEST(Pict2PngTest, TwoBitPicturesBecomeFourBitPalettePngs) {
  PictureBuilder b(2);
  b.Start({0, 0, 2, 8});
  PictureBuilder::PixMap pm;
  // Eight pixels of 2 bits take 16 bits, hence 2 bytes.
  pm.rowBytes = 2;  // 8 pixels, stored unpacked
  pm.bounds = {0, 0, 2, 8};
  pm.pixelSize = 2;
  pm.cmpSize = 2;
  pm.colors = kPalette;
  b.IndexedPixMapRecord(0x90, pm);
  // Two bits per pixel from the top: 0x1B is 00 01 10 11, so indices 0 1 2 3, and 0xE4 is the
  // reverse.
  b.Raw({0x1B, 0xE4, 0x00, 0xFF});  // indices 0 1 2 3 3 2 1 0 / 0 0 0 0 3 3 3 3
  ScratchDir dir;
  Save(dir.Path("in.pict"), b.EndPic().Take());
  const RunResult r = Pict2Png({dir.Path("in.pict"), dir.Path("out.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage got;
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("out.png"), &got, &header));
  EXPECT_EQ(header.colourType, 3);
  EXPECT_EQ(header.bitDepth, 4);
  RgbImage want;
  want.width = 8;
  want.height = 2;
  // The expected indices of both rows in one list, eight per row, looked up in the palette as the
  // image should show them.
  for (int i : {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 0, 0, 3, 3, 3, 3}) {
    want.rgb.insert(want.rgb.end(), {static_cast<std::uint8_t>(kPalette[i].red >> 8),
                                     static_cast<std::uint8_t>(kPalette[i].green >> 8),
                                     static_cast<std::uint8_t>(kPalette[i].blue >> 8)});
  }
  EXPECT_EQ(FirstDifference(got, want), "");
}

// Rows go to the encoder as they arrive: converting a 4000 x 6000 picture
// (24 MB of 8-bit pixels, 72 MB as RGB) takes memory for a row, not the image.
TEST(Pict2PngTest, MemoryStaysInProportionToOneRow) {
  constexpr std::uint16_t kWidth = 4000, kHeight = 6000;
  PictureBuilder b(2);
  b.Start({0, 0, kHeight, kWidth});
  PictureBuilder::PixMap pm;
  pm.rowBytes = kWidth;
  pm.bounds = {0, 0, kHeight, kWidth};
  pm.colors = kPalette;
  b.IndexedPixMapRecord(0x98, pm);
  // Each row repeats a single index, so it packs to very little and the input file stays small
  // although the decoded image is large.
  for (int y = 0; y < kHeight; ++y) b.PackedRow(kWidth, pictest::PackBits(Bytes(kWidth, static_cast<std::uint8_t>(y % 4))));
  ScratchDir dir;
  Save(dir.Path("big.pict"), b.EndPic().Take());
  // A small conversion gives the memory that the program and its libraries take anyway. Only what
  // the big picture needs beyond that is measured.
  const RunResult small = Pict2Png({Corpus("tm_mire16.pict"), dir.Path("small.png")});
  ASSERT_EQ(small.status, 0) << small.err;
  // Both encoders are tried, since either one could collect rows on its own.
  for (const char* output : {"big.png", "big.ppm"}) {
    const RunResult r = Pict2Png({dir.Path("big.pict"), dir.Path(output)});
    ASSERT_EQ(r.status, 0) << r.err;
    // The limit of 8 MB lies well below the 24 MB of indexed pixels, so keeping even the undecoded
    // image in memory would exceed it.
    EXPECT_LT(r.maxResidentKb - small.maxResidentKb, 8 * 1024) << output << ": " << r.maxResidentKb << " KB";
  }
}

TEST(Pict2PngTest, InfoReportsWhatTheFilterSentAndWritesNothing) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), IndexedPicture(true, false));
  const RunResult r = Pict2Png({"--info", dir.Path("in.pict")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Three lines give two scan-line breaks and one section-end break: the last line is followed by
  // the end of the section instead of an ordinary break.
  const std::map<std::string, std::string> want = {
      {"open result", "0"},       {"filter name", "Macintosh PICT"}, {"image flags", "8"},
      {"image width", "10"},      {"image length", "3"},             {"bits per pixel", "8"},
      {"resolution", "72 x 72 dpi"}, {"palette entries", "4"},       {"output width", "10"},
      {"lines delivered", "3"},   {"scan-line breaks", "2"},         {"section-end breaks", "1"},
      {"bailed out", "no"},       {"frame", "top 0 left 0 bottom 3 right 10 (10 x 3)"},
  };
  for (const auto& [name, value] : want) EXPECT_EQ(Field(r.out, name), value) << name;
  // The directory must hold the input alone, so neither an image nor a temporary file may appear.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"in.pict"});
}

// Pausing saves the position, reads a line ahead, restores and goes on;
// pict2png itself checks that the line after the restore is the one it read
// ahead, and the image must be the same as without pauses.
TEST(Pict2PngTest, PausingAndResumingChangesNothing) {
  for (const char* name : {"tm_1.pict", "tm_P564B1400.pict", "tm_food.pct", "qdv_DiskMode_SCSI.PICT", "tm_mire16.pict"}) {
    SCOPED_TRACE(name);
    const RunResult plain = Pict2Png({Corpus(name), "-"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    RgbImage image;
    ASSERT_TRUE(ParsePnm(plain.out, &image)) << "standard output is not netpbm";
    // A pause at each break puts a save and restore between all lines; 7 leaves longer stretches
    // of plain reading between them.
    for (const char* every : {"1", "7"}) {
      const RunResult paused = Pict2Png({"--pause-every", every, Corpus(name), "-"});
      ASSERT_EQ(paused.status, 0) << paused.err;
      // A plain truth test, because EXPECT_EQ would print both binary images when they differ.
      EXPECT_TRUE(paused.out == plain.out) << "--pause-every " << every << " changed the image";
    }
    const RunResult info = Pict2Png({"--info", "--pause-every", "1", Corpus(name)});
    // With a pause at each break the two counts must agree. Breaks met while looking ahead are not
    // counted, otherwise there would be more breaks than pauses.
    EXPECT_EQ(Field(info.out, "pauses"), Field(info.out, "scan-line breaks"));
    // Zero on both sides would satisfy the comparison above without a single pause having
    // happened.
    EXPECT_NE(Field(info.out, "pauses"), "0");
  }
}

TEST(Pict2PngTest, StandardOutputTakesAnyFormat) {
  const RunResult png = Pict2Png({"--format", "png", Corpus("tm_VENUS.PCT"), "-"});
  ASSERT_EQ(png.status, 0) << png.err;
  // The PNG signature contains a carriage return and line feeds, so it also shows that standard
  // output passes bytes through unchanged.
  EXPECT_EQ(png.out.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const RunResult pbm = Pict2Png({Corpus("qdv_DiskMode_SCSI.PICT"), "-"});
  EXPECT_EQ(pbm.out.substr(0, 2), "P4");  // bilevel pictures go out as PBM
  const RunResult pgm = Pict2Png({"--format", "pgm", Corpus("tm_VENUS.PCT"), "-"});
  RgbImage grey;
  char kind = 0;
  ASSERT_TRUE(ParsePnm(pgm.out, &grey, &kind));
  // The digit 5 is the netpbm mark for binary greyscale, so the colours were reduced as --format
  // pgm asks.
  EXPECT_EQ(kind, '5');
  EXPECT_EQ(grey.width, 300u);
}

// The statuses expected here are 2 for wrong usage, 3 for no bitmap, 4 for corrupt data, 5 for a
// file that cannot be read or written, and 7 for a library that cannot be used.
TEST(Pict2PngTest, EachFailureHasItsStatusAndMessageAndLeavesNoOutput) {
  ScratchDir dir;
  Save(dir.Path("corrupt.pict"), CorruptPicture());
  Save(dir.Path("empty.pict"), EmptyPicture());
  Save(dir.Path("good.pict"), IndexedPicture(true, false));
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } kCases[] = {
      {{}, 2, "no input picture named"},
      {{"--frobnicate", dir.Path("good.pict")}, 2, "unknown option --frobnicate"},
      {{"--type", "1234", dir.Path("good.pict")}, 2, "--type takes 1510, 1506 or 5004"},
      {{"--pause-every", "0", dir.Path("good.pict")}, 2, "--pause-every takes"},
      {{"-o", dir.Path("x.png"), dir.Path("good.pict"), dir.Path("corrupt.pict")}, 2, "--output takes exactly one input"},
      {{dir.Path("missing.pict"), dir.Path("out.png")}, 5, "cannot read: No such file or directory"},
      {{dir.dir(), dir.Path("out.png")}, 5, "cannot read: Is a directory"},
      {{dir.Path("good.pict"), dir.Path("no/such/dir/out.png")}, 5, "cannot write"},
      {{Corpus("tm_4.pict"), dir.Path("out.png")}, 3, "no bitmap the filter can deliver (result -7)"},
      {{dir.Path("corrupt.pict"), dir.Path("out.png")}, 4, "corrupt bitmap data after line 1 (result -1)"},
      {{"--pause-every", "1", dir.Path("corrupt.pict"), dir.Path("out.ppm")}, 4, "corrupt bitmap data"},
      {{dir.Path("empty.pict"), dir.Path("out.png")}, 3, "the bitmap is empty (12 x 0), nothing to write"},
  };
  for (const auto& k : kCases) {
    std::string joined;
    for (const std::string& a : k.args) joined += " " + a;
    SCOPED_TRACE(joined);
    const RunResult r = Pict2Png(k.args);
    EXPECT_EQ(r.status, k.status);
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    // Scripts can rely on exactly one line for each failure, so a second message or a missing
    // newline is an error too.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line on standard error";
    // A left-over output or partial file would show up in this list. The corrupt picture matters
    // most here, because its output has already been started when the reading fails.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"corrupt.pict", "empty.pict", "good.pict"}));
  }
  // Two ways for the library to be unusable: a path that does not exist, and an existing file that
  // is a picture and not a library.
  const RunResult lib = RunProgram({PICT2PNG_PATH, "--library", dir.Path("nothing.so"), dir.Path("good.pict")});
  EXPECT_EQ(lib.status, 7) << lib.err;
  const RunResult notFilter = RunProgram({PICT2PNG_PATH, "--library", dir.Path("good.pict"), dir.Path("good.pict")});
  EXPECT_EQ(notFilter.status, 7) << notFilter.err;
}

TEST(Pict2PngTest, SeveralInputsGoOnPastBadOnesAndEndWithTheWorstStatus) {
  ScratchDir dir;
  ScratchDir out;
  Save(dir.Path("a.pict"), IndexedPicture(true, false));
  Save(dir.Path("b.pict"), BitmapPicture(true));
  Save(dir.Path("corrupt.pict"), CorruptPicture());
  // The bad inputs stand between two good ones, so b.png can appear only if the run goes on after
  // them.
  const RunResult r = Pict2Png({"-d", out.dir(), dir.Path("a.pict"), Corpus("tm_4.pict"), dir.Path("corrupt.pict"),
                                dir.Path("b.pict")});
  // The last input succeeds, so this also shows that the exit status is not simply that of the
  // last file.
  EXPECT_EQ(r.status, 4);  // corrupt (4) is worse than no bitmap (3)
  EXPECT_EQ(out.Files(), (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_NE(r.err.find("tm_4.pict: no bitmap"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("corrupt.pict: corrupt"), std::string::npos) << r.err;

  // The worst input stands in the middle and one with the milder status 3 comes last, so the order
  // of the inputs must not decide the result.
  const RunResult withMissing = Pict2Png({"-d", out.dir(), dir.Path("a.pict"), dir.Path("missing.pict"), Corpus("tm_4.pict")});
  EXPECT_EQ(withMissing.status, 5);
}

TEST(Pict2PngTest, HelpAndVersion) {
  const RunResult help = Pict2Png({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: pict2png"), std::string::npos);
  const RunResult version = Pict2Png({"--version"});
  EXPECT_EQ(version.status, 0);
  // PICT2PNG_VERSION has to be a string literal, as it is joined to the text before it at compile
  // time.
  EXPECT_NE(version.out.find("pict2png " PICT2PNG_VERSION), std::string::npos);
  EXPECT_NE(version.out.find("filter library"), std::string::npos);
  // The line about the filter library could also hold an error text; this makes sure that it does
  // not.
  EXPECT_EQ(version.out.find("cannot"), std::string::npos) << version.out;
}

// Nothing leaks and nothing reads astray on any path: conversions with
// pauses, no bitmap, corrupt data, an unreadable input, an unwritable output.
TEST(Pict2PngTest, CleanUnderValgrindOnEveryPath) {
#if defined(PICT2PNG_SANITIZED_BUILD)
  GTEST_SKIP() << "valgrind does not run sanitized programs";
#endif
  ScratchDir dir;
  ScratchDir out;
  Save(dir.Path("corrupt.pict"), CorruptPicture());
  // Leaks of each kind count as errors, and errors turn the exit status into 99, a value that none
  // of the expected statuses here uses.
  const std::vector<std::string> base = {PICT2PNG_VALGRIND, "--quiet", "--leak-check=full", "--show-leak-kinds=all",
                                         "--errors-for-leak-kinds=all", "--error-exitcode=99", PICT2PNG_PATH,
                                         "--library", PICTFILTER_LIBRARY_PATH};
  // Puts the valgrind command and the explicit library path in front of the arguments. It runs
  // pict2png directly under valgrind, so its exit status passes through when valgrind finds
  // nothing.
  auto with = [&base](std::vector<std::string> args) {
    args.insert(args.begin(), base.begin(), base.end());
    return args;
  };
  // One run covers good pictures with pauses, a picture without a bitmap, corrupt data and a
  // missing input. Anything one file leaves behind would still be there when the next is
  // converted.
  const RunResult many = RunProgram(with({"--pause-every", "5", "-d", out.dir(), Corpus("tm_1.pict"),
                                   Corpus("qdv_DiskMode_SCSI.PICT"), Corpus("tm_food.pct"), Corpus("tm_4.pict"),
                                   dir.Path("corrupt.pict"), dir.Path("missing.pict")}));
  EXPECT_EQ(many.status, 5) << many.err;  // 99 would be valgrind's
  // Here the output fails while the filter is in the middle of reading, so the picture has to be
  // closed and released early.
  const RunResult unwritable = RunProgram(with({Corpus("tm_VENUS.PCT"), dir.Path("no/dir/out.png")}));
  EXPECT_EQ(unwritable.status, 5) << unwritable.err;
  const RunResult info = RunProgram(with({"--info", Corpus("tm_16bit.pict")}));
  EXPECT_EQ(info.status, 0) << info.err;
  // Valgrind starts its messages with "==", and --quiet leaves only those about errors, so the
  // mark must not occur at all.
  for (const RunResult* r : {&many, &unwritable, &info}) EXPECT_EQ(r->err.find("=="), std::string::npos) << r->err;
}

// Every real picture with a bitmap converts; those without give -7's status.
TEST(Pict2PngCorpusTest, EveryRealPictureConvertsOrHasNoBitmap) {
  std::ifstream tsv(Corpus("SOURCES.tsv"));
  ASSERT_TRUE(tsv.good());
  std::string line;
  std::getline(tsv, line);
  std::vector<std::string> header;
  {
    std::istringstream cols(line);
    std::string c;
    while (std::getline(cols, c, '\t')) header.push_back(c);
  }
  // The column is looked up by its title, so the table may gain or reorder columns. If the title
  // is absent the result equals the number of columns, and the assertion below stops the test.
  const auto column = std::find(header.begin(), header.end(), "first_bitmap") - header.begin();
  ASSERT_LT(static_cast<std::size_t>(column), header.size());
  ScratchDir out;
  int withBitmap = 0, without = 0;
  while (std::getline(tsv, line)) {
    std::vector<std::string> cols;
    std::istringstream in(line);
    std::string c;
    while (std::getline(in, c, '\t')) cols.push_back(c);
    // Lines too short to have the column, such as an empty one, are skipped.
    if (cols.size() <= static_cast<std::size_t>(column)) continue;
    SCOPED_TRACE(cols[0]);
    const bool hasBitmap = cols[column] != "none";
    // Each picture goes to the same output name, which is why the file is removed at the end of
    // each round.
    const RunResult r = Pict2Png({Corpus(cols[0]), out.Path("out.png")});
    if (hasBitmap) {
      ++withBitmap;
      EXPECT_EQ(r.status, 0) << r.err;
      RgbImage got;
      PngHeader png;
      EXPECT_TRUE(ReadPng(out.Path("out.png"), &got, &png));
      // The product is zero if either side is, so one test covers both dimensions.
      EXPECT_GT(got.width * got.height, 0u);
    } else {
      ++without;
      EXPECT_EQ(r.status, 3);
      EXPECT_NE(r.err.find("no bitmap the filter can deliver (result -7)"), std::string::npos) << r.err;
    }
    // Without this, an image from an earlier round could be taken for the result of a later
    // picture. Where no output was written the call just fails, which does no harm.
    std::remove(out.Path("out.png").c_str());
  }
  // An empty table or one with a single kind of picture would otherwise pass without having tested
  // both outcomes.
  EXPECT_GT(withBitmap, 0);
  EXPECT_GT(without, 0);
}

}  // namespace
}  // namespace p2ptest
