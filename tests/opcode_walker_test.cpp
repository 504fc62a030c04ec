// The opcode walker: how much data each opcode family consumes, the version
// check and settle at the start of a picture, and the end of the data.
#include <gtest/gtest.h>

#include <string>

#include "pict/opcode_table.h"
#include "pict/opcode_walker.h"
#include "support/decoder_pictures.h"
#include "support/reader_harness.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// Data bytes that, if the walker took them for opcodes, would end the walk
// (0xFF is the end opcode; 0xFFFF announces a huge 32-bit length).
Bytes Filler(std::size_t n) { return Bytes(n, 0xFF); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct OpCase {
  int version;       // 1: one-byte opcodes (1510); 2: word opcodes (1506)
  std::uint16_t op;
  Bytes data;        // what must be consumed after the opcode
  std::string name;
};

// The opcode, its data, then BitsRect: the walk must stop right after BitsRect.
void ExpectConsumesExactlyItsData(const OpCase& c) {
  SCOPED_TRACE(c.name + " (version " + std::to_string(c.version) + ")");
  PictureBuilder b(c.version);
  b.Op(c.op).Raw(c.data).Op(0x90);
  const std::uint32_t end = static_cast<std::uint32_t>(b.Size());
  ReaderHarness r(b.Take(), c.version == 1 ? kFileIdPict1 : kFileIdPict2);
  EXPECT_EQ(SkipToBitmap(0, r.proc()), 0x90);
  EXPECT_EQ(r.Position(), end);
  EXPECT_TRUE(r.file().seeks.empty());
}

// Names as Inside Macintosh gives them, one per opcode of a range; reserved
// opcodes have none.
TEST(OpcodeTable, NamesEachOpcodeOfItsRanges) {
  const struct { std::uint16_t op; const char* name; } cases[] = {
      {0x00, "NOP"},          {0x07, "PnSize"},       {0x0C, "Origin"},         {0x11, "VersionOp"},
      {0x14, "FillPixPat"},   {0x17, ""},             {0x2E, "glyphState"},     {0x2F, ""},
      {0x34, "fillRect"},     {0x35, ""},             {0x7C, "fillSamePoly"},   {0x7D, ""},
      {0x90, "BitsRect"},     {0x9B, "DirectBitsRgn"}, {0xA1, "LongComment"},   {0xFF, "OpEndPic"},
      {0x0C00, "HeaderOp"},   {0x0C01, ""},           {0x8200, "CompressedQuickTime"},
      {0x8201, "UncompressedQuickTime"},              {0x8202, ""},             {0xFFFF, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(OpcodeName(c.op), c.name) << std::hex << c.op;
}

TEST(OpcodeWalker, EachOpcodeFamilyConsumesExactlyItsData) {
  std::vector<OpCase> cases;
  auto add = [&](std::uint16_t op, Bytes data, const char* name) {
    cases.push_back({1, op, data, name});
    cases.push_back({2, op, data, name});
  };
  // Fixed sizes, both ends of each range where it is a range.
  const struct { std::uint16_t first, last; std::size_t n; } fixed[] = {
      {0x00, 0x00, 0},  {0x02, 0x02, 8},  {0x03, 0x03, 2},  {0x04, 0x04, 1},  {0x05, 0x05, 2},
      {0x06, 0x07, 4},  {0x08, 0x08, 2},  {0x09, 0x0A, 8},  {0x0B, 0x0C, 4},  {0x0D, 0x0D, 2},
      {0x0E, 0x0F, 4},  {0x10, 0x10, 8},  {0x15, 0x16, 2},  {0x17, 0x19, 0},  {0x1A, 0x1B, 6},
      {0x1C, 0x1C, 0},  {0x1D, 0x1D, 6},  {0x1E, 0x1E, 0},  {0x1F, 0x1F, 6},  {0x20, 0x20, 8},
      {0x21, 0x21, 4},  {0x22, 0x22, 6},  {0x23, 0x23, 2},  {0x30, 0x37, 8},
      {0x38, 0x3F, 0},  {0x40, 0x47, 8},  {0x48, 0x4F, 0},  {0x50, 0x57, 8},  {0x58, 0x5F, 0},
      {0x60, 0x67, 12}, {0x68, 0x6F, 4},  {0x75, 0x77, 10}, {0x78, 0x7F, 0},  {0x88, 0x8F, 0},
      {0xA0, 0xA0, 2},  {0xB0, 0xCF, 0},
  };
  for (const auto& f : fixed) {
    add(f.first, Filler(f.n), "fixed");
    if (f.last != f.first) add(f.last, Filler(f.n), "fixed, range end");
  }
  // 0x24..0x27 carry a 16-bit length; 0x75..0x77 read no size word: a size
  // word in the data must not be taken as one.
  add(0x24, Cat({{0x00, 0x03}, Filler(3)}), "reserved, 16-bit length");
  add(0x27, {0x00, 0x00}, "reserved, length 0");
  add(0x76, Cat({{0x00, 0x04}, Filler(8)}), "reserved, no size word");
  // Full pixel patterns: unpacked rows under 8 bytes, else one count per row,
  // a word when the rows are over 250 bytes.
  for (const std::uint16_t rowBytes : {4, 8, 251}) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = rowBytes;
    pm.bounds = {0, 0, 3, static_cast<std::int16_t>(rowBytes)};
    pm.colors = TestPalette(3);
    PictureBuilder pattern;
    pattern.FullPixelPattern(pm, PatternRows(3, rowBytes, rowBytes));
    add(rowBytes == 4 ? 0x12 : rowBytes == 8 ? 0x13 : 0x14, pattern.Take(), "full pixel pattern");
  }

  for (std::uint16_t op : {0x01, 0x80, 0x87}) {
    add(op, Cat({{0x00, 0x0A}, Filler(8)}), "region");
    add(op, {0x00, 0x01}, "region, size 1");
    add(op, {0x00, 0x00}, "region, size 0");
  }
  for (std::uint16_t op : {0x70, 0x74}) {
    add(op, Cat({{0x00, 0x12}, Filler(16)}), "polygon");
    add(op, Cat({{0x00, 0x00}, Filler(65534)}), "polygon, size 0");
    add(op, Cat({{0x00, 0x01}, Filler(65535)}), "polygon, size 1");
  }
  add(0x28, Cat({Filler(4), {3}, Filler(3)}), "LongText");
  add(0x29, Cat({Filler(1), {4}, Filler(4)}), "DHText");
  add(0x2A, Cat({Filler(1), {0}}), "DVText, empty");
  add(0x2B, Cat({Filler(2), {255}, Filler(255)}), "DHDVText");
  for (std::uint16_t op : {0x2C, 0x2F, 0x92, 0x97, 0x9C, 0x9F, 0xA2, 0xAF}) {
    add(op, Cat({{0x00, 0x06}, Filler(6)}), "16-bit length");
    add(op, {0x00, 0x00}, "16-bit length 0");
  }
  add(0xA1, Cat({Filler(2), {0x01, 0x00}, Filler(256)}), "LongComment");
  for (std::uint16_t op : {0xD0, 0xFE}) {
    add(op, Cat({{0x00, 0x00, 0x00, 0x05}, Filler(5)}), "32-bit length");
    add(op, Cat({{0x00, 0x00, 0x4E, 0x20}, Filler(20000)}), "32-bit length over blocks");
  }
  add(0x12, Cat({{0x00, 0x02}, Filler(14)}), "BkPixPat dither");
  add(0x14, Cat({{0x00, 0x02}, Filler(14)}), "FillPixPat dither");

  // Version 2 only: the version opcode's word, and opcodes above 0xFF.
  auto add2 = [&](std::uint16_t op, Bytes data, const char* name) { cases.push_back({2, op, data, name}); };
  add2(0x11, {0x02, 0xFF}, "VersionOp");
  add2(0x0100, Filler(2), "0x0100");
  add2(0x01FF, Filler(2), "0x01FF");
  add2(0x0200, Filler(4), "0x0200");
  add2(0x0305, Filler(6), "0x0305");  // as a real drawing program writes it, 6 bytes
  add2(0x0BFF, Filler(22), "0x0BFF");
  add2(0x0C00, Filler(24), "HeaderOp");
  add2(0x1000, Filler(32), "0x1000");
  add2(0x7EFF, Filler(252), "0x7EFF");
  add2(0x7F00, Filler(254), "0x7F00");
  add2(0x7FFF, Filler(254), "0x7FFF");
  add2(0x8000, {}, "0x8000");
  add2(0x80FF, {}, "0x80FF");
  add2(0x8100, {0, 0, 0, 0}, "0x8100, length 0");
  add2(0xFFFF, Cat({{0x00, 0x00, 0x00, 0x03}, Filler(3)}), "0xFFFF");

  for (const OpCase& c : cases) ExpectConsumesExactlyItsData(c);
}

TEST(OpcodeWalker, WordOpcodesAreTakenAtEvenPositions) {
  // DHText with 3 text bytes leaves the position odd; the builder pads to the
  // next word as a writer does, and the walker must skip that pad byte.
  PictureBuilder b(2);
  b.Op(0x29).Raw({0x10, 3, 'a', 'b', 'c'}).Op(0x0C00).Raw(Filler(24)).Op(0x98);
  ASSERT_EQ(b.bytes()[7], 0);  // the pad
  const auto end = static_cast<std::uint32_t>(b.Size());
  ReaderHarness r(b.Take(), kFileIdPict2);
  EXPECT_EQ(SkipToBitmap(0, r.proc()), 0x98);
  EXPECT_EQ(r.Position(), end);

  // A walk that starts at an odd position aligns first, too.
  ReaderHarness r2({0x77, 0x00, 0x00, 0xA0, 0x12, 0x34, 0x00, 0x9A}, kFileIdPict2);
  r2.Byte();
  EXPECT_EQ(SkipToBitmap(0, r2.proc()), 0x9A);
  EXPECT_EQ(r2.Position(), 8u);
}

TEST(OpcodeWalker, EachBitmapOpcodeStopsTheWalkRightAfterItself) {
  for (std::uint16_t op : {0x90, 0x91, 0x98, 0x99, 0x9A, 0x9B}) {
    for (int version : {1, 2}) {
      SCOPED_TRACE(std::to_string(op) + " v" + std::to_string(version));
      PictureBuilder b(version);
      b.Op(0xA0).Word(0x0001).Op(op);
      const auto end = static_cast<std::uint32_t>(b.Size());
      b.Raw(Filler(10));
      ReaderHarness r(b.Take(), version == 1 ? kFileIdPict1 : kFileIdPict2);
      EXPECT_EQ(SkipToBitmap(0, r.proc()), op);
      EXPECT_EQ(r.Position(), end);
    }
  }
}

TEST(OpcodeWalker, EndOpcodeAndUnreadablePixelPatternsGiveNoBitmap) {
  struct Case {
    const char* name;
    int version;
    Bytes file;
    std::uint32_t stopsAt;
  };
  const Case cases[] = {
      {"end opcode, version 1", 1, {0xFF, 0x12, 0x34, 0x90}, 3},
      {"end opcode, version 2", 2, {0x00, 0xFF, 0x12, 0x34, 0x00, 0x90}, 4},
      // Types other than 1 and 2: nothing more taken.
      {"PnPixPat type 0", 1, Cat({{0x13, 0x00, 0x00}, Filler(30)}), 3},
      {"FillPixPat type 3", 1, Cat({{0x14, 0x00, 0x03}, Filler(30)}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderHarness r(c.file, c.version == 1 ? kFileIdPict1 : kFileIdPict2);
    EXPECT_EQ(SkipToBitmap(0, r.proc()), kNoBitmap);
    EXPECT_EQ(r.Position(), c.stopsAt);
  }
}

TEST(OpcodeWalker, StartOfPictureNeedsTheVersionOpcodeAndSettlesTheVersion) {
  const Bytes header24 = Filler(24);
  struct Case {
    const char* name;
    std::int16_t fileId;
    Bytes file;
    std::uint16_t result;
    std::int16_t fileIdAfter;
    std::uint32_t stopsAt;
  };
  const Case cases[] = {
      // 00 11 02 FF: the version byte 2 settles version 2; HeaderOp is then a
      // word opcode with 24 bytes.
      {"version 2 under 5004", kFileIdBare,
       Cat({{0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00}, header24, {0x00, 0x98}}), 0x98, kFileIdPict2, 32},
      // Without the leading NOP the 0xFF stands at an even position, where
      // only consuming it keeps the next word opcode in step.
      {"version 2 under 5004, no NOP first", kFileIdBare, {0x11, 0x02, 0xFF, 0x00, 0x00, 0x98}, 0x98,
       kFileIdPict2, 6},
      {"version 1 under 5004", kFileIdBare, {0x11, 0x01, 0xA0, 0x00, 0x02, 0x99}, 0x99,
       kFileIdPict1, 6},
      {"other version byte under 5004", kFileIdBare, {0x11, 0x05, 0x90}, 0x90, kFileIdPict1, 3},
      // Read one byte at a time, the 0xFF after the version byte is the end.
      {"version 2 given as 1510", kFileIdPict1,
       Cat({{0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00}, header24, {0x00, 0x98}}), kNoBitmap,
       kFileIdPict1, 6},
      // The first word is 0x1101, not the version opcode: nothing more read.
      {"version 1 given as 1506", kFileIdPict2, {0x11, 0x01, 0x90, 0x00}, kNoBitmap, kFileIdPict2, 2},
      {"zero opcodes before the version", kFileIdPict1, {0x00, 0x00, 0x00, 0x11, 0x01, 0x90}, 0x90,
       kFileIdPict1, 6},
      {"zero words before the version", kFileIdPict2, {0x00, 0x00, 0x00, 0x11, 0x02, 0xFF, 0x00, 0x9A},
       0x9A, kFileIdPict2, 8},
      {"another opcode first", kFileIdPict1, {0x01, 0x00, 0x0A, 0x11, 0x01, 0x90}, kNoBitmap,
       kFileIdPict1, 1},
      {"bitmap opcode first", kFileIdBare, {0x00, 0x98, 0x11, 0x02}, kNoBitmap, kFileIdBare, 2},
      // Unknown ids read as version 1, and the version byte changes nothing.
      {"unknown file id", 1234, {0x11, 0x02, 0x90}, 0x90, 1234, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderHarness r(c.file, c.fileId);
    EXPECT_EQ(SkipToBitmap(1, r.proc()), c.result);
    EXPECT_EQ(r.data().wFileId, c.fileIdAfter);
    EXPECT_EQ(r.Position(), c.stopsAt);
  }
}

TEST(OpcodeWalker, ContinuingWalkDoesNoVersionCheckAndKeepsTheSettledVersion) {
  // A later walk (the next band) starts anywhere; a version opcode met there
  // under 1506 or 1510 changes nothing.
  ReaderHarness r({0x00, 0x01, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x11, 0x01, 0x01, 0x00, 0x98},
                  kFileIdPict2);
  EXPECT_EQ(SkipToBitmap(0, r.proc()), 0x98);
  EXPECT_EQ(r.data().wFileId, kFileIdPict2);
  EXPECT_EQ(r.Position(), 18u);
}

TEST(OpcodeWalker, EndOfDataAnywhereInAnOpcodeGivesNoBitmapWithoutRunningOn) {
  struct Case {
    const char* name;
    int version;
    Bytes file;
  };
  const Case cases[] = {
      {"empty", 1, {}},
      {"only NOPs", 1, Bytes(100, 0x00)},
      {"half an opcode word", 2, {0x00}},
      {"alignment byte is the last", 2, {0x00, 0x29, 0x00, 0x01, 0x41}},
      {"fixed data cut short", 1, {0x02, 0x01, 0x02, 0x03}},
      {"region cut short", 2, {0x00, 0x01, 0x7F, 0xFF, 0x00, 0x00}},
      {"polygon size 0 in a short file", 1, {0x70, 0x00, 0x00, 0x01, 0x02}},
      {"text count past the end", 1, {0x28, 0, 0, 0, 0, 200, 'a'}},
      {"16-bit length past the end", 1, {0xA1, 0x00, 0x64, 0x03, 0xE8, 1, 2, 3}},
      {"32-bit length of 4294967295", 1, Cat({{0xD0, 0xFF, 0xFF, 0xFF, 0xFF}, Filler(20000)})},
      {"0x8100 length of 4294967295", 2, Cat({{0x81, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, Filler(9000)})},
      {"length word itself cut", 1, {0x2C, 0x00}},
      {"no end opcode", 2, {0x00, 0xA0, 0x00, 0x01, 0x00, 0x01}},
      {"file of exactly one block", 1, Bytes(8192, 0x00)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderHarness r(c.file, c.version == 1 ? kFileIdPict1 : kFileIdPict2);
    EXPECT_EQ(SkipToBitmap(0, r.proc()), kNoBitmap);
    EXPECT_TRUE(AtEndOfData(r.proc()));
    EXPECT_LE(r.file().reads, 4);
    EXPECT_TRUE(r.file().seeks.empty());
  }
}

// A real picture of full pixel patterns and no bitmap: the walk keeps step
// to the end opcode, the file's last word. (The file stops there; the two
// bytes the end opcode takes are added, so that the walk ends at the end
// opcode and not at the end of the data.)
TEST(OpcodeWalker, RealPicturesAreWalkedToTheirEndOpcode) {
  for (const char* name : {"qdv_PixPattern.PICT"}) {
    SCOPED_TRACE(name);
    Bytes file = ReadFile(CorpusDir() + "/real/" + name);
    if (file.empty()) GTEST_SKIP() << "the shared corpus is not there";
    file.erase(file.begin(), file.begin() + 512 + 2 + 8);  // file header, picSize, frame
    file.insert(file.end(), {0x00, 0x00});
    ReaderHarness r(file, kFileIdPict2);
    EXPECT_EQ(SkipToBitmap(1, r.proc()), kNoBitmap);
    EXPECT_FALSE(AtEndOfData(r.proc()));
    EXPECT_EQ(r.Position(), file.size());
  }
}

}  // namespace
}  // namespace pictest
