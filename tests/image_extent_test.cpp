// What the image is: the first bitmap record's rows and those of every
// further record that continues it, found by walking ahead at open; each
// band read as its own record says, also after a restore; the width the
// picture gives rather than the padded stored rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/global_memory.h"
#include "support/decoder_pictures.h"
#include "support/resume_property.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// One bitmap record and its rows.
struct Band {
  std::uint16_t op = 0x98;
  Rect bounds{0, 0, 0, 0};
  std::uint16_t rowBytes = 16;
  std::uint16_t pixelSize = 8;
  std::uint16_t packType = 0;
  bool packed = true;  // rows as PackBits runs with a count, else raw
  Rect srcRect{0, 0, 0, 0};
  std::vector<Bytes> rows;  // as stored: rowBytes each (direct packType 2: 3 bytes a pixel)
};

Band Rows(Band b, int seed) {
  const int height = static_cast<std::uint16_t>(b.bounds.bottom - b.bounds.top);
  const std::size_t length = b.op >= 0x9A ? 3u * (b.rowBytes / 4u) : b.rowBytes;
  b.rows = PatternRows(height, length, seed);
  return b;
}

Band Indexed(std::uint16_t op, std::int16_t top, std::int16_t bottom, int seed, std::int16_t left = 0) {
  Band b;
  b.op = op;
  b.bounds = {top, left, bottom, static_cast<std::int16_t>(left + 16)};
  b.packed = op == 0x98 || op == 0x99;
  return Rows(b, seed);
}

// 32-bit pixels stored unpacked without their pad byte: 8 pixels a row.
Band Direct(std::uint16_t op, std::int16_t top, std::int16_t bottom, int seed) {
  Band b;
  b.op = op;
  b.bounds = {top, 0, bottom, 8};
  b.rowBytes = 32;
  b.pixelSize = 32;
  b.packType = 2;
  b.packed = false;
  return Rows(b, seed);
}

Bytes Picture(const std::vector<Band>& bands, Rect frame = {0, 0, 4, 16}) {
  PictureBuilder b(2);
  b.Start(frame);
  for (const Band& band : bands) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = band.rowBytes;
    pm.bounds = band.bounds;
    pm.packType = band.packType;
    pm.pixelSize = band.pixelSize;
    pm.cmpSize = band.pixelSize;
    pm.srcRect = band.srcRect;
    if (band.op >= 0x9A) {
      pm.cmpCount = 3;
      pm.cmpSize = 8;
      b.DirectPixMapRecord(band.op, pm);
    } else {
      pm.colors = TestPalette(1 << band.pixelSize);
      b.IndexedPixMapRecord(band.op, pm);
    }
    for (const Bytes& row : band.rows) {
      if (band.packed) {
        b.PackedRow(band.rowBytes, PackBits(row));
      } else {
        b.Raw(row);
      }
    }
  }
  return b.EndPic().Take();
}

// An 8-bit image of `height` rows stored as strips of `strip` rows, each
// row `width` bytes long and packed: a picture that spans several windows.
Bytes StackedStrips(std::int16_t height, std::int16_t strip, std::uint16_t width) {
  std::vector<Band> bands;
  for (std::int16_t y = 0; y < height; y += strip) {
    Band b = Indexed(0x98, y, static_cast<std::int16_t>(y + strip), y);
    b.rowBytes = width;
    b.bounds.right = static_cast<std::int16_t>(width);
    bands.push_back(Rows(b, b.bounds.top));
  }
  return Picture(bands, {0, 0, height, static_cast<std::int16_t>(width)});
}

struct ExtentCase {
  std::string name;
  std::vector<Band> bands;
  std::size_t counted;  // leading bands that make up the image
  Rect frame{0, 0, 4, 16};
};
void PrintTo(const ExtentCase& c, std::ostream* os) { *os << c.name; }

