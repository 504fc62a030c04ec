// Bands, the break after a band's last line, the blank fill when the data
// ends early, and the end of the file inside a band.
#include <gtest/gtest.h>

#include "pict/byte_reader.h"
#include "support/decoder_pictures.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// The delivery as a string: L a line, Z an all-zero line, b a scan-line
// break, E the section-end break, X a bail-out.
std::string Shape(const TestHost& host) {
  std::string s;
  for (const OutputEvent& e : host.events) {
    if (e.kind == OutputEvent::kScanLine) {
      bool zero = true;
      for (std::uint8_t v : e.line) zero = zero && v == 0;
      s += zero ? 'Z' : 'L';
    } else if (e.kind == OutputEvent::kBreak) {
      s += e.a == kScanLineBreak ? 'b' : e.a == kSectionEndBreak ? 'E' : '?';
    } else if (e.kind == OutputEvent::kBailOut) {
      s += 'X';
    }
  }
  return s;
}

IndexedPictureLayout EightBit(std::uint16_t rowBytes, int height, std::vector<int> bands = {}) {
  IndexedPictureLayout s;
  s.rowBytes = rowBytes;
  s.rows = PatternRows(height, rowBytes, height);
  s.bands = std::move(bands);
  return s;
}

// At every scan-line break the window already stands at the next row's
// first byte, also when that row opens a further band: the record has been
// read before the break of the band's last line is sent.
TEST(Bands, EveryBreakFindsTheWindowAtTheNextRow) {
  std::vector<NamedPicture> pictures;
  pictures.push_back({"8bit", BuildIndexedPicture(EightBit(20, 10, {5, 5}))});
  IndexedPictureLayout twoBit = EightBit(10, 6, {3, 3});
  twoBit.pixelSize = 2;
  pictures.push_back({"2bit", BuildIndexedPicture(twoBit)});
  IndexedPictureLayout bitsRect = EightBit(20, 6, {2, 4});
  bitsRect.op = 0x90;
  bitsRect.packed = false;
  pictures.push_back({"8bit unpacked", BuildIndexedPicture(bitsRect)});
  DirectPictureLayout direct;
  direct.pixelSize = 16;
  direct.packType = 3;
  direct.width = 12;
  direct.rgbRows = PatternRows(6, 36, 1);
  direct.bands = {3, 3};
  direct.bandOps = {0x9A, 0x9B};
  pictures.push_back({"16bit rgn", BuildDirectPicture(direct)});

  for (const NamedPicture& np : pictures) {
    const BuiltPicture& p = np.picture;
    TestHost host(p.bytes);
    ASSERT_EQ(host.Open(p.fileId), 0) << np.name;
    host.Section();
    std::vector<std::uint32_t> at;
    host.breakResult = [&](int) -> std::uint16_t {
      at.push_back(CurrentPosition(host.proc()));
      return 0;
    };
    host.Read();
    ASSERT_EQ(at.size() + 1, p.rowOffsets.size()) << np.name;
    for (std::size_t k = 0; k < at.size(); ++k) {
      EXPECT_EQ(at[k], p.rowOffsets[k + 1]) << np.name << ", break after line " << k + 1;
    }
  }
}

TEST(Bands, StoppingAfterABandsLastLineGoesOnWithTheNextBand) {
  const IndexedPictureLayout s = EightBit(20, 10, {5, 5});
  const BuiltPicture p = BuildIndexedPicture(s);
  TestHost host(p.bytes);
  ASSERT_EQ(host.Open(p.fileId), 0);
  host.Section();
  host.breakResult = [](int lines) -> std::uint16_t { return lines == 5 ? 1 : 0; };
  EXPECT_EQ(host.Read(), 0);
  EXPECT_EQ(host.Lines().size(), 5u);
  EXPECT_EQ(host.data().PictSave.cLines, 5);
  EXPECT_EQ(host.Read(), 0);
  EXPECT_EQ(host.Lines(), s.rows);
  std::string want;
  for (int i = 0; i < 9; ++i) want += "Lb";
  EXPECT_EQ(Shape(host), want + "LE");
}

