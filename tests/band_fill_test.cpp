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

// A band whose top equals its bottom holds no rows: as the first band it
// leaves an image without lines; further on it is passed over.
TEST(Bands, EqualTopAndBottomHoldsNoRows) {
  const std::vector<Bytes> rows = PatternRows(5, 16, 9);
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first band" : "between two bands");
    PictureBuilder b(2);
    b.Start({0, 0, 5, 16});
    PictureBuilder::PixMap pm;
    pm.rowBytes = 16;
    pm.colors = TestPalette(256);
    const std::vector<Rect> bands = first ? std::vector<Rect>{{3, 0, 3, 16}}
                                          : std::vector<Rect>{{0, 0, 2, 16}, {2, 0, 2, 16}, {2, 0, 5, 16}};
    std::size_t y = 0;
    for (const Rect& r : bands) {
      pm.bounds = r;
      b.IndexedPixMapRecord(0x98, pm);
      for (int k = r.top; k < r.bottom; ++k) b.PackedRow(16, PackBits(rows[y++]));
    }
    b.EndPic();
    TestHost host(b.Take());
    const TestHost::Result r = host.DecodeAll(1506);
    EXPECT_EQ(r.lines, first ? std::vector<Bytes>{} : rows);
    EXPECT_EQ(Shape(host), first ? "E" : "LbLbLbLbLE");
  }
}

struct FillCase {
  const char* name;
  BuiltPicture picture;
  int decoded;  // lines of the picture's own before the fill
  int height;   // the image's lines: the bands reached, each whole
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

BuiltPicture CutInsideRow(BuiltPicture p, std::size_t row) {
  p.bytes.resize(p.rowOffsets[row] + 2);
  return p;
}

// Pictures whose data ends inside a row: the rows before it are delivered,
// that row and the rest of the image are blank, and a band in which the data
// ends counts whole.
std::vector<FillCase> FillCases() {
  std::vector<FillCase> out;
  out.push_back({"8bit_only_band", CutInsideRow(BuildIndexedPicture(EightBit(40, 6)), 3), 3, 6});
  out.push_back({"8bit_second_band", CutInsideRow(BuildIndexedPicture(EightBit(20, 10, {5, 5})), 6), 6, 10});
  IndexedPictureLayout rgn = EightBit(20, 6, {3, 3});
  rgn.op = 0x99;
  out.push_back({"8bit_packbitsrgn_bands", CutInsideRow(BuildIndexedPicture(rgn), 5), 5, 6});
  // The 16-bit count read there would be FEFF, over the limit: no bail-out.
  out.push_back({"8bit_word_counts", CutInsideRow(BuildIndexedPicture(EightBit(600, 3)), 1), 1, 3});
  IndexedPictureLayout twoBit = EightBit(10, 6, {2, 4});
  twoBit.pixelSize = 2;
  out.push_back({"2bit_second_band", CutInsideRow(BuildIndexedPicture(twoBit), 3), 3, 6});
  IndexedPictureLayout unpacked = EightBit(20, 4);
  unpacked.op = 0x90;
  unpacked.packed = false;
  out.push_back({"8bit_unpacked", CutInsideRow(BuildIndexedPicture(unpacked), 2), 2, 4});
  DirectPictureLayout d;
  d.width = 8;
  d.rgbRows = PatternRows(6, 24, 2);
  d.bands = {3, 3};
  d.bandOps = {0x9A, 0x9B};
  for (const std::uint16_t packType : {2, 4}) {
    d.pixelSize = 32;
    d.packType = packType;
    out.push_back({packType == 2 ? "32bit_packtype2_second_band" : "32bit_packtype4_second_band",
                   CutInsideRow(BuildDirectPicture(d), 4), 4, 6});
  }
  d.pixelSize = 16;
  d.packType = 3;
  out.push_back({"16bit_first_band", CutInsideRow(BuildDirectPicture(d), 1), 1, 3});
  return out;
}

class Fill : public ::testing::TestWithParam<FillCase> {};

// Every line before the end keeps its break; the blank lines that make up
// the image's height each get one, then the section ends. No line carries a
// byte that was not in the file.
TEST_P(Fill, BlankLinesCompleteTheImage) {
  const FillCase& c = GetParam();
  TestHost host(c.picture.bytes);
  const TestHost::Result r = host.DecodeAll(c.picture.fileId);
  ASSERT_EQ(r.open, 0);
  const int height = static_cast<int>(host.data().HeaderInfo.wImageLength);
  EXPECT_EQ(height, c.height);
  std::string want;
  for (int i = 0; i < c.decoded; ++i) want += "Lb";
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
    IndexedPictureLayout s = EightBit(20, 0);
    s.packType = packType;
    s.frameHeight = 3;
    const BuiltPicture p = BuildIndexedPicture(s);
    TestHost host(p.bytes);
    ASSERT_EQ(host.Open(p.fileId), 0);
    EXPECT_EQ(host.data().HeaderInfo.wImageLength, 0u);
    host.Section();
    host.events.clear();
    EXPECT_EQ(host.Read(), 0);
    EXPECT_EQ(Shape(host), "E") << "packType " << packType;
  }
}

// Stopped at the break of the second of five blank lines, the fill goes on
// with the third, also after a save, more reading and a restore.
TEST(Fill, StopsAndResumesAtItsBreaks) {
  const BuiltPicture p = CutInsideRow(BuildIndexedPicture(EightBit(20, 10, {5, 5})), 5);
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

}  // namespace
}  // namespace pictest