std::vector<ExtentCase> ExtentCases() {
  std::vector<ExtentCase> out;
  out.push_back({"indexed_strips_taller_than_the_frame",
                 {Indexed(0x98, 0, 4, 1), Indexed(0x98, 4, 8, 2), Indexed(0x98, 8, 11, 3)}, 3});
  // A high-resolution bitmap in a frame of 72-dpi units, and a small one in
  // a large frame: the bitmap's rows, not the frame's.
  out.push_back({"bitmap_taller_than_its_frame", {Indexed(0x98, 0, 40, 1)}, 1, {0, 0, 10, 4}});
  out.push_back({"bitmap_smaller_than_its_frame", {Indexed(0x98, 0, 3, 1)}, 1, {0, 0, 300, 400}});
  Band firstStrip = Direct(0x9A, 0, 3, 1);
  firstStrip.srcRect = firstStrip.bounds;  // the first strip's source only, as real writers do
  out.push_back({"direct_strips", {firstStrip, Direct(0x9A, 3, 6, 2), Direct(0x9B, 6, 8, 3)}, 3});
  // Unrelated bitmaps at the same place are not strips of one image.
  out.push_back({"second_bitmap_at_the_same_bounds", {Indexed(0x98, 0, 4, 1), Indexed(0x98, 0, 4, 2)}, 1});
  out.push_back({"gap_between_bands", {Indexed(0x98, 0, 4, 1), Indexed(0x98, 5, 8, 2)}, 1});
  out.push_back({"band_further_left", {Indexed(0x98, 0, 4, 1), Indexed(0x98, 4, 8, 2, 2)}, 1});
  Band fourBit = Indexed(0x98, 4, 8, 2);
  fourBit.pixelSize = 4;
  out.push_back({"band_of_another_pixel_size", {Indexed(0x98, 0, 4, 1), fourBit}, 1});
  out.push_back({"direct_then_indexed", {Direct(0x9A, 0, 4, 1), Indexed(0x98, 4, 8, 2)}, 1});
  out.push_back({"indexed_then_direct", {Indexed(0x98, 0, 4, 1), Direct(0x9A, 4, 8, 2)}, 1});
  out.push_back({"band_without_rows_passed_over",
                 {Indexed(0x98, 0, 4, 1), Indexed(0x98, 4, 4, 2), Indexed(0x98, 4, 6, 3)}, 3});
  // Wherever it lies: a band without rows is not a strip that could break the stack.
  out.push_back({"band_without_rows_elsewhere_passed_over",
                 {Indexed(0x98, 0, 4, 1), Indexed(0x98, 100, 100, 2), Indexed(0x98, 4, 6, 3)}, 3});
  // Item 5: every indexed record continues an indexed image, each band's
  // rows read as its own record says.
  out.push_back({"packbitsrgn_bands", {Indexed(0x98, 0, 3, 1), Indexed(0x99, 3, 6, 2), Indexed(0x99, 6, 7, 3)}, 3});
  out.push_back({"unpacked_then_packed", {Indexed(0x90, 0, 3, 1), Indexed(0x98, 3, 6, 2)}, 2});
  out.push_back({"packed_then_unpacked", {Indexed(0x98, 0, 3, 1), Indexed(0x91, 3, 6, 2)}, 2});
  Band packType1 = Indexed(0x98, 3, 5, 2);
  packType1.packType = 1;
  packType1.packed = false;
  out.push_back({"packed_then_packtype_1", {Indexed(0x98, 0, 3, 1), packType1}, 2});
  Band narrow = Indexed(0x98, 3, 5, 2);
  narrow.rowBytes = 6;
  narrow.packed = false;
  narrow = Rows(narrow, 2);
  out.push_back({"band_of_narrow_unpacked_rows", {Indexed(0x98, 0, 3, 1), narrow}, 2});
  Band packType3 = Indexed(0x98, 3, 5, 2);
  packType3.packType = 3;
  out.push_back({"indexed_band_of_packtype_3_does_not_continue", {Indexed(0x98, 0, 3, 1), packType3}, 1});
  out.push_back({"packtype_2_continued_by_directbitsrgn", {Direct(0x9A, 0, 3, 1), Direct(0x9B, 3, 5, 2)}, 2});
  return out;
}

