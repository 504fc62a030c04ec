// pict2png as a user runs it: file types, the image kinds, pauses with
// resume, --info, standard output, exit statuses and messages, several inputs
// with the summary, -q and -v, and valgrind on every path. Pictures are built
// with the project's picture builder unless they come from the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "containers/tests/resource_fork_writer.h"
#include "host/library_loader.h"
#include "include/pictfilter/pictfilter.h"
#include "pict2png/tests/cli_pictures.h"
#include "pict2png/tests/test_images.h"
#include "pict2png/tests/tool_runner.h"
#include "support/corpus_location.h"
#include "support/picture_builder.h"

namespace p2ptest {
namespace {

using pictest::Bytes;
using pictest::PictureBuilder;
using pictest::Rect;
using pict2png::LoadedLibrary;

TEST(Pict2PngTest, DetectsTheFileTypeAndDecodesEachLayout) {
  const struct {
    const char* name;
    Bytes picture;
    const char* type;
    RgbImage pixels;
  } kCases[] = {
      {"v2 behind the file header", IndexedPicture(true, false), "1506", IndexedPixels()},
      {"v2 behind MacBinary and file headers", IndexedPicture(true, true), "1506", IndexedPixels()},
      {"v2 without header", IndexedPicture(false, false), "5004", IndexedPixels()},
      {"v1 behind the file header", BitmapPicture(true), "1510", BitmapPixels()},
      {"v1 without header", BitmapPicture(false), "5004", BitmapPixels()},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    ScratchDir dir;
    Save(dir.Path("in.pict"), k.picture);
    const RunResult info = Pict2Png({"--info", dir.Path("in.pict")});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(Field(info.out, "file type").substr(0, 4), k.type);
    EXPECT_EQ(Field(info.out, "file type").find("MacBinary") != std::string::npos,
              std::string(k.name).find("MacBinary") != std::string::npos);

    const RunResult r = Pict2Png({dir.Path("in.pict"), dir.Path("out.ppm")});
    ASSERT_EQ(r.status, 0) << r.err;
    RgbImage got;
    ASSERT_TRUE(ReadPnm(dir.Path("out.ppm"), &got));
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
    EXPECT_EQ(r.status, 3) << type << " " << file << ": " << r.err;
  }
  const RunResult right = Pict2Png({"--type", "5004", dir.Path("bare.pict"), dir.Path("out.png")});
  EXPECT_EQ(right.status, 0) << right.err;
}

// Stored rows wider than the picture (srcRect narrower than the bounds):
// the padding columns are not part of the image.
TEST(Pict2PngTest, RowPaddingIsNotPartOfTheImage) {
  PictureBuilder b(2);
  b.Start({0, 0, 3, 10});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 12;
  pm.bounds = {0, 0, 3, 12};
  pm.srcRect = {0, 0, 3, 10};  // two padding columns
  pm.colors = kPalette;
  b.IndexedPixMapRecord(0x98, pm);
  for (int y = 0; y < 3; ++y) {
    Bytes row;
    for (int x = 0; x < 12; ++x) row.push_back(static_cast<std::uint8_t>((x + 3 * y) % 4));
    b.PackedRow(12, pictest::PackBits(row));
  }
  ScratchDir dir;
  Save(dir.Path("in.pict"), b.EndPic().Take());
  const RunResult r = Pict2Png({dir.Path("in.pict"), dir.Path("out.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage got;
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("out.png"), &got, &header));
  EXPECT_EQ(header.colourType, 3);  // palette
  EXPECT_EQ(header.bitDepth, 8);
  RgbImage want = IndexedPixels();
  RgbImage cut;
  cut.width = 10;
  cut.height = 3;
  for (std::uint32_t y = 0; y < 3; ++y) {
    cut.rgb.insert(cut.rgb.end(), want.rgb.begin() + y * 36, want.rgb.begin() + y * 36 + 30);
  }
  EXPECT_EQ(FirstDifference(got, cut), "");
}

TEST(Pict2PngTest, OneBitPicturesBecomeOneBitGreyPngsWithSetBitsBlack) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), BitmapPicture(true));
  const RunResult r = Pict2Png({dir.Path("in.pict")});  // default name beside the input
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage got;
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("in.png"), &got, &header));
  EXPECT_EQ(header.colourType, 0);
  EXPECT_EQ(header.bitDepth, 1);
  EXPECT_EQ(FirstDifference(got, BitmapPixels()), "");
}

