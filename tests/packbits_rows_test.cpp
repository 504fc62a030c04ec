// Packed rows byte by byte: the run rule, the width of the row byte count and
// the limit on a count (HiJackBailOut).
#include <gtest/gtest.h>

#include "support/decoder_pictures.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// An 8-bit picture whose pixel data is exactly `data` (counts and runs).
Bytes EightBitPicture(std::uint16_t rowBytes, int height, const Bytes& data) {
  PictureBuilder b(2);
  b.Start({0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(rowBytes)});
  PictureBuilder::PixMap pm;
  pm.rowBytes = rowBytes;
  pm.bounds = {0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(rowBytes)};
  pm.colors = TestPalette(256);
  b.IndexedPixMapRecord(0x98, pm);
  b.Raw(data);
  b.EndPic();
  return b.Take();
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Prefix(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

struct RunCase {
  const char* name;
  Bytes row;     // count byte and runs
  Bytes placed;  // the bytes the row starts with
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunRule : public ::testing::TestWithParam<RunCase> {};

// Each case is followed by a literal row: it comes out right only if the
// case's row consumed exactly its own bytes.
TEST_P(RunRule, PlacesTheRunsAndConsumesTheWholeRow) {
  const RunCase& c = GetParam();
  const Bytes next = {0x08, 0x07, 1, 2, 3, 4, 5, 6, 7, 8};
  TestHost::Result r = TestHost(EightBitPicture(8, 2, Concat({c.row, next}))).DecodeAll(1506);
  ASSERT_EQ(r.open, 0);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(Prefix(r.lines[0], c.placed.size()), c.placed);
  EXPECT_EQ(r.lines[1], Prefix(Bytes(next.begin() + 2, next.end()), 8));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunRule,
    ::testing::Values(
        RunCase{"repeat", {0x02, 0xFE, 0xAA}, {0xAA, 0xAA, 0xAA}},
        RunCase{"literal", {0x04, 0x02, 0x11, 0x22, 0x33}, {0x11, 0x22, 0x33}},
        RunCase{"flag_128_places_nothing", {0x03, 0x80, 0x00, 0x55}, {0x55}},
        RunCase{"count_0_still_reads_one_run", {0x00, 0x01, 0x66, 0x77}, {0x66, 0x77}},
        RunCase{"literal_longer_than_the_count_is_read_whole", {0x02, 0x03, 1, 2, 3, 4}, {1, 2, 3, 4}},
        RunCase{"repeat_of_128_past_the_buffer", {0x02, 0x81, 0x05}, Bytes(8, 0x05)},
        RunCase{"literal_of_128_past_the_buffer", Concat({{0x81, 0x7F}, Bytes(128, 0x3C)}), Bytes(8, 0x3C)},
        RunCase{"mixed_runs", {0x06, 0xFD, 0x09, 0x80, 0x01, 0x07, 0x08}, {9, 9, 9, 9, 7, 8}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

enum class CountForm { kByte, kZeroThenByte, kWord };

struct CountCase {
  std::uint16_t rowBytes;
  CountForm form;
  bool compressible;  // a row of long runs (short count) or of literals (long count)
};

void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.rowBytes << (c.form == CountForm::kByte ? " byte" : c.form == CountForm::kWord ? " word" : " 0+byte")
      << (c.compressible ? " runs" : " literals");
}

Bytes RowOf(std::uint16_t rowBytes, bool compressible, int seed) {
  Bytes row(rowBytes);
  for (std::size_t x = 0; x < rowBytes; ++x) {
    row[x] = static_cast<std::uint8_t>(compressible ? x / 20 + static_cast<std::size_t>(seed)
                                                    : x * 7 + static_cast<std::size_t>(seed));
  }
  return row;
}

Bytes WithCount(const Bytes& runs, CountForm form) {
  const auto n = static_cast<std::uint16_t>(runs.size());
  Bytes out;
  if (form == CountForm::kByte) out = {static_cast<std::uint8_t>(n)};
  if (form == CountForm::kZeroThenByte) out = {0, static_cast<std::uint8_t>(n)};
  if (form == CountForm::kWord) out = {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  return Concat({out, runs});
}

class RowByteCount : public ::testing::TestWithParam<CountCase> {};

// The row in question is followed by a row whose count has the form writers
// use for the width; a misread count shifts the second row.
TEST_P(RowByteCount, IsReadInTheFormTheWriterUsed) {
  const CountCase& c = GetParam();
  const Bytes first = RowOf(c.rowBytes, c.compressible, 1);
  const Bytes second = RowOf(c.rowBytes, false, 2);
  const Bytes runs = PackBits(first);
  // The cases mean what their names say: guard the chosen data's count size.
  if (c.form == CountForm::kByte) {
    ASSERT_LT(runs.size(), 256u);
    if (c.rowBytes > 250) {
      ASSERT_GE(runs.size(), 2u);
    }
  }
  const CountForm natural = c.rowBytes > 250 ? CountForm::kWord : CountForm::kByte;
  const Bytes data = Concat({WithCount(runs, c.form), WithCount(PackBits(second), natural)});
  TestHost::Result r = TestHost(EightBitPicture(c.rowBytes, 2, data)).DecodeAll(1506);
  ASSERT_EQ(r.open, 0);
  EXPECT_FALSE(r.bailedOut);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], first);
  EXPECT_EQ(r.lines[1], second);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, RowByteCount,
    ::testing::Values(CountCase{200, CountForm::kByte, false}, CountCase{201, CountForm::kByte, false},
                      CountCase{201, CountForm::kZeroThenByte, false}, CountCase{240, CountForm::kByte, true},
                      CountCase{240, CountForm::kZeroThenByte, true}, CountCase{250, CountForm::kByte, false},
                      CountCase{250, CountForm::kZeroThenByte, false}, CountCase{251, CountForm::kWord, false},
                      CountCase{251, CountForm::kByte, true}, CountCase{264, CountForm::kWord, true},
                      CountCase{264, CountForm::kWord, false}, CountCase{264, CountForm::kByte, true},
                      CountCase{500, CountForm::kByte, true}, CountCase{600, CountForm::kWord, false}));

// At 200 bytes a zero count byte is a count of 0, not the high byte of a word.
TEST(RowByteCount, ZeroAtTwoHundredIsACountOfZero) {
  const Bytes data = Concat({{0x00, 0x02, 0xA1, 0xA2, 0xA3}, WithCount(PackBits(Bytes(200, 0x44)), CountForm::kByte)});
  TestHost::Result r = TestHost(EightBitPicture(200, 2, data)).DecodeAll(1506);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(Prefix(r.lines[0], 3), (Bytes{0xA1, 0xA2, 0xA3}));
  EXPECT_EQ(r.lines[1], Bytes(200, 0x44));
}

// A row's runs padded with no-op flags up to `count` bytes.
Bytes PaddedRuns(const Bytes& runs, std::size_t count) {
  Bytes out = runs;
  out.resize(count, 0x80);
  return out;
}

// Word counts whose high byte is 1, or 2 and more above 500 bytes, which the
// writers' one-byte form cannot produce: rows padded with no-op flags to the
// count, each followed by a row in the width's natural form.
struct PaddedCountCase {
  std::uint16_t rowBytes;
  std::uint16_t count;
};

void PrintTo(const PaddedCountCase& c, std::ostream* os) { *os << c.rowBytes << " bytes, count " << c.count; }

class PaddedWordCount : public ::testing::TestWithParam<PaddedCountCase> {};

TEST_P(PaddedWordCount, IsReadAsAWord) {
  const PaddedCountCase& c = GetParam();
  const Bytes first = RowOf(c.rowBytes, true, 1);
  const Bytes second = RowOf(c.rowBytes, false, 2);
  const Bytes runs = PackBits(first);
  ASSERT_LT(runs.size(), c.count);
  const CountForm natural = c.rowBytes > 250 ? CountForm::kWord : CountForm::kByte;
  const Bytes data = Concat({WithCount(PaddedRuns(runs, c.count), CountForm::kWord), WithCount(PackBits(second), natural)});
  TestHost::Result r = TestHost(EightBitPicture(c.rowBytes, 2, data)).DecodeAll(1506);
  ASSERT_EQ(r.open, 0);
  EXPECT_FALSE(r.bailedOut);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], first);
  EXPECT_EQ(r.lines[1], second);
}

INSTANTIATE_TEST_SUITE_P(Widths, PaddedWordCount,
                         ::testing::Values(PaddedCountCase{251, 256}, PaddedCountCase{251, 300},
                                           PaddedCountCase{264, 511}, PaddedCountCase{501, 512},
                                           PaddedCountCase{600, 700}));

// Up to 500 bytes a first count byte of 2 or more is a one-byte count, even
// the smallest, 2: one repeat run.
TEST(RowByteCount, ACountByteOfTwoIsOneByteUpTo500Bytes) {
  for (const std::uint16_t rowBytes : {251, 500}) {
    SCOPED_TRACE(rowBytes);
    const Bytes second = RowOf(rowBytes, false, 2);
    const Bytes data = Concat({{0x02, 0x81, 0x5A}, WithCount(PackBits(second), CountForm::kWord)});
    TestHost::Result r = TestHost(EightBitPicture(rowBytes, 2, data)).DecodeAll(1506);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(Prefix(r.lines[0], 128), Bytes(128, 0x5A));
    EXPECT_EQ(r.lines[1], second);
  }
}

struct LimitCase {
  const char* name;
  std::uint16_t pixelSize;  // 8: indexed; 16 or 32: direct
  std::uint16_t width;
  std::uint16_t limit;      // 4 * width
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

// A two-row picture whose second row has a word count of `count`.
BuiltPicture LimitPicture(const LimitCase& c, std::uint16_t count, Bytes* firstLine, Bytes* secondLine) {
  std::vector<Bytes> rows = PatternRows(2, c.pixelSize == 8 ? c.width : 3u * c.width, 5);
  if (c.pixelSize == 16) {
    for (Bytes& row : rows) {
      for (std::uint8_t& v : row) v &= 0xF8;
    }
  }
  *firstLine = rows[0];
  *secondLine = rows[1];
  BuiltPicture p;
  if (c.pixelSize == 8) {
    IndexedPictureLayout s;
    s.rowBytes = c.width;
    s.rows = rows;
    p = BuildIndexedPicture(s);
  } else {
    DirectPictureLayout s;
    s.pixelSize = c.pixelSize;
    s.packType = c.pixelSize == 16 ? 3 : 4;
    s.width = c.width;
    s.rgbRows = rows;
    p = BuildDirectPicture(s);
  }
  // Rewrite the second row with the padded count.
  const std::size_t at = p.rowOffsets[1];
  const std::size_t oldCount = static_cast<std::size_t>(p.bytes[at] << 8 | p.bytes[at + 1]);
  Bytes runs(p.bytes.begin() + static_cast<std::ptrdiff_t>(at + 2),
             p.bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 + oldCount));
  Bytes tail(p.bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 + oldCount), p.bytes.end());
  p.bytes.resize(at);
  p.bytes.push_back(static_cast<std::uint8_t>(count >> 8));
  p.bytes.push_back(static_cast<std::uint8_t>(count));
  const Bytes padded = PaddedRuns(runs, count);
  p.bytes.insert(p.bytes.end(), padded.begin(), padded.end());
  p.bytes.insert(p.bytes.end(), tail.begin(), tail.end());
  return p;
}

class BailOutLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(BailOutLimit, ACountOfTheLimitIsDecodedOneMoreBailsOut) {
  const LimitCase& c = GetParam();
  Bytes line0, line1;
  {
    const BuiltPicture p = LimitPicture(c, c.limit, &line0, &line1);
    TestHost::Result r = TestHost(p.bytes).DecodeAll(p.fileId);
    ASSERT_EQ(r.open, 0);
    EXPECT_FALSE(r.bailedOut);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[1], line1);
  }
  const BuiltPicture p = LimitPicture(c, static_cast<std::uint16_t>(c.limit + 1), &line0, &line1);
  TestHost host(p.bytes);
  TestHost::Result r = host.DecodeAll(p.fileId);
  ASSERT_EQ(r.open, 0);
  EXPECT_EQ(r.lastRead, -1);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], line0);
  // The first line's break, then the bail-out: no line and no break for the row.
  ASSERT_GE(host.events.size(), 2u);
  const OutputEvent& last = host.events.back();
  EXPECT_EQ(last.kind, OutputEvent::kBailOut);
  EXPECT_EQ(last.a, 1u);
  EXPECT_EQ(host.events[host.events.size() - 2].kind, OutputEvent::kBreak);
  EXPECT_EQ(r.sectionEndBreaks, 0);
  EXPECT_EQ(host.data().PictSave.cLinesLeft, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BailOutLimit,
                         ::testing::Values(LimitCase{"indexed_8bit", 8, 600, 2400},
                                           LimitCase{"direct_16bit", 16, 300, 1200},
                                           LimitCase{"direct_32bit", 32, 200, 800}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// 16384 pixels: four times the width no longer fits 16 bits, and the limit
// must not wrap to 0 and refuse every row.
TEST(BailOutLimit, IsNotCutTo16BitsForVeryWideRows) {
  const std::uint16_t rowBytes = 2048;
  Bytes row(rowBytes);
  for (std::size_t x = 0; x < rowBytes; ++x) row[x] = static_cast<std::uint8_t>(x * 5 + x / 256);
  IndexedPictureLayout s;
  s.version = 1;
  s.pixelSize = 1;
  s.rowBytes = rowBytes;
  s.rows = {row, row};
  const BuiltPicture p = BuildIndexedPicture(s);
  TestHost host(p.bytes);
  TestHost::Result r = host.DecodeAll(p.fileId);
  ASSERT_EQ(r.open, 0);
  EXPECT_EQ(host.data().HeaderInfo.wImageWidth, 16384u);
  EXPECT_FALSE(r.bailedOut);
  EXPECT_EQ(r.lines, s.rows);
}


// Runs that decode to more than the scan-line buffer holds: what fits is
// placed, the rest is dropped, and the row is still consumed whole, so the
// row after it comes out right. (Writes past the buffer show under ASan.)
struct OverlongCase {
  const char* name;
  std::uint16_t pixelSize, packType, cmpCount;
  Bytes row;           // count and runs of a row that decodes far too long
  std::uint8_t value;  // every byte of the delivered line
};

void PrintTo(const OverlongCase& c, std::ostream* os) { *os << c.name; }

class OverlongRow : public ::testing::TestWithParam<OverlongCase> {};

TEST_P(OverlongRow, IsCutAtTheBufferAndConsumedWhole) {
  const OverlongCase& c = GetParam();
  const std::uint16_t width = 4;
  BuiltPicture p;
  std::vector<Bytes> rows;
  if (c.pixelSize <= 8) {
    IndexedPictureLayout s;
    s.pixelSize = c.pixelSize;
    s.rowBytes = 8;  // 32 2-bit pixels: a buffer of 106 bytes
    s.rows = {Bytes(8, 0xE4), Bytes(8, 0x1B)};
    p = BuildIndexedPicture(s);
    Bytes widened;  // 1B holds the 2-bit pixels 0 1 2 3
    for (int i = 0; i < 8; ++i) widened.insert(widened.end(), {0x01, 0x23});
    rows = {widened};
  } else {
    DirectPictureLayout s;
    s.pixelSize = c.pixelSize;
    s.packType = c.packType;
    s.cmpCount = c.cmpCount;
    s.width = width;  // a buffer of 22 bytes
    s.rgbRows = PatternRows(2, 3u * width, 2);
    if (c.pixelSize == 16) {
      for (Bytes& r : s.rgbRows) {
        for (std::uint8_t& v : r) v &= 0xF8;
      }
    }
    p = BuildDirectPicture(s);
    rows = {s.rgbRows[1]};
  }
  // Replace the first row's data with the overlong one.
  Bytes file(p.bytes.begin(), p.bytes.begin() + static_cast<std::ptrdiff_t>(p.rowOffsets[0]));
  file.insert(file.end(), c.row.begin(), c.row.end());
  file.insert(file.end(), p.bytes.begin() + static_cast<std::ptrdiff_t>(p.rowOffsets[1]), p.bytes.end());
  TestHost host(file);
  const TestHost::Result r = host.DecodeAll(p.fileId);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], Bytes(host.LineBytes(), c.value));
  EXPECT_EQ(r.lines[1], rows[0]);
  EXPECT_FALSE(r.bailedOut);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OverlongRow,
    ::testing::Values(OverlongCase{"2bit_repeat_of_128", 2, 0, 1, {0x02, 0x81, 0xFF}, 0x33},
                      OverlongCase{"16bit_repeat_of_128", 16, 3, 3, {0x03, 0x81, 0x7F, 0xFF}, 0xF8},
                      OverlongCase{"16bit_two_repeats_of_128", 16, 3, 3, {0x06, 0x81, 0x7F, 0xFF, 0x81, 0x7F, 0xFF},
                                   0xF8},
                      OverlongCase{"32bit_planes_repeat_of_128", 32, 4, 3, {0x02, 0x81, 0x55}, 0x55},
                      OverlongCase{"32bit_four_planes_repeat_of_128", 32, 4, 4, {0x02, 0x81, 0x55}, 0x55}),
    [](const ::testing::TestParamInfo<OverlongCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pictest