class Extent : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(Extent, IsTheFirstBandAndTheBandsThatContinueIt) {
  const ExtentCase& c = GetParam();
  std::vector<Bytes> want;
  for (std::size_t i = 0; i < c.counted; ++i) want.insert(want.end(), c.bands[i].rows.begin(), c.bands[i].rows.end());
  // Lines are as long as the first band's rows; a narrower band's end in zeros.
  for (Bytes& row : want) row.resize(c.bands[0].rows[0].size());
  const Bytes file = Picture(c.bands, c.frame);
  TestHost host(file);
  const TestHost::Result r = host.DecodeAll(1506);
  ASSERT_EQ(r.open, 0);
  EXPECT_EQ(host.data().HeaderInfo.wImageLength, want.size());
  EXPECT_EQ(r.lines, want);
  EXPECT_EQ(r.sectionEndBreaks, 1);
  EXPECT_EQ(host.data().PictSave.fPrematureEndulation, 0) << "no line may be missing";
  for (const StopPlan& plan : StandardStopPlans()) EXPECT_TRUE(ResumesLikeStraightDecode(file, 1506, plan));
}

INSTANTIATE_TEST_SUITE_P(Cases, Extent, ::testing::ValuesIn(ExtentCases()),
                         [](const ::testing::TestParamInfo<ExtentCase>& info) { return info.param.name; });

// After a restore the decoder reads the band the resumed row lies in as
// that band's record says, whichever band it read last.
TEST(Extent, ARestoreIntoAnEarlierBandReadsItsRowsItsOwnWay) {
  const std::vector<Band> bands = {Indexed(0x90, 0, 3, 1), Indexed(0x98, 3, 6, 2), Indexed(0x90, 6, 8, 3)};
  std::vector<Bytes> want;
  for (const Band& b : bands) want.insert(want.end(), b.rows.begin(), b.rows.end());
  TestHost host(Picture(bands));
  ASSERT_EQ(host.Open(1506), 0);
  host.Section();
  host.breakResult = [](int lines) { return static_cast<std::uint16_t>(lines == 2); };
  host.Read();
  VwStreamTell(host.wrapper(), host.proc());
  view_pict_save saved{};
  VwGetData(&saved, host.proc());
  host.breakResult = [](int lines) { return static_cast<std::uint16_t>(lines == 7); };
  host.Read();  // on into the second band, packed
  VwSetData(&saved, host.proc());
  VwStreamSeek(host.wrapper(), host.proc());
  host.events.clear();
  host.breakResult = [](int) { return std::uint16_t{0}; };
  host.Read();
  EXPECT_EQ(host.Lines(), std::vector<Bytes>(want.begin() + 2, want.end()));
}

// The look-ahead walks a row count over the limit no further: that band
// still counts, and decoding bails out at that row as before.
TEST(Extent, ARowCountOverTheLimitEndsTheWalkAndTheDecodeBailsOut) {
  Band first = Indexed(0x98, 0, 3, 1);
  first.rowBytes = 600;
  first = Rows(first, 1);
  first.bounds.right = 600;
  PictureBuilder b(2);
  b.Start({0, 0, 4, 600});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 600;
  pm.bounds = first.bounds;
  pm.colors = TestPalette(256);
  b.IndexedPixMapRecord(0x98, pm);
  b.PackedRow(600, PackBits(first.rows[0]));
  b.Word(2401).Zeros(2401);  // over 4 x 600
  b.PackedRow(600, PackBits(first.rows[2]));
  pm.bounds = {3, 0, 6, 600};
  b.IndexedPixMapRecord(0x98, pm);
  for (const Bytes& row : first.rows) b.PackedRow(600, PackBits(row));
  TestHost host(b.EndPic().Take());
  const TestHost::Result r = host.DecodeAll(1506);
  ASSERT_EQ(r.open, 0);
  EXPECT_EQ(host.data().HeaderInfo.wImageLength, 3u);
  EXPECT_TRUE(r.bailedOut);
  EXPECT_EQ(r.lines, std::vector<Bytes>{first.rows[0]});
}