// 2-bit pixels arrive widened to 4 bits: a 4-bit palette PNG.
TEST(Pict2PngTest, TwoBitPicturesBecomeFourBitPalettePngs) {
  PictureBuilder b(2);
  b.Start({0, 0, 2, 8});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 2;  // 8 pixels, stored unpacked
  pm.bounds = {0, 0, 2, 8};
  pm.pixelSize = 2;
  pm.cmpSize = 2;
  pm.colors = kPalette;
  b.IndexedPixMapRecord(0x90, pm);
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
  for (int y = 0; y < kHeight; ++y) b.PackedRow(kWidth, pictest::PackBits(Bytes(kWidth, static_cast<std::uint8_t>(y % 4))));
  ScratchDir dir;
  Save(dir.Path("big.pict"), b.EndPic().Take());
  Save(dir.Path("small.pict"), IndexedPicture(true, false));
  const RunResult small = Pict2Png({dir.Path("small.pict"), dir.Path("small.png")});
  ASSERT_EQ(small.status, 0) << small.err;
  for (const char* output : {"big.png", "big.ppm"}) {
    const RunResult r = Pict2Png({dir.Path("big.pict"), dir.Path(output)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.maxResidentKb - small.maxResidentKb, 8 * 1024) << output << ": " << r.maxResidentKb << " KB";
  }
}

// --info describes the picture for a person (and, with --json, a script);
// the filter's own record only comes with -v.
TEST(Pict2PngTest, InfoDescribesThePictureAndWritesNothing) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), RichPicture());
  const RunResult r = Pict2Png({"--info", "--first-bitmap", dir.Path("in.pict")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, std::string> want = {
      {"file type", "1506 Macintosh (PICT2) (version 2, file header), detected"},
      {"version", "2"},
      {"frame", "top 0 left 0 bottom 3 right 12 (12 x 3)"},
      {"resolution", "72 x 72 dpi"},
      {"bitmap", "8-bit indexed PixMap, 12 x 3, 1 band (PackBitsRect)"},
      {"palette", "4 entries"},
      {"also holds", "2 drawing opcodes, 1 text opcode, 1 comment, 0 QuickTime images, 1 further bitmap (10 opcodes in all)"},
      {"warnings", "also holds 2 drawing commands and 1 text opcode, not rendered; "
                   "holds 1 further bitmap beyond the delivered image, not delivered"},
  };
  for (const auto& [name, value] : want) EXPECT_EQ(Field(r.out, name), value) << name;
  EXPECT_EQ(Field(r.out, "open result"), "<missing open result>");
  EXPECT_EQ(r.err, "");  // --info reports warnings, it does not warn

  const RunResult v = Pict2Png({"--info", "--first-bitmap", "-v", dir.Path("in.pict")});
  const std::map<std::string, std::string> record = {
      {"open result", "0"},     {"filter name", "Macintosh PICT"}, {"image flags", "8"},
      {"image width", "12"},    {"image length", "3"},             {"bits per pixel", "8"},
      {"lines delivered", "3"}, {"scan-line breaks", "2"},         {"section-end breaks", "1"},
      {"bailed out", "no"},
  };
  for (const auto& [name, value] : record) EXPECT_EQ(Field(v.out, name), value) << name;

  Save(dir.Path("vector.pict"), VectorPicture());
  const RunResult json = Pict2Png({"--info", "--json", "--first-bitmap", dir.Path("in.pict"), dir.Path("vector.pict")});
  EXPECT_EQ(json.status, 3);
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 2) << json.out;  // one object per input
  const std::string first = json.out.substr(0, json.out.find('\n'));
  for (const char* part : {"{\"file\":", "\"version\":2", "\"resolution\":{\"h\":72,\"v\":72}",
                           "\"bitmap\":{\"kind\":\"indexed PixMap\",\"opcode\":\"PackBitsRect\",\"pixelSize\":8,"
                           "\"width\":12,\"height\":3,\"bands\":1,\"rowsWithData\":3}",
                           "\"alsoHolds\":{\"opcodes\":10,\"drawing\":2,\"text\":1,\"comments\":1,\"quickTime\":0,"
                           "\"furtherBitmaps\":1}"}) {
    EXPECT_NE(first.find(part), std::string::npos) << part << " in " << first;
  }
  EXPECT_NE(json.out.find("\"bitmap\":null", first.size()), std::string::npos) << json.out;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"in.pict", "vector.pict"}));
}