// A band whose top equals its bottom holds 65536 rows: a five-line image is
// read from it whole, with no look for a further band.
TEST(Bands, EqualTopAndBottomIsAFullBand) {
  const std::vector<Bytes> rows = PatternRows(5, 16, 9);
  PictureBuilder b(2);
  b.Start({0, 0, 5, 16});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 16;
  pm.bounds = {3, 0, 3, 16};
  pm.colors = TestPalette(256);
  b.IndexedPixMapRecord(0x98, pm);
  for (const Bytes& row : rows) b.PackedRow(16, PackBits(row));
  b.EndPic();
  TestHost host(b.Take());
  const TestHost::Result r = host.DecodeAll(1506);
  EXPECT_EQ(r.lines, rows);
  EXPECT_EQ(Shape(host).find('Z'), std::string::npos);
  EXPECT_EQ(host.data().PictSave.cLines, static_cast<std::uint16_t>(65536 - 4));
}

struct FillCase {
  const char* name;
  BuiltPicture picture;
  int decoded;  // lines of the picture's own before the fill
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

std::vector<FillCase> FillCases() {
  std::vector<FillCase> out;
  IndexedPictureLayout missing = EightBit(20, 10, {5, 5});
  missing.bandsWritten = 1;
  out.push_back({"8bit_second_band_missing", BuildIndexedPicture(missing), 5});
  IndexedPictureLayout rgn = EightBit(20, 6, {3, 3});
  rgn.op = 0x99;  // only PackBitsRect continues a packed indexed band
  out.push_back({"8bit_packbitsrgn_does_not_continue", BuildIndexedPicture(rgn), 3});
  IndexedPictureLayout twoBit = EightBit(10, 6, {2, 4});
  twoBit.pixelSize = 2;
  twoBit.bandsWritten = 1;
  out.push_back({"2bit_second_band_missing", BuildIndexedPicture(twoBit), 2});
  DirectPictureLayout d;
  d.pixelSize = 32;
  d.packType = 2;
  d.width = 8;
  d.rgbRows = PatternRows(6, 24, 2);
  d.bands = {3, 3};
  d.bandOps = {0x9A, 0x9B};  // packType 2 continues only with DirectBitsRect
  out.push_back({"32bit_packtype2_then_rgn", BuildDirectPicture(d), 3});
  d.pixelSize = 16;
  d.packType = 3;
  d.bandsWritten = 1;
  out.push_back({"16bit_second_band_missing", BuildDirectPicture(d), 3});
  d.bandsWritten = -1;
  d.pixelSize = 32;
  d.packType = 4;
  d.bands = {4, 2};
  d.bandOps = {0x9A, 0x98};
  out.push_back({"32bit_followed_by_an_indexed_record", BuildDirectPicture(d), 4});
  return out;
}

class Fill : public ::testing::TestWithParam<FillCase> {};

// The band's last line gets no break of its own; the blank lines that make up
// the image's height each get one, then the section ends.
TEST_P(Fill, BlankLinesCompleteTheImage) {
  const FillCase& c = GetParam();
  TestHost host(c.picture.bytes);
  const TestHost::Result r = host.DecodeAll(c.picture.fileId);
  ASSERT_EQ(r.open, 0);
  const int height = static_cast<int>(host.data().HeaderInfo.wImageLength);
  std::string want;
  for (int i = 0; i < c.decoded; ++i) want += i + 1 < c.decoded ? "Lb" : "L";
  for (int i = c.decoded; i < height; ++i) want += "Zb";
  want += "E";
  EXPECT_EQ(Shape(host), want);
  EXPECT_EQ(r.lastRead, 0);
  EXPECT_EQ(host.data().PictSave.fPrematureEndulation, 1);
  for (const Bytes& line : r.lines) EXPECT_EQ(line.size(), host.LineBytes());
}

INSTANTIATE_TEST_SUITE_P(Cases, Fill, ::testing::ValuesIn(FillCases()),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST(Fill, PackType5IsAllBlank) {
  IndexedPictureLayout s = EightBit(20, 20);
  s.packType = 5;
  const BuiltPicture p = BuildIndexedPicture(s);
  TestHost host(p.bytes);
  const TestHost::Result r = host.DecodeAll(p.fileId);
  ASSERT_EQ(r.open, 0);
  std::string want;
  for (int i = 0; i < 20; ++i) want += "Zb";
  EXPECT_EQ(Shape(host), want + "E");
  EXPECT_EQ(r.reads, 1);
}

TEST(Fill, HeightZeroSendsOnlyTheSectionEnd) {
  for (const std::uint16_t packType : {0, 5}) {
    IndexedPictureLayout s = EightBit(20, 3);
    s.packType = packType;
    s.frameHeight = 0;
    const BuiltPicture p = BuildIndexedPicture(s);
    TestHost host(p.bytes);
    ASSERT_EQ(host.Open(p.fileId), 0);
    host.Section();
    host.events.clear();
    EXPECT_EQ(host.Read(), 0);
    EXPECT_EQ(Shape(host), "E") << "packType " << packType;
  }
}

// Stopped at the break of the second of five blank lines, the fill goes on
// with the third, also after a save, more reading and a restore.
TEST(Fill, StopsAndResumesAtItsBreaks) {
  IndexedPictureLayout s = EightBit(20, 10, {5, 5});
  s.bandsWritten = 1;
  const BuiltPicture p = BuildIndexedPicture(s);
  TestHost host(p.bytes);
  ASSERT_EQ(host.Open(p.fileId), 0);
  host.Section();
  host.breakResult = [](int lines) -> std::uint16_t { return lines == 7 ? 1 : 0; };
  EXPECT_EQ(host.Read(), 0);
  EXPECT_EQ(host.data().PictSave.blankedImageLength, 3);
  VwStreamTell(host.wrapper(), host.proc());
  view_pict_save save{};
  VwGetData(&save, host.proc());
  host.events.clear();
  host.Read();
  EXPECT_EQ(Shape(host), "ZbZbZbE");
  VwSetData(&save, host.proc());
  VwStreamSeek(host.wrapper(), host.proc());
  host.events.clear();
  EXPECT_EQ(host.Read(), 0);
  EXPECT_EQ(Shape(host), "ZbZbZbE");
}

// Past the end of the data every byte is FF: a one-byte count of -1 and a
// repeat run of 258 FF items per row, until the section or the band ends.
TEST(DataEnds, InsideTheOnlyBandRowsComeOutAsFF) {
  const IndexedPictureLayout s = EightBit(40, 6);
  BuiltPicture p = BuildIndexedPicture(s);
  p.bytes.resize(p.rowOffsets[3]);
  TestHost host(p.bytes);
  const TestHost::Result r = host.DecodeAll(p.fileId);
  ASSERT_EQ(r.lines.size(), 6u);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(r.lines[static_cast<std::size_t>(y)], s.rows[static_cast<std::size_t>(y)]);
  for (int y = 3; y < 6; ++y) EXPECT_EQ(r.lines[static_cast<std::size_t>(y)], Bytes(40, 0xFF));
  EXPECT_EQ(Shape(host), "LbLbLbLbLbLE");
}

TEST(DataEnds, InsideTheFirstOfTwoBandsTheBandsEndStartsTheFill) {
  const IndexedPictureLayout s = EightBit(40, 6, {3, 3});
  BuiltPicture p = BuildIndexedPicture(s);
  p.bytes.resize(p.rowOffsets[1]);
  TestHost host(p.bytes);
  const TestHost::Result r = host.DecodeAll(p.fileId);
  ASSERT_EQ(r.lines.size(), 6u);
  EXPECT_EQ(r.lines[0], s.rows[0]);
  EXPECT_EQ(r.lines[1], Bytes(40, 0xFF));
  EXPECT_EQ(r.lines[2], Bytes(40, 0xFF));
  EXPECT_EQ(Shape(host), "LbLbLZbZbZbE");
}

TEST(DataEnds, DirectRowsComeOutAsTheirEndOfDataPixels) {
  struct Case {
    std::uint16_t pixelSize, packType;
    std::uint8_t value;
  };
  for (const Case& c : {Case{16, 3, 0xF8}, Case{32, 2, 0xFF}, Case{32, 4, 0xFF}}) {
    DirectPictureLayout s;
    s.pixelSize = c.pixelSize;
    s.packType = c.packType;
    s.width = 10;
    s.rgbRows = PatternRows(3, 30, 4);
    BuiltPicture p = BuildDirectPicture(s);
    p.bytes.resize(p.rowOffsets[1]);
    const std::vector<Bytes> lines = DecodeLines(p.bytes, p.fileId);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], Bytes(30, c.value)) << c.pixelSize << "-bit packType " << c.packType;
    EXPECT_EQ(lines[2], Bytes(30, c.value)) << c.pixelSize << "-bit packType " << c.packType;
  }
}

// A word count read at the end of the data is FEFF, above the limit.
TEST(DataEnds, AWordCountThereBailsOut) {
  BuiltPicture p = BuildIndexedPicture(EightBit(600, 3));
  p.bytes.resize(p.rowOffsets[1]);
  TestHost host(p.bytes);
  const TestHost::Result r = host.DecodeAll(p.fileId);
  EXPECT_EQ(Shape(host), "LbX");
  EXPECT_EQ(r.lastRead, -1);
}

}  // namespace
}  // namespace pictest