// A further record whose description runs into the end of the data does not
// count; a band in which the data ends counts whole, its missing rows blank.
TEST(Extent, WhereTheDataEnds) {
  const std::vector<Band> bands = {Indexed(0x98, 0, 3, 1), Indexed(0x98, 3, 6, 2)};
  const Bytes file = Picture(bands);
  // The second record starts after the first band's three rows.
  std::size_t secondRecord = 0;
  {
    PictureBuilder b(2);
    b.Start({0, 0, 4, 16});
    PictureBuilder::PixMap pm;
    pm.rowBytes = 16;
    pm.bounds = bands[0].bounds;
    pm.colors = TestPalette(256);
    b.IndexedPixMapRecord(0x98, pm);
    for (const Bytes& row : bands[0].rows) b.PackedRow(16, PackBits(row));
    secondRecord = b.Size();
  }
  const std::size_t recordLength = 1 + 2 + 2 + 8 + 36 + 8 + 256 * 8 + 18;  // an alignment byte at most
  struct Cut {
    const char* name;
    std::size_t at;
    std::size_t lines, decoded;
  };
  const Cut cuts[] = {
      {"inside the second record", secondRecord + 100, 3, 3},
      {"inside the second band's first row", secondRecord + recordLength + 3, 6, 3},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.name);
    TestHost host(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.at)));
    const TestHost::Result r = host.DecodeAll(1506);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(host.data().HeaderInfo.wImageLength, c.lines);
    ASSERT_EQ(r.lines.size(), c.lines);
    for (std::size_t y = 0; y < c.lines; ++y) {
      EXPECT_EQ(r.lines[y], y < c.decoded ? bands[0].rows[y] : Bytes(16, 0)) << "line " << y;
    }
  }
}

// Host reads and seeks failing while the open walks ahead: the open still
// succeeds with the rows found, delivers as many lines as it announced, and
// holds nothing after the close.
TEST(Extent, HostFaultsDuringTheWalkAhead) {
  const Bytes file = StackedStrips(60, 6, 400);
  ASSERT_GT(file.size(), 3u * 8192u);
  TestHost clean(file);
  ASSERT_EQ(clean.Open(1506), 0);
  const int openReads = clean.file().reads;
  clean.Close();
  for (int k = 0; k < openReads; ++k) {
    for (const bool seeksFail : {false, true}) {
      SCOPED_TRACE("read " + std::to_string(k) + (seeksFail ? ", seeks failing" : ""));
      const int live = platform::LiveAllocations();
      {
        TestHost host(file);
        host.file().failReadAt = k;
        host.file().failSeeks = seeksFail;
        const TestHost::Result r = host.DecodeAll(1506);
        if (r.open != 0) {
          EXPECT_EQ(r.open, -7);
        } else {
          EXPECT_EQ(r.lines.size(), host.data().HeaderInfo.wImageLength);
          EXPECT_LE(r.lines.size(), 60u);
          EXPECT_EQ(r.sectionEndBreaks + (r.bailedOut ? 1 : 0), 1);
        }
      }
      EXPECT_EQ(platform::LiveAllocations(), live);
    }
  }
}