// --info --json names the format as an archive's registry does, by version
// and file header, and the converter that said so.
TEST(Pict2PngTest, InfoNamesTheFormatIdentityAndTheConverter) {
  ScratchDir dir;
  const std::string version = Pict2Png({"--version"}).out;  // "pict2png X.Y.Z\n..."
  const std::string converter =
      "\"converter\":{\"name\":\"pict2png\",\"version\":\"" + version.substr(9, version.find('\n') - 9) + "\"}";
  const struct {
    const char* file;
    Bytes bytes;
    const char* format;
  } kCases[] = {
      {"v2.pict", IndexedPicture(true, false),
       "\"format\":{\"name\":\"PICT version 2, with file header\",\"pronom\":\"fmt/341\",\"mediaType\":\"image/x-pict\"}"},
      {"v1.pict", BitmapPicture(true), "\"format\":{\"name\":\"PICT version 1, with file header\",\"pronom\":\"x-fmt/80\""},
      {"bare.pict", IndexedPicture(false, false),
       "\"format\":{\"name\":\"PICT version 2, without file header (the form a 'PICT' resource holds)\",\"pronom\":null"},
      {"bare1.pict", BitmapPicture(false), "\"name\":\"PICT version 1, without file header"},
      {"mb.bin", IndexedPicture(true, true), "\"name\":\"PICT version 2, with file header, behind a MacBinary header\",\"pronom\":\"fmt/341\""},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.file);
    Save(dir.Path(k.file), k.bytes);
    const RunResult r = Pict2Png({"--info", "--json", dir.Path(k.file)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(k.format), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(converter), std::string::npos) << r.out;
  }
  const RunResult text = Pict2Png({"--info", dir.Path("v2.pict")});
  EXPECT_EQ(Field(text.out, "format"), "PICT version 2, with file header (PRONOM fmt/341)");
}

