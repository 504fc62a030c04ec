// The classes of malformed data that readers of this format have long got
// wrong, each in a small picture: runs past the row end, rows wider than the
// buffer, degenerate rectangles, huge frames in tiny files, size words and
// lengths past the end, odd colour tables, odd positions, plane counts, and
// real pictures cut at every boundary. Each states the result it must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/global_memory.h"
#include "support/corpus_index.h"
#include "support/picture_builder.h"
#include "support/read_fault_probe.h"
#include "support/test_host.h"

namespace pictest {
namespace {

Rect Box(int top, int left, int bottom, int right) {
  return {static_cast<std::int16_t>(top), static_cast<std::int16_t>(left), static_cast<std::int16_t>(bottom),
          static_cast<std::int16_t>(right)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Repeat(std::initializer_list<std::uint8_t> unit, std::size_t times) {
  Bytes out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

PictureBuilder::PixMap IndexedMap(std::uint16_t rowBytes, std::uint16_t pixelSize, const Rect& bounds) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = rowBytes;
  pm.bounds = bounds;
  pm.pixelSize = pixelSize;
  pm.cmpSize = pixelSize;
  pm.colors = TestPalette(1 << pixelSize);
  return pm;
}

PictureBuilder::PixMap DirectMap(std::uint16_t rowBytes, std::uint16_t pixelSize, std::uint16_t packType,
                                 std::uint16_t cmpCount, const Rect& bounds) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = rowBytes;
  pm.bounds = bounds;
  pm.pixelSize = pixelSize;
  pm.packType = packType;
  pm.cmpCount = cmpCount;
  pm.cmpSize = pixelSize == 16 ? 5 : 8;
  return pm;
}

// A version 2 picture: frame, the given opcodes and records, end opcode.
Bytes Picture2(const Rect& frame, const std::function<void(PictureBuilder&)>& body) {
  PictureBuilder b(2);
  b.Start(frame);
  body(b);
  b.EndPic();
  return b.Take();
}

std::size_t CountEvents(const TestHost& host, OutputEvent::Kind kind) {
  return static_cast<std::size_t>(std::count_if(host.events.begin(), host.events.end(),
                                                [kind](const OutputEvent& e) { return e.kind == kind; }));
}

// ---------------------------------------------------------------------------
// Runs that place more than a row holds, in every item mode, followed by a
// plain row: the first line is cut to the line, and the second comes out
// right only if the first row's data was consumed exactly.

struct OverrunCase {
  const char* name;
  Bytes picture;
  std::vector<Bytes> lines;
};

void PrintTo(const OverrunCase& c, std::ostream* os) { *os << c.name; }

std::vector<OverrunCase> OverrunCases() {
  std::vector<OverrunCase> cases;
  {  // 2-bit pixels: 8 file bytes give a line of 16, the run gives 256.
    const Bytes wide = Repeat({0x32, 0x10}, 8);
    cases.push_back({"two_bit_repeat",
                     Picture2(Box(0, 0, 2, 32),
                              [](PictureBuilder& b) {
                                b.IndexedPixMapRecord(0x98, IndexedMap(8, 2, Box(0, 0, 2, 32)));
                                b.Raw({0x02, 0x81, 0xE4});
                                b.Raw({0x09, 0x07, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B});
                              }),
                     {wide, Repeat({0x01, 0x23}, 8)}});
    cases.push_back({"two_bit_literal",
                     Picture2(Box(0, 0, 2, 32),
                              [](PictureBuilder& b) {
                                b.IndexedPixMapRecord(0x98, IndexedMap(8, 2, Box(0, 0, 2, 32)));
                                b.Raw(Concat({{0x02, 0x7F}, Bytes(128, 0xE4)}));
                                b.Raw({0x02, 0xF9, 0x1B});
                              }),
                     {wide, Repeat({0x01, 0x23}, 8)}});
  }
  {  // 16-bit pixels: a line of 8 pixels, runs of 128.
    const Bytes red = Repeat({0xF8, 0x00, 0x00}, 8);
    const Bytes blue = Repeat({0x00, 0x00, 0xF8}, 8);
    cases.push_back({"sixteen_bit_repeat",
                     Picture2(Box(0, 0, 2, 8),
                              [](PictureBuilder& b) {
                                b.DirectPixMapRecord(0x9A, DirectMap(16, 16, 3, 3, Box(0, 0, 2, 8)));
                                b.Raw({0x03, 0x81, 0x7C, 0x00});
                                b.Raw({0x03, 0xF9, 0x00, 0x1F});
                              }),
                     {red, blue}});
    cases.push_back({"sixteen_bit_literal",
                     Picture2(Box(0, 0, 2, 8),
                              [](PictureBuilder& b) {
                                b.DirectPixMapRecord(0x9A, DirectMap(16, 16, 3, 3, Box(0, 0, 2, 8)));
                                b.Raw(Concat({{0x03, 0x7F}, Repeat({0x7C, 0x00}, 128)}));
                                b.Raw({0x03, 0xF9, 0x00, 0x1F});
                              }),
                     {red, blue}});
  }
  {  // Planes of 4 pixels: a run of 128 bytes wraps through every plane.
    const Bytes rgb = {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12};
    cases.push_back({"three_planes_repeat",
                     Picture2(Box(0, 0, 2, 4),
                              [](PictureBuilder& b) {
                                b.DirectPixMapRecord(0x9A, DirectMap(16, 32, 4, 3, Box(0, 0, 2, 4)));
                                b.Raw({0x02, 0x81, 0x77});
                                b.Raw({0x0D, 0x0B, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
                              }),
                     {Bytes(12, 0x77), rgb}});
    cases.push_back({"four_planes_repeat",
                     Picture2(Box(0, 0, 2, 4),
                              [](PictureBuilder& b) {
                                b.DirectPixMapRecord(0x9A, DirectMap(16, 32, 4, 4, Box(0, 0, 2, 4)));
                                b.Raw({0x02, 0x81, 0x77});
                                b.Raw({0x11, 0x0F, 0xA0, 0xA1, 0xA2, 0xA3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
                              }),
                     {Bytes(12, 0x77), rgb}});
  }
  {  // A later band far wider than the first: rowBytes 4 (unpacked rows of a
     // 22-byte buffer), then 120.
    Bytes second(120);
    for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<std::uint8_t>(i + 1);
    cases.push_back({"later_band_wider_than_the_buffer",
                     Picture2(Box(0, 0, 3, 4),
                              [&second](PictureBuilder& b) {
                                b.IndexedPixMapRecord(0x98, IndexedMap(4, 8, Box(0, 0, 1, 4)));
                                b.Raw({9, 8, 7, 6});
                                b.IndexedPixMapRecord(0x90, IndexedMap(120, 8, Box(1, 0, 3, 120)));
                                b.Raw(second).Raw(Bytes(120, 0x42));
                              }),
                     {{9, 8, 7, 6}, {1, 2, 3, 4}, {0x42, 0x42, 0x42, 0x42}}});
    // Packed: rowBytes 8 (a 34-byte buffer), then 240.
    Bytes wide(240);
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::uint8_t>(i * 7);
    cases.push_back({"later_packed_band_wider_than_the_buffer",
                     Picture2(Box(0, 0, 3, 8),
                              [&wide](PictureBuilder& b) {
                                b.IndexedPixMapRecord(0x98, IndexedMap(8, 8, Box(0, 0, 1, 8)));
                                b.PackedRow(8, PackBits(Bytes(8, 0x0A)));
                                b.IndexedPixMapRecord(0x98, IndexedMap(240, 8, Box(1, 0, 3, 240)));
                                b.PackedRow(240, PackBits(wide)).PackedRow(240, {0x81, 0x0B, 0x81, 0x0C});
                              }),
                     {Bytes(8, 0x0A), Bytes(wide.begin(), wide.begin() + 8), Bytes(8, 0x0B)}});
  }
  return cases;
}

class RunsPastTheRowEnd : public ::testing::TestWithParam<OverrunCase> {};

TEST_P(RunsPastTheRowEnd, FillOnlyTheLineAndConsumeTheWholeRow) {
  const OverrunCase& c = GetParam();
  TestHost host(c.picture);
  const TestHost::Result r = host.DecodeAll(1506);
  ASSERT_EQ(r.open, 0);
  EXPECT_EQ(r.lines, c.lines);
  EXPECT_EQ(r.sectionEndBreaks, 1);
  EXPECT_FALSE(r.bailedOut);
}

INSTANTIATE_TEST_SUITE_P(Modes, RunsPastTheRowEnd, ::testing::ValuesIn(OverrunCases()),
                         [](const ::testing::TestParamInfo<OverrunCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Degenerate rectangles: the height is bottom - top modulo 65536, whatever the
// file holds, and the lines the data lacks come blank.

struct RectCase {
  const char* name;
  Rect frame;
  Rect bounds;
  int dataRows;           // rows present after the record
  std::size_t lines;      // lines the host gets
  std::size_t decoded;    // of them from the data, the rest blank
};

void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

class Rectangles : public ::testing::TestWithParam<RectCase> {};

// The height is the bands' (bottom - top modulo 65536), whatever the frame says.
TEST_P(Rectangles, GiveTheHeightOfTheBandsModulo65536) {
  const RectCase& c = GetParam();
  const Bytes file = Picture2(c.frame, [&c](PictureBuilder& b) {
    b.IndexedPixMapRecord(0x98, IndexedMap(8, 8, c.bounds));
    for (int y = 0; y < c.dataRows; ++y) b.PackedRow(8, {0x07, 1, 2, 3, 4, 5, 6, 7, static_cast<std::uint8_t>(y)});
  });
  TestHost host(file);
  const TestHost::Result r = DecodeMapped(host, 1506).result;
  ASSERT_EQ(r.open, 0);
  EXPECT_EQ(host.data().HeaderInfo.wImageLength, c.lines);
  ASSERT_EQ(r.lines.size(), c.lines);
  EXPECT_EQ(r.sectionEndBreaks, 1);
  for (std::size_t y = 0; y < c.lines; ++y) {
    const Bytes want = y < c.decoded ? Bytes{1, 2, 3, 4, 5, 6, 7, static_cast<std::uint8_t>(y)} : Bytes(8, 0);
    ASSERT_EQ(r.lines[y], want) << "line " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rectangles,
    ::testing::Values(RectCase{"zero_height_frame", Box(5, 0, 5, 8), Box(0, 0, 2, 8), 2, 2, 2},
                      RectCase{"negative_top", Box(-3, 0, 1, 8), Box(-3, 0, 1, 8), 4, 4, 4},
                      RectCase{"inverted_frame", Box(10, 0, 5, 8), Box(0, 0, 3, 8), 3, 3, 3},
                      RectCase{"frame_of_65535_lines", Box(0, 0, -1, 8), Box(0, 0, 2, 8), 2, 2, 2},
                      RectCase{"band_of_equal_top_and_bottom_holds_no_rows", Box(0, 0, 3, 8), Box(7, 0, 7, 8), 3, 0,
                               0},
                      RectCase{"band_of_65535_rows_with_two_in_the_file", Box(0, 0, 3, 8), Box(0, 0, -1, 8), 2,
                               65535, 2}),
    [](const ::testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

TEST(Rectangles, DirectHeightComesFromTheBoundsNotTheSourceRectangle) {
  const Bytes file = Picture2(Box(0, 0, 2, 4), [](PictureBuilder& b) {
    PictureBuilder::PixMap pm = DirectMap(12, 16, 3, 3, Box(0, 0, 1, 6));
    pm.srcRect = Box(4, 0, 2, 6);  // 65534 lines, were it the height
    b.DirectPixMapRecord(0x9A, pm);
    b.Raw({0x03, 0xFB, 0x7F, 0xFF});
  });
  TestHost host(file);
  const TestHost::Result r = DecodeMapped(host, 1506).result;
  ASSERT_EQ(r.open, 0);
  EXPECT_EQ(r.lines, (std::vector<Bytes>{Bytes(18, 0xF8)}));
  EXPECT_EQ(r.sectionEndBreaks, 1);
}

// ---------------------------------------------------------------------------
// A band of 65535 rows and the widest rows the record can state, in a file
// of a few kilobytes: the buffer is bounded by the row width alone, and
// every promised line arrives, blank past the one row the file holds.

struct LineTally {
  std::size_t lines = 0, nonBlankAfterFirst = 0, scanLineBreaks = 0, sectionEnds = 0;
};

std::uint16_t TallyBreak(std::uint16_t kind, std::uint32_t, void*, void* u2) {
  auto* tally = static_cast<LineTally*>(u2);
  ++(kind == kSectionEndBreak ? tally->sectionEnds : tally->scanLineBreaks);
  return 0;
}

std::uint16_t TallyLine(std::uint8_t* line, void* u1, void*) {
  auto* host = static_cast<TestHost*>(u1);
  auto* tally = static_cast<LineTally*>(host->proc()->User2);
  const std::size_t n = host->LineBytes();
  // Blank lines are all the same buffer; a sample of them is enough.
  if (tally->lines > 0 && tally->lines % 4096 == 1) {
    tally->nonBlankAfterFirst += static_cast<std::size_t>(std::count_if(line, line + n, [](std::uint8_t v) { return v != 0; }));
  }
  ++tally->lines;
  return 0;
}

TEST(HugeFrameTinyFile, AllocatesByRowWidthAndDeliversEveryLine) {
  struct Case {
    const char* name;
    Bytes file;
    std::uint32_t width;
  };
  const Case cases[] = {
      {"indexed_8bit",
       Picture2(Box(0, 0, 1, 1),
                [](PictureBuilder& b) {
                  b.IndexedPixMapRecord(0x98, IndexedMap(0x7FFF, 8, Box(0, 0, -1, 32767)));
                  b.PackedRow(0x7FFF, {0x81, 0x11});
                }),
       32767},
      {"direct_16bit",
       Picture2(Box(0, 0, 1, 1),
                [](PictureBuilder& b) {
                  PictureBuilder::PixMap pm = DirectMap(0x7FFF, 16, 3, 3, Box(0, 0, -1, 16383));
                  b.DirectPixMapRecord(0x9A, pm);
                  b.PackedRow(0x7FFF, {0x81, 0x7F, 0xFF});
                }),
       16383},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.file.size(), 4096u);
    TestHost host(c.file);
    ASSERT_EQ(host.Open(1506), 0);
    EXPECT_EQ(host.data().HeaderInfo.wImageWidth, c.width);
    EXPECT_EQ(host.data().HeaderInfo.wImageLength, 65535u);
    EXPECT_EQ(platform::GlobalSize(host.data().hData), 3u * c.width + 10u);
    LineTally tally;
    VwSetUser(&host, &tally, host.proc());
    VwSetSoRtn(30, reinterpret_cast<VWPROC>(TallyLine), host.proc());
    VwSetSoRtn(5, reinterpret_cast<VWPROC>(TallyBreak), host.proc());
    host.Section();
    EXPECT_EQ(host.Read(), 0);
    EXPECT_EQ(tally.lines, 65535u);
    EXPECT_EQ(tally.nonBlankAfterFirst, 0u);
    EXPECT_EQ(tally.scanLineBreaks, 65535u);  // the fill's last blank line has one too
    EXPECT_EQ(tally.sectionEnds, 1u);
    EXPECT_EQ(CountEvents(host, OutputEvent::kBailOut), 0u);
  }
}

// ---------------------------------------------------------------------------
// Size words and lengths: below 2, exact, and reaching past the end. Past the
// end the walk stops at the end of the data (-7), however much was announced.

struct WalkCase {
  const char* name;
  std::function<void(PictureBuilder&)> before;  // opcodes ahead of the bitmap
  bool bitmapFollows;
  std::int16_t open;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class SizesAndLengths : public ::testing::TestWithParam<WalkCase> {};

TEST_P(SizesAndLengths, AreConsumedExactlyOrEndTheWalkAtTheEndOfTheData) {
  const WalkCase& c = GetParam();
  const std::vector<Bytes> rows = {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}};
  PictureBuilder b(2);
  b.Start(Box(0, 0, 2, 8));
  c.before(b);
  if (c.bitmapFollows) {
    b.IndexedPixMapRecord(0x98, IndexedMap(8, 8, Box(0, 0, 2, 8)));
    for (const Bytes& row : rows) b.PackedRow(8, PackBits(row));
    b.EndPic();
  }
  TestHost host(b.Take());
  const TestHost::Result r = host.DecodeAll(1506);
  ASSERT_EQ(r.open, c.open);
  if (c.open == 0) {
    EXPECT_EQ(r.lines, rows);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SizesAndLengths,
    ::testing::Values(
        WalkCase{"clip_region_size_0", [](PictureBuilder& b) { b.Op(0x01).Word(0); }, true, 0},
        WalkCase{"clip_region_size_1", [](PictureBuilder& b) { b.Op(0x01).Word(1); }, true, 0},
        WalkCase{"paint_region_size_2", [](PictureBuilder& b) { b.Op(0x81).Word(2); }, true, 0},
        WalkCase{"clip_region_past_the_end", [](PictureBuilder& b) { b.Op(0x01).Word(0xFFFF).Zeros(40); }, false, -7},
        WalkCase{"polygon_size_2", [](PictureBuilder& b) { b.Op(0x70).Word(2); }, true, 0},
        WalkCase{"polygon_size_0_is_65534_more", [](PictureBuilder& b) { b.Op(0x70).Word(0).Zeros(65534); }, true, 0},
        WalkCase{"polygon_size_1_is_65535_more", [](PictureBuilder& b) { b.Op(0x71).Word(1).Zeros(65535); }, true, 0},
        WalkCase{"polygon_size_0_past_the_end", [](PictureBuilder& b) { b.Op(0x70).Word(0).Zeros(100); }, true, -7},
        WalkCase{"reserved_16bit_length_past_the_end", [](PictureBuilder& b) { b.Op(0x92).Word(0xFFFF).Zeros(8); },
                 false, -7},
        WalkCase{"long_comment_past_the_end", [](PictureBuilder& b) { b.Op(0xA1).Word(100).Word(0x7FFF).Zeros(8); },
                 false, -7},
        WalkCase{"long_comment_swallowing_the_bitmap",
                 [](PictureBuilder& b) { b.Op(0xA1).Word(100).Word(0x0400); }, true, -7},
        WalkCase{"long_text_count_past_the_end", [](PictureBuilder& b) { b.Op(0x28).Long(0).Byte(0xFF).Zeros(3); },
                 false, -7},
        WalkCase{"fixed_254_bytes_past_the_end", [](PictureBuilder& b) { b.Op(0x7F00).Zeros(10); }, false, -7},
        WalkCase{"reserved_32bit_length_of_4g", [](PictureBuilder& b) { b.Op(0xD0).Long(0xFFFFFFFF).Zeros(8); },
                 true, -7},
        WalkCase{"word_opcode_32bit_length_past_the_end",
                 [](PictureBuilder& b) { b.Op(0x8100).Long(0x80000000).Zeros(8); }, true, -7},
        WalkCase{"word_opcode_32bit_length_0", [](PictureBuilder& b) { b.Op(0x8100).Long(0); }, true, 0}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(SizesAndLengths, MaskRegionSizeWordsBelow2AndPastTheEnd) {
  struct Case {
    const char* name;
    std::uint16_t op;
    std::uint16_t size;
    bool dataFollows;
  };
  const Case cases[] = {{"packbits_rgn_0", 0x99, 0, true},   {"packbits_rgn_1", 0x99, 1, true},
                        {"direct_rgn_0", 0x9B, 0, true},     {"direct_rgn_1", 0x9B, 1, true},
                        {"packbits_rgn_past_the_end", 0x99, 0x7FFF, false},
                        {"direct_rgn_past_the_end", 0x9B, 0x7FFF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool direct = c.op == 0x9B;
    const Bytes file = Picture2(Box(0, 0, 3, 8), [&c, direct](PictureBuilder& b) {
      PictureBuilder::PixMap pm = direct ? DirectMap(16, 16, 3, 3, Box(0, 0, 2, 8)) : IndexedMap(8, 8, Box(0, 0, 2, 8));
      pm.maskRegionSize = c.size;
      if (direct) {
        b.DirectPixMapRecord(c.op, pm);
      } else {
        b.IndexedPixMapRecord(c.op, pm);
      }
      if (!c.dataFollows) return;
      for (int y = 0; y < 2; ++y) {
        if (direct) {
          b.Raw({0x03, 0xF9, 0x00, 0x1F});
        } else {
          b.PackedRow(8, {0xF9, 0x5A});
        }
      }
    });
    // Past the end the record's last fields are end-of-data bytes and the rows blank.
    const Bytes file2 = c.dataFollows ? file : Bytes(file.begin(), file.end() - 4);  // drop the end opcode too
    TestHost host(file2);
    const TestHost::Result r = host.DecodeAll(1506);
    ASSERT_EQ(r.open, 0);
    const std::size_t n = direct ? 24 : 8;
    const Bytes row = !c.dataFollows ? Bytes(n, 0) : (direct ? Repeat({0x00, 0x00, 0xF8}, 8) : Bytes(8, 0x5A));
    EXPECT_EQ(r.lines, (std::vector<Bytes>{row, row}));
    EXPECT_EQ(r.sectionEndBreaks, 1);
  }
}

// The walk ahead finds no second band: the image is the first.
TEST(SizesAndLengths, ALengthPastTheEndBetweenBandsEndsTheImageAtTheFirstBand) {
  const Bytes file = Picture2(Box(0, 0, 4, 8), [](PictureBuilder& b) {
    b.IndexedPixMapRecord(0x98, IndexedMap(8, 8, Box(0, 0, 2, 8)));
    b.PackedRow(8, {0xF9, 0x21}).PackedRow(8, {0xF9, 0x22});
    b.Op(0xA1).Word(100).Word(0xFFFF);
    b.IndexedPixMapRecord(0x98, IndexedMap(8, 8, Box(2, 0, 4, 8)));
    b.PackedRow(8, {0xF9, 0x23}).PackedRow(8, {0xF9, 0x24});
  });
  const TestHost::Result r = TestHost(file).DecodeAll(1506);
  ASSERT_EQ(r.open, 0);
  EXPECT_EQ(r.lines, (std::vector<Bytes>{Bytes(8, 0x21), Bytes(8, 0x22)}));
  EXPECT_EQ(r.sectionEndBreaks, 1);
}

// ---------------------------------------------------------------------------
// Colour tables: the entry count is ctSize + 1 modulo 65536, whatever the
// pixel depth, and entries past the end of the data are end-of-data words.

TEST(ColourTables, AreSkippedAndSentByTheirCountModulo65536) {
  struct Case {
    const char* name;
    int ctSize;
    int entriesWritten;
    std::size_t entriesSent;
  };
  const Case cases[] = {{"one_entry", 0, 1, 1},
                        {"256_entries", 255, 256, 256},
                        {"65536_entries_count_as_none", 0xFFFF, 0, 0},
                        {"more_entries_than_the_depth", 1023, 1024, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = Picture2(Box(0, 0, 2, 8), [&c](PictureBuilder& b) {
      PictureBuilder::PixMap pm = IndexedMap(8, 8, Box(0, 0, 2, 8));
      pm.colors = TestPalette(c.entriesWritten);
      pm.ctSizeOverride = c.ctSize;
      b.IndexedPixMapRecord(0x98, pm);
      b.PackedRow(8, {0xF9, 0x31}).PackedRow(8, {0xF9, 0x32});
    });
    TestHost host(file);
    const TestHost::Result r = host.DecodeAll(1506);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(CountEvents(host, OutputEvent::kStartPalette), 1u);
    EXPECT_EQ(CountEvents(host, OutputEvent::kEndPalette), 1u);
    EXPECT_EQ(CountEvents(host, OutputEvent::kPaletteEntry), c.entriesSent);
    EXPECT_EQ(r.lines, (std::vector<Bytes>{Bytes(8, 0x31), Bytes(8, 0x32)}));
  }
}

TEST(ColourTables, ATableReachingPastTheEndIsSentInFullFromEndOfDataWords) {
  // 4096 entries announced, 3 present, nothing after them.
  PictureBuilder b(2);
  b.Start(Box(0, 0, 2, 8));
  PictureBuilder::PixMap pm = IndexedMap(8, 8, Box(0, 0, 2, 8));
  pm.colors = TestPalette(3);
  pm.ctSizeOverride = 4095;
  b.IndexedPixMapRecord(0x98, pm);
  Bytes file = b.Take();
  file.resize(file.size() - 18);  // srcRect, dstRect and mode cut off as well
  TestHost host(file);
  const TestHost::Result r = host.DecodeAll(1506);
  ASSERT_EQ(r.open, 0);
  std::vector<OutputEvent> entries;
  for (const OutputEvent& e : host.events) {
    if (e.kind == OutputEvent::kPaletteEntry) entries.push_back(e);
  }
  ASSERT_EQ(entries.size(), 4096u);
  const ColorEntry third = TestPalette(3)[2];
  EXPECT_EQ(entries[2].a, third.red >> 8u);
  EXPECT_EQ(entries[3].a, 0xFEu);
  EXPECT_EQ(entries.back().c, 0xFEu);
  // The record itself runs into the end of the data: it has no rows to give.
  EXPECT_TRUE(r.lines.empty());
}

// ---------------------------------------------------------------------------
// Word opcodes start at even offsets: whatever byte stands at an odd one is
// passed over, in front of the first bitmap and of a further band.

TEST(OddPositions, ThePadByteBeforeAWordOpcodeIsPassedOverWhateverItHolds) {
  const std::vector<Bytes> rows = {Bytes(8, 0x41), Bytes(8, 0x42), Bytes(8, 0x43)};
  {  // A DHText of odd length, then a pad byte that is not zero.
    PictureBuilder b(2);
    b.Start(Box(0, 0, 3, 8));
    b.Op(0x29).Byte(4).Byte(3).Raw({'a', 'b', 'c'});
    b.Byte(0xEE);
    b.IndexedPixMapRecord(0x98, IndexedMap(8, 8, Box(0, 0, 3, 8)));
    for (const Bytes& row : rows) b.PackedRow(8, PackBits(row));
    b.EndPic();
    EXPECT_EQ(DecodeLines(b.Take(), 1506), rows);
  }
  {  // A bare picture whose version opcode leaves the position odd.
    PictureBuilder b(2);
    b.PicSizeAndFrame(Box(0, 0, 3, 8));
    b.Raw({0x11, 0x02, 0xFF});
    b.Op(0x0C00).Long(0xFFFFFFFF).Zeros(20);
    b.IndexedPixMapRecord(0x98, IndexedMap(8, 8, Box(0, 0, 3, 8)));
    for (const Bytes& row : rows) b.PackedRow(8, PackBits(row));
    b.EndPic();
    EXPECT_EQ(DecodeLines(b.Take(), 5004), rows);
  }
  {  // A first band ending at an odd offset, a pad byte, the second band.
    PictureBuilder b(2);
    b.Start(Box(0, 0, 3, 8));
    b.IndexedPixMapRecord(0x98, IndexedMap(8, 8, Box(0, 0, 1, 8)));
    b.PackedRow(8, PackBits(rows[0]));
    ASSERT_EQ(b.Size() % 2, 1u);
    b.Byte(0x98);
    b.IndexedPixMapRecord(0x98, IndexedMap(8, 8, Box(1, 0, 3, 8)));
    b.PackedRow(8, PackBits(rows[1])).PackedRow(8, PackBits(rows[2]));
    b.EndPic();
    EXPECT_EQ(DecodeLines(b.Take(), 1506), rows);
  }
}

// ---------------------------------------------------------------------------
// Real pictures cut at every byte of their opcodes and records, and at every
// row boundary (and one byte either side) after that: the lines before the
// cut as uncut, end-of-data rows or blank lines for the rest, the full height.

class CutRealPicture : public ::testing::TestWithParam<std::string> {};

TEST_P(CutRealPicture, DeliversTheRowsBeforeTheCutAndCompletesTheImage) {
  CorpusPicture pic{};
  for (const CorpusPicture& p : RealCorpusPictures()) {
    if (p.file == GetParam()) pic = p;
  }
  const Bytes file = ReadFile(CorpusPicturePath(pic));
  ASSERT_FALSE(file.empty()) << GetParam();
  const MappedDecode full = DecodeWithRowEnds(file, pic.fileId);
  ASSERT_EQ(full.result.open, 0);
  ASSERT_FALSE(full.rowEnds.empty());
  std::vector<std::uint32_t> cuts;
  for (std::uint32_t c = 0; c <= full.rowEnds.front(); ++c) cuts.push_back(c);
  for (std::uint32_t end : full.rowEnds) {
    for (std::uint32_t c = end - 1; c <= end + 1; ++c) {
      if (c > cuts.back() && c <= file.size()) cuts.push_back(c);
    }
  }
  for (std::uint32_t c : cuts) {
    TestHost host(Bytes(file.begin(), file.begin() + c));
    GuardReads(host.file());
    const MappedDecode cut = DecodeMapped(host, pic.fileId);
    ASSERT_TRUE(DeliversWhatTheCutLeaves(full, c, cut));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CutRealPicture,
                         ::testing::Values("qdv_DiskMode_SCSI.PICT", "tm_mire16.pict", "tm_mire32.pict",
                                           "tm_FLAG_B24.PCT", "tm_VENUS.PCT", "tm_food.pct", "tm_P564B1400.pict",
                                           "tm_Picture14.pict", "qdv_PhotoShop3Gradient.pict"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return CorpusTestName(info.param); });

}  // namespace
}  // namespace pictest