// The width is the picture's: srcRect right less bounds left, when that
// lies within the stored row; the buffer and the decoding keep the stored
// width, and the host reads the first width x bits of every line.
TEST(Width, IsThePicturesOwnWithinTheStoredRow) {
  struct Case {
    const char* name;
    std::int16_t boundsLeft, srcRight;
    std::uint32_t width;
  };
  const Case cases[] = {
      {"one padding column", 0, 15, 15},      {"seven padding columns", 0, 9, 9},
      {"bounds not at zero", 100, 110, 10},   {"source wider than the row", 0, 40, 16},
      {"source right of nothing", 0, 0, 16},  {"source left of the bounds", 10, 5, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Band b = Indexed(0x98, 0, 3, 1, c.boundsLeft);
    b.srcRect = {0, static_cast<std::int16_t>(c.boundsLeft), 3, c.srcRight};
    TestHost host(Picture({b}));
    const TestHost::Result r = host.DecodeAll(1506);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(host.data().HeaderInfo.wImageWidth, c.width);
    EXPECT_EQ(host.data().HeaderInfo.wTileWidth, c.width);
    EXPECT_EQ(platform::GlobalSize(host.data().hData), 3u * 16u + 10u);
    std::vector<Bytes> want = b.rows;
    for (Bytes& row : want) row.resize(c.width);
    EXPECT_EQ(r.lines, want);
  }
  // Direct pixels: 8 stored, 6 in the picture.
  Band d = Direct(0x9A, 0, 2, 1);
  d.srcRect = {0, 0, 2, 6};
  TestHost host(Picture({d}));
  const TestHost::Result r = host.DecodeAll(1506);
  ASSERT_EQ(r.open, 0);
  EXPECT_EQ(host.data().HeaderInfo.wImageWidth, 6u);
  std::vector<Bytes> want = d.rows;
  for (Bytes& row : want) row.resize(18);
  EXPECT_EQ(r.lines, want);
}

// A row that decodes short shows zeros past its end: not what the block held
// when it was allocated, not another row's bytes after a restore.
TEST(ScanLineBuffer, NoLineShowsBytesItsRowDidNotHold) {
  PictureBuilder b(2);
  b.Start({0, 0, 3, 16});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 16;
  pm.bounds = {0, 0, 3, 16};
  pm.colors = TestPalette(256);
  b.IndexedPixMapRecord(0x98, pm);
  b.PackedRow(16, {0xFE, 0x31});  // three bytes of sixteen
  b.PackedRow(16, PackBits(Bytes(16, 0x42)));
  b.PackedRow(16, {0xFE, 0x33});
  const Bytes file = b.EndPic().Take();
  const Bytes shortRow = {0x31, 0x31, 0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  TestHost host(file);
  ASSERT_EQ(host.Open(1506), 0);
  std::memset(host.data().lpData, 0xA5, 3u * 16u + 10u);  // what an allocator may leave
  host.Section();
  host.breakResult = [](int lines) { return static_cast<std::uint16_t>(lines == 1); };
  host.Read();
  VwStreamTell(host.wrapper(), host.proc());
  view_pict_save saved{};
  VwGetData(&saved, host.proc());
  host.breakResult = [](int) { return std::uint16_t{0}; };
  host.Read();
  EXPECT_EQ(host.Lines(), (std::vector<Bytes>{shortRow, Bytes(16, 0x42),
                                              {0x33, 0x33, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
  // Back to the first line's break, with the second row last in the buffer.
  VwSetData(&saved, host.proc());
  VwStreamSeek(host.wrapper(), host.proc());
  host.events.clear();
  host.Read();
  EXPECT_EQ(host.Lines().back(), (Bytes{0x33, 0x33, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A file header whose byte 65 is 'P' by chance is no MacBinary header; one is
// known by its zero byte, its name length, "PICT" at 65 and zeros at 74 and 82.
TEST(MacBinary, IsRecognisedByItsHeaderNotByOneByte) {
  const Band band = Indexed(0x98, 0, 2, 1);
  const Bytes picture = Picture({band});  // with a zero file header
  struct Case {
    const char* name;
    int byte;  // -1: no change
    std::uint8_t value;
    bool macBinary;
  };
  const Case cases[] = {
      {"valid", -1, 0, true},          {"first byte set", 0, 1, false}, {"no name", 1, 0, false},
      {"name too long", 1, 64, false}, {"not PICT", 68, 'X', false},    {"byte 74 set", 74, 1, false},
      {"byte 82 set", 82, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureBuilder mac;
    mac.MacBinaryHeader();
    Bytes head = mac.Take();
    if (c.byte >= 0) head[static_cast<std::size_t>(c.byte)] = c.value;
    Bytes file = head;
    if (c.macBinary) {
      file.insert(file.end(), picture.begin(), picture.end());
    } else {
      // The header's bytes stand where the 512-byte file header begins.
      file.insert(file.end(), picture.begin() + 128, picture.end());
    }
    TestHost host(file);
    const TestHost::Result r = host.DecodeAll(1506);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.lines, band.rows);
  }
}

// A host whose reads return what they have, a few kilobytes at a time,
// delivers the same picture as one that fills every read.
TEST(ShortHostReads, DeliverTheSamePictureAsFullReads) {
  std::vector<std::pair<std::string, Bytes>> pictures;
  const Bytes sunset = ReadFile(PICTFILTER_SAMPLES_DIR "/sunset.pict");
  if (!sunset.empty()) pictures.push_back({"samples/sunset.pict", sunset});
  pictures.push_back({"five bands", StackedStrips(40, 8, 600)});
  for (const auto& [name, file] : pictures) {
    const std::vector<Bytes> full = DecodeLines(file, 1506);
    ASSERT_FALSE(full.empty()) << name;
    for (const std::uint32_t piece : {4096u, 1000u, 1u}) {
      SCOPED_TRACE(name + ", " + std::to_string(piece) + " bytes a read");
      TestHost host(file);
      host.file().maxReadBytes = piece;
      const TestHost::Result r = host.DecodeAll(1506);
      EXPECT_EQ(r.lines, full);
      EXPECT_EQ(host.data().PictSave.fPrematureEndulation, 0);
    }
  }
}

// Once a block comes back short the data has ended: the filter asks the host
// nothing more, however often the decoder reads on (a pipe would block). A
// last block one byte short of the window is as short as any other.
TEST(ShortHostReads, NoReadFollowsTheShortBlockThatEndedTheData) {
  const Bytes whole = StackedStrips(40, 8, 600);
  ASSERT_GT(whole.size(), 8192u + 8191u);
  int reads[2] = {};
  for (const std::uint32_t lastBlock : {8190u, 8191u}) {
    const Bytes cut(whole.begin(), whole.begin() + 8192 + lastBlock);
    TestHost host(cut);
    const TestHost::Result r = host.DecodeAll(1506);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(host.data().PictSave.fPrematureEndulation, 1) << lastBlock;
    reads[lastBlock - 8190u] = host.file().reads;
  }
  EXPECT_EQ(reads[1], reads[0]) << "host reads with a last block of 8191 bytes against 8190";
}

// The real pictures whose bitmap the frame used to cut or pad: their whole
// first bitmap, strips and all, at its own width.
TEST(RealPictures, DeliverTheirWholeFirstBitmap) {
  struct Case {
    const char* file;
    std::uint32_t width, length;
  };
  const Case cases[] = {
      {"tm_P564B1400.pict", 598, 350},         // four DirectBitsRect strips of 88, 88, 88 and 86 rows
      {"tm_demo.pict", 360, 178},              // a 178-row bitmap in a 264-line frame
      {"tm_MARBLES.PCT", 1419, 1001},          // high resolution: the frame is in 72-dpi units
      {"qdv_applet.pict", 751, 675},           // one padding column
      {"tm_J19.pict", 69, 44},                 // three unrelated bitmaps at the same bounds
      {"qdv_LogoTigresVolants.pict", 56, 222}, // a small bitmap in a large frame
      {"tm_1.pict", 622, 437},                 // 44 strips that fill the frame, as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes file = ReadFile(CorpusDir() + "/real/" + c.file);
    if (file.empty()) GTEST_SKIP() << "the shared corpus is not there";
    TestHost host(file);
    const TestHost::Result r = host.DecodeAll(1506);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(host.data().HeaderInfo.wImageWidth, c.width);
    EXPECT_EQ(host.data().HeaderInfo.wImageLength, c.length);
    EXPECT_EQ(r.lines.size(), c.length);
    EXPECT_EQ(host.data().PictSave.fPrematureEndulation, 0) << "every line comes from the file";
  }
}

}  // namespace
}  // namespace pictest