// Pausing saves the position, reads a line ahead, restores and goes on;
// pict2png itself checks that the line after the restore is the one it read
// ahead, and the image must be the same as without pauses.
TEST(Pict2PngTest, PausingAndResumingChangesNothing) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  for (const char* name : {"tm_1.pict", "tm_P564B1400.pict", "tm_food.pct", "qdv_DiskMode_SCSI.PICT", "tm_mire16.pict"}) {
    SCOPED_TRACE(name);
    const RunResult plain = Pict2Png({Corpus(name), "-"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    RgbImage image;
    ASSERT_TRUE(ParsePnm(plain.out, &image)) << "standard output is not netpbm";
    for (const char* every : {"1", "7"}) {
      const RunResult paused = Pict2Png({"--pause-every", every, Corpus(name), "-"});
      ASSERT_EQ(paused.status, 0) << paused.err;
      EXPECT_TRUE(paused.out == plain.out) << "--pause-every " << every << " changed the image";
    }
    const RunResult info = Pict2Png({"--info", "-v", "--pause-every", "1", Corpus(name)});
    EXPECT_EQ(Field(info.out, "pauses"), Field(info.out, "scan-line breaks"));
    EXPECT_NE(Field(info.out, "pauses"), "0");
  }
}

TEST(Pict2PngTest, StandardOutputTakesAnyFormat) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  const RunResult png = Pict2Png({"--format", "png", Corpus("tm_VENUS.PCT"), "-"});
  ASSERT_EQ(png.status, 0) << png.err;
  EXPECT_EQ(png.out.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const RunResult pbm = Pict2Png({Corpus("qdv_DiskMode_SCSI.PICT"), "-"});
  EXPECT_EQ(pbm.out.substr(0, 2), "P4");  // bilevel pictures go out as PBM
  const RunResult pgm = Pict2Png({"--format", "pgm", Corpus("tm_VENUS.PCT"), "-"});
  RgbImage grey;
  char kind = 0;
  ASSERT_TRUE(ParsePnm(pgm.out, &grey, &kind));
  EXPECT_EQ(kind, '5');
  EXPECT_EQ(grey.width, 300u);
}

// Every refusal: its status, its one line on standard error, and not a
// file written anywhere (inputs and outputs share the directory).
TEST(Pict2PngTest, EachFailureHasItsStatusAndMessageAndLeavesNoOutput) {
  ScratchDir dir;
  Save(dir.Path("corrupt.pict"), CorruptPicture());
  Save(dir.Path("empty.pict"), EmptyPicture());
  Save(dir.Path("good.pict"), IndexedPicture(true, false));
  Save(dir.Path("rich.pict"), RichPicture());
  Save(dir.Path("vector.pict"), VectorPicture());
  std::filesystem::create_directories(dir.Path("a"));
  std::filesystem::create_directories(dir.Path("b"));
  Save(dir.Path("a/x.pict"), IndexedPicture(true, false));
  Save(dir.Path("b/x.pict"), IndexedPicture(true, false));
  const auto before = dir.Files();
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } kCases[] = {
      // The command line, refused before anything is read or written.
      {{"--frobnicate", dir.Path("good.pict")}, 2, "unknown option --frobnicate (try --help)"},
      {{"-Z", dir.Path("good.pict")}, 2, "unknown option -Z"},
      {{dir.Path("good.pict"), "--output"}, 2, "--output needs a value"},
      {{"--type", "1234", dir.Path("good.pict")}, 2, "--type takes v1 (1510), v2 (1506) or bare (5004)"},
      {{"--pause-every", "0", dir.Path("good.pict")}, 2, "--pause-every takes a count of lines from 1"},
      {{"--threads", "many", dir.Path("good.pict")}, 2, "--threads takes a count from 1 to 1024 (more than 16 run as 16)"},
      {{"--id", "x", dir.Path("good.pict")}, 2, "--id takes a resource id"},
      {{"--json", dir.Path("good.pict")}, 2, "--json goes with --info"},
      {{"-o", dir.Path("x.png"), dir.Path("good.pict"), dir.Path("rich.pict")}, 2, "--output takes exactly one input"},
      {{dir.Path("good.pict"), dir.Path("out.jpg")}, 2,
       "cannot write .jpg files: the output formats are png, ppm, pgm, pbm, pnm, svg and pdf"},
      {{"--output=" + dir.Path("out.GIF"), dir.Path("good.pict")}, 2, "cannot write .gif files"},
      {{"-d", dir.Path("out"), dir.Path("a/x.pict"), dir.Path("b/x.pict")}, 2,
       "b/x.pict would both write " /* DIR/out/x.png */},
      {{"-", dir.Path("good.pict"), "-"}, 2, "standard input can be read only once"},
      {{"-d", dir.Path("good.pict/sub"), dir.Path("good.pict"), dir.Path("rich.pict")}, 5,
       "cannot create the output directory"},
      // Inputs that cannot be read, outputs that cannot be written.
      {{dir.Path("missing.pict"), dir.Path("out.png")}, 5, "missing.pict: cannot read: No such file or directory"},
      {{dir.dir(), dir.Path("out.png")}, 5, "cannot read: Is a directory"},
      {{dir.Path("good.pict"), dir.Path("no/such/dir/out.png")}, 5, "cannot write"},
      // Pictures without a bitmap to give, each with its cause.
      {{}, 3, "standard input: an empty file"},
      {{"--first-bitmap", dir.Path("vector.pict"), dir.Path("out.png")}, 3,
       "vector.pict: a PICT picture that holds only drawing commands (1 drawing opcode, 0 text opcodes); drop "
       "--first-bitmap to draw it"},
      {{dir.Path("empty.pict"), dir.Path("out.png")}, 3, "the bitmap is empty (12 x 0), nothing to write"},
      // --strict: what would have been written with a warning is not.
      {{"--strict", dir.Path("corrupt.pict"), dir.Path("out.png")}, 4, "corrupt bitmap data after row 1 of 4 (result -1)"},
      {{"--strict", "--pause-every", "1", dir.Path("corrupt.pict"), dir.Path("out.ppm")}, 4, "corrupt bitmap data"},
      {{"--strict", "--first-bitmap", dir.Path("rich.pict"), dir.Path("out.png")}, 1,
       "rich.pict: also holds 2 drawing commands and 1 text opcode, not rendered (--strict)"},
  };
  for (const auto& k : kCases) {
    std::string joined;
    for (const std::string& a : k.args) joined += " " + a;
    SCOPED_TRACE(joined);
    const RunResult r = Pict2Png(k.args);
    EXPECT_EQ(r.status, k.status);
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("pict2png: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line on standard error";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.Files(), before);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out"))) << "an output directory made for nothing";
  }
  const RunResult lib = RunProgram({PICT2PNG_PATH, "--library", dir.Path("nothing.so"), dir.Path("good.pict")});
  EXPECT_EQ(lib.status, 7) << lib.err;
  const RunResult notFilter = RunProgram({PICT2PNG_PATH, "--library", dir.Path("good.pict"), dir.Path("good.pict")});
  EXPECT_EQ(notFilter.status, 7) << notFilter.err;
  EXPECT_EQ(dir.Files(), before);
}

TEST(Pict2PngTest, SeveralInputsGoOnPastBadOnesAndEndWithTheWorstStatus) {
  ScratchDir dir;
  ScratchDir out;
  Save(dir.Path("a.pict"), IndexedPicture(true, false));
  Save(dir.Path("b.pict"), BitmapPicture(true));
  Save(dir.Path("corrupt.pict"), CorruptPicture());
  Save(dir.Path("rich.pict"), RichPicture());
  Save(dir.Path("vector.pict"), VectorPicture());
  const std::vector<std::string> inputs = {dir.Path("a.pict"), dir.Path("vector.pict"), dir.Path("corrupt.pict"),
                                           dir.Path("rich.pict"), dir.Path("b.pict")};
  auto with = [&](std::vector<std::string> options) {
    options.push_back("--first-bitmap");
    options.insert(options.end(), inputs.begin(), inputs.end());
    return Pict2Png(options);
  };
  const RunResult r = with({"-d", out.dir()});
  EXPECT_EQ(r.status, 4);  // corrupt (4) is worse than no bitmap (3)
  // The corrupt picture keeps its first row; the warning does not stop rich.pict.
  EXPECT_EQ(out.Files(), (std::vector<std::string>{"a.png", "b.png", "corrupt.png", "rich.png"}));
  const std::vector<std::string> lines = {
      "pict2png: " + dir.Path("vector.pict") + ": a PICT picture that holds only drawing commands",
      "pict2png: " + dir.Path("corrupt.pict") + ": corrupt bitmap data after row 1 of 4 (result -1): rows 2 to 4 left blank",
      "pict2png: " + dir.Path("rich.pict") + ": warning: also holds 2 drawing commands and 1 text opcode, not rendered",
      "pict2png: " + dir.Path("rich.pict") + ": warning: holds 1 further bitmap beyond the delivered image",
      "pict2png: 3 converted, 2 failed, 1 with warnings\n",  // the corrupt picture failed, though written
  };
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = r.err.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\nin\n" << r.err;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 5) << r.err;

  // -q: the errors alone; -v: a line of details for each picture.
  const RunResult quiet = with({"-q", "-d", out.dir()});
  EXPECT_EQ(quiet.status, 4);
  EXPECT_EQ(std::count(quiet.err.begin(), quiet.err.end(), '\n'), 2) << quiet.err;
  EXPECT_EQ(quiet.err.find("warning"), std::string::npos) << quiet.err;
  EXPECT_EQ(quiet.err.find("converted"), std::string::npos) << quiet.err;
  const RunResult verbose = with({"-v", "-d", out.dir()});
  EXPECT_NE(verbose.err.find("a.pict: version 2, " + std::to_string(IndexedPicture(true, false).size()) +
                             " bytes, 8-bit indexed PixMap 12 x 3, 1 band, filter result 0 -> " + out.Path("a.png")),
            std::string::npos)
      << verbose.err;
  EXPECT_NE(verbose.err.find("b.pict: version 1, "), std::string::npos) << verbose.err;
  EXPECT_NE(verbose.err.find("1-bit BitMap 16 x 3, 1 band, filter result 0"), std::string::npos) << verbose.err;
  EXPECT_NE(verbose.err.find("vector.pict: version 2, " + std::to_string(VectorPicture().size()) +
                             " bytes, no bitmap, 0 bands, filter result -7\n"),
            std::string::npos)
      << verbose.err;
  EXPECT_NE(verbose.err.find("corrupt.pict: version 2, "), std::string::npos) << verbose.err;

  const RunResult withMissing = Pict2Png({"--first-bitmap", "-d", out.dir(), dir.Path("a.pict"), dir.Path("missing.pict"), dir.Path("vector.pict")});
  EXPECT_EQ(withMissing.status, 5);
  EXPECT_NE(withMissing.err.find("pict2png: 1 converted, 2 failed, 0 with warnings\n"), std::string::npos) << withMissing.err;
}

// Several inputs convert on several threads at once: the same files, the
// same messages in the same order, the same status as on one thread. The
// batch mixes good pictures, failures, warnings, a missing file, drawing, and
// containers whose resources' outputs collide with other inputs' (the first
// input in the command line's order keeps the name, whichever finishes first).
TEST(Pict2PngTest, ABatchOnSeveralThreadsWritesAndSaysWhatOneThreadDoes) {
  ScratchDir in;
  Save(in.Path("a.pict"), IndexedPicture(true, false));
  Save(in.Path("b.pict"), BitmapPicture(true));
  Save(in.Path("corrupt.pict"), CorruptPicture());
  Save(in.Path("rich.pict"), RichPicture());
  Save(in.Path("vector.pict"), VectorPicture());
  Save(in.Path("empty.pict"), EmptyPicture());
  Save(in.Path("notes.pict"), Bytes{'n', 'o', 't', 'e', 's', '\n'});
  Save(in.Path("art.rsrc"), ResourceForkWriter()
                                .Add(FourCc("PICT"), 128, IndexedPicture(false, false), "Sunset")
                                .Add(FourCc("PICT"), 129, BitmapPicture(false))
                                .Fork());
  Save(in.Path("art-128.pict"), RichPicture());  // after art.rsrc: its name is taken
  Save(in.Path("box-130.pict"), BitmapPicture(true));  // before box.rsrc: it keeps the name
  Save(in.Path("box.rsrc"), ResourceForkWriter().Add(FourCc("PICT"), 130, IndexedPicture(false, false)).Fork());
  std::vector<std::string> inputs;
  for (const char* name : {"a.pict", "vector.pict", "art.rsrc", "corrupt.pict", "missing.pict", "rich.pict",
                           "art-128.pict", "notes.pict", "box-130.pict", "empty.pict", "box.rsrc", "b.pict"}) {
    inputs.push_back(in.Path(name));
  }
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{{"-v"}, {}, {"-f", "ppm"}}) {
    ScratchDir one, four;
    auto run = [&](const std::string& threads, const ScratchDir& out) {
      std::vector<std::string> args = options;
      args.insert(args.end(), {"--threads", threads, "-d", out.dir()});
      args.insert(args.end(), inputs.begin(), inputs.end());
      RunResult r = Pict2Png(args);
      // The output folder's name is the one difference the runs may show.
      for (std::string* text : {&r.out, &r.err}) {
        for (std::size_t at; (at = text->find(out.dir())) != std::string::npos;) text->replace(at, out.dir().size(), "OUT");
      }
      return r;
    };
    const RunResult serial = run("1", one);
    const RunResult parallel = run("4", four);
    SCOPED_TRACE(serial.err);
    EXPECT_EQ(serial.status, 5);  // the missing file is the worst
    EXPECT_NE(serial.err.find("would overwrite OUT/art-128"), std::string::npos);
    EXPECT_NE(serial.err.find("would overwrite OUT/box-130"), std::string::npos);
    EXPECT_EQ(parallel.status, serial.status);
    EXPECT_EQ(parallel.out, serial.out);
    EXPECT_EQ(parallel.err, serial.err);
    ASSERT_EQ(four.Files(), one.Files());
    EXPECT_GE(one.Files().size(), 7u);
    for (const std::string& name : one.Files()) EXPECT_EQ(Slurp(four.Path(name)), Slurp(one.Path(name))) << name;
  }
}

TEST(Pict2PngTest, HelpAndVersion) {
  const RunResult help = Pict2Png({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: pict2png"), std::string::npos);
  const RunResult version = Pict2Png({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("pict2png " PICT2PNG_VERSION), std::string::npos);
  // The library it names is the one it was given, and what it says of it
  // comes from that library: its build stamp, read here in process.
  LoadedLibrary library;
  ASSERT_TRUE(library.Load(PICTFILTER_LIBRARY_PATH)) << library.error();
  const auto getInfo = reinterpret_cast<decltype(&VwGetInfo)>(library.Find("VwGetInfo"));
  ASSERT_NE(getInfo, nullptr);
  char date[12] = {}, time[9] = {};
  ASSERT_EQ(getInfo(date, VW_INFO_BUILDDATE, nullptr), 1);
  ASSERT_EQ(getInfo(time, VW_INFO_BUILDTIME, nullptr), 1);
  EXPECT_NE(version.out.find(std::string("filter library ") + PICTFILTER_LIBRARY_PATH + ", built " + date + " " + time +
                             ", check value 0x50494354\n"),
            std::string::npos)
      << version.out;
  const RunResult missing = RunProgram({PICT2PNG_PATH, "--library", "/nonexistent/libpictfilter.so", "--version"});
  EXPECT_EQ(missing.out.find(", built "), std::string::npos) << missing.out;
  EXPECT_NE(missing.out.find("filter library: /nonexistent/libpictfilter.so: "), std::string::npos) << missing.out;
}

// Nothing leaks and nothing reads astray on any path: conversions with
// pauses, no bitmap, corrupt data, an unreadable input, an unwritable output.
TEST(Pict2PngTest, CleanUnderValgrindOnEveryPath) {
#if defined(PICT2PNG_SANITIZED_BUILD)
  GTEST_SKIP() << "valgrind does not run sanitized programs";
#endif
  PICTEST_SKIP_WITHOUT_CORPUS();
  ScratchDir dir;
  ScratchDir out;
  Save(dir.Path("corrupt.pict"), CorruptPicture());
  const std::vector<std::string> base = {PICT2PNG_VALGRIND, "--quiet", "--leak-check=full", "--show-leak-kinds=all",
                                         "--errors-for-leak-kinds=all", "--error-exitcode=99", PICT2PNG_VALGRIND_SUPPRESSIONS,
                                         PICT2PNG_PATH,
                                         "--library", PICTFILTER_LIBRARY_PATH};
  auto with = [&base](std::vector<std::string> args) {
    args.insert(args.begin(), base.begin(), base.end());
    return args;
  };
  const RunResult many = RunProgram(with({"--pause-every", "5", "-d", out.dir(), Corpus("tm_1.pict"),
                                   Corpus("qdv_DiskMode_SCSI.PICT"), Corpus("tm_food.pct"), Corpus("tm_4.pict"),
                                   dir.Path("corrupt.pict"), dir.Path("missing.pict")}));
  EXPECT_EQ(many.status, 5) << many.err;  // 99 would be valgrind's
  const RunResult unwritable = RunProgram(with({Corpus("tm_VENUS.PCT"), dir.Path("no/dir/out.png")}));
  EXPECT_EQ(unwritable.status, 5) << unwritable.err;
  const RunResult info = RunProgram(with({"--info", "-v", Corpus("tm_16bit.pict")}));
  EXPECT_EQ(info.status, 0) << info.err;
  // Standard input, a container, --strict and --json.
  Save(dir.Path("rich.pict"), RichPicture());
  Save(dir.Path("art.rsrc"), ResourceForkWriter()
                                 .Add(FourCc("PICT"), 128, IndexedPicture(false, false), "Sunset")
                                 .Add(FourCc("PICT"), 129, BitmapPicture(false))
                                 .Fork());
  const RunResult piped = RunProgram(with({"-f", "png", "-", "-"}), dir.Path("rich.pict"));
  EXPECT_EQ(piped.status, 0) << piped.err;
  const RunResult container = RunProgram(with({"-d", out.dir(), dir.Path("art.rsrc")}));
  EXPECT_EQ(container.status, 0) << container.err;
  const RunResult strict = RunProgram(with({"--strict", "-d", out.dir(), dir.Path("rich.pict")}));
  EXPECT_EQ(strict.status, 0) << strict.err;  // drawn whole: nothing for --strict to refuse
  const RunResult json = RunProgram(with({"--info", "--json", dir.Path("art.rsrc"), dir.Path("rich.pict")}));
  EXPECT_EQ(json.status, 0) << json.err;
  for (const RunResult* r : {&many, &unwritable, &info, &piped, &container, &strict, &json}) {
    EXPECT_EQ(r->err.find("=="), std::string::npos) << r->err;
  }
}

}  // namespace
}  // namespace p2ptest
