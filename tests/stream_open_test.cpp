// Opening a picture: the headers in front of it, the three kinds of first
// bitmap record and the bitmap header each gives, the refusals, and what an
// open holds afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/global_memory.h"
#include "pict/byte_reader.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pictest {
namespace {

SOBITMAPHEADER Header(std::uint32_t flags, std::uint32_t width, std::uint32_t length, std::uint32_t bpp,
                      std::uint32_t hDpi, std::uint32_t vDpi) {
  return {40, flags, width, length, width, 1, bpp, 1, hDpi, vDpi};
}

void ExpectHeader(const SOBITMAPHEADER& got, const SOBITMAPHEADER& want) {
  EXPECT_EQ(got.wStructSize, want.wStructSize);
  EXPECT_EQ(got.wImageFlags, want.wImageFlags);
  EXPECT_EQ(got.wImageWidth, want.wImageWidth);
  EXPECT_EQ(got.wImageLength, want.wImageLength);
  EXPECT_EQ(got.wTileWidth, want.wTileWidth);
  EXPECT_EQ(got.wTileLength, want.wTileLength);
  EXPECT_EQ(got.wBitsPerPixel, want.wBitsPerPixel);
  EXPECT_EQ(got.wNPlanes, want.wNPlanes);
  EXPECT_EQ(got.wHDpi, want.wHDpi);
  EXPECT_EQ(got.wVDpi, want.wVDpi);
}

// What a successful open must leave besides the header.
void ExpectReadyAt(TestHost& host, std::uint32_t pixelData) {
  const view_pict_data& d = host.data();
  EXPECT_EQ(CurrentPosition(host.proc()), pixelData);
  EXPECT_EQ(d.PictSave.SeekSpot, 0u);
  EXPECT_EQ(d.PictSave.fPrematureEndulation, 0);
  EXPECT_EQ(d.PictSave.blankedImageLength, 0);
  EXPECT_EQ(d.PictSave.cLinesLeft, static_cast<std::uint16_t>(d.HeaderInfo.wImageLength));
  EXPECT_EQ(d.fp.hMemoryOK, 1);
  EXPECT_EQ(platform::GlobalSize(d.fp.hMemory), 8202u);
  ASSERT_EQ(d.hDataOK, 1);
  EXPECT_EQ(platform::GlobalSize(d.hData), 3u * d.HeaderInfo.wImageWidth + 10u);
}

constexpr Rect kFrame{-10, 3, 90, 45};  // stored top FFF6: height 100

TEST(StreamOpen, HeadersInFrontOfThePictureAreSkippedByFileType) {
  struct Case {
    const char* name;
    int version;
    std::int16_t fileId;
    bool fileHeader, macBinary;
    std::int16_t settledId;
  };
  const Case cases[] = {
      {"version 2, file header", 2, kFileIdPict2, true, false, kFileIdPict2},
      {"version 2, MacBinary and file header", 2, kFileIdPict2, true, true, kFileIdPict2},
      {"version 1, file header", 1, kFileIdPict1, true, false, kFileIdPict1},
      {"version 1, MacBinary and file header", 1, kFileIdPict1, true, true, kFileIdPict1},
      {"version 2, bare", 2, kFileIdBare, false, false, kFileIdPict2},
      {"version 1, bare", 1, kFileIdBare, false, false, kFileIdPict1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureBuilder b(c.version);
    b.Start(kFrame, c.fileHeader, c.macBinary);
    b.BitMapRecord(0x98, 10, {0, 0, 4, 80});
    const auto pixelData = static_cast<std::uint32_t>(b.Size());
    TestHost host(b.Take());
    ASSERT_EQ(host.Open(c.fileId), 0);
    const view_pict_data& d = host.data();
    EXPECT_EQ(d.wFileId, c.settledId);
    EXPECT_EQ(d.top, 0xFFF6);
    EXPECT_EQ(d.left, 3);
    EXPECT_EQ(d.bottom, 90);
    EXPECT_EQ(d.right, 45);
    EXPECT_EQ(d.PictSave.cLines, 4);
    ExpectHeader(d.HeaderInfo, Header(68, 80, 4, 1, 72, 72));  // the band's height, not the frame's
    ExpectReadyAt(host, pixelData);
    EXPECT_EQ(host.filterInfo().wFilterType, 4u);
    EXPECT_EQ(host.filterInfo().wFilterCharSet, 0x30100u);
    EXPECT_STREQ(host.filterInfo().szFilterName, "Macintosh PICT");
  }
}

struct RecordCase {
  std::string name;
  Bytes file;
  std::int16_t fileId = kFileIdPict2;
  std::uint32_t pixelData = 0;  // file offset the open must stop at
  SOBITMAPHEADER header{};
  std::uint16_t rowBytes = 0, packType = 0, pixelSize = 0, cLines = 0;
  std::uint32_t fcColor = 0;  // 0: none
};

constexpr Rect kSmallFrame{0, 0, 20, 40};

PictureBuilder::PixMap Indexed(std::uint16_t pixelSize, std::uint16_t rowBytes, std::uint16_t packType = 0) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = rowBytes;
  pm.bounds = {0, 0, 3, static_cast<std::int16_t>(rowBytes * 8 / pixelSize)};
  pm.packType = packType;
  pm.pixelSize = pixelSize;
  pm.cmpSize = pixelSize;
  pm.colors = TestPalette(1 << pixelSize);
  return pm;
}

// Offset of ctSize in an indexed PixMap record that starts (opcode word
// included) at recordStart.
std::uint32_t CtSizeOffset(std::size_t recordStart) { return static_cast<std::uint32_t>(recordStart + 2 + 2 + 8 + 36 + 6); }

std::vector<RecordCase> RecordCases() {
  std::vector<RecordCase> cases;
  auto v2 = [] {
    PictureBuilder b(2);
    b.Start(kSmallFrame);
    return b;
  };
  auto finish = [&](RecordCase c, PictureBuilder& b) {
    c.pixelData = static_cast<std::uint32_t>(b.Size());
    b.Raw(Bytes(64, 0xEE));  // pixel data the open must not enter
    c.file = b.Take();
    cases.push_back(std::move(c));
  };

  {  // Version 1: bit 15 of rowBytes does not make a PixMap.
    PictureBuilder b(1);
    b.Start(kSmallFrame);
    b.Op(0x98).Word(0x8028).RectField({0, 0, 3, 320}).RectField({0, 0, 3, 320}).RectField({0, 0, 3, 320}).Word(0);
    RecordCase c;
    c.name = "version 1 PackBitsRect with bit 15 set";
    c.fileId = kFileIdPict1;
    c.header = Header(68, 320, 3, 1, 72, 72);
    c.rowBytes = 40, c.packType = 0, c.pixelSize = 1, c.cLines = 3;
    finish(c, b);
  }
  {  // The same under 5004: the version is settled before the record.
    PictureBuilder b(1);
    b.Start(kSmallFrame, false);
    b.Op(0x98).Word(0x8028).RectField({0, 0, 3, 320}).RectField({0, 0, 3, 320}).RectField({0, 0, 3, 320}).Word(0);
    RecordCase c;
    c.name = "bare version 1 PackBitsRect with bit 15 set";
    c.fileId = kFileIdBare;
    c.header = Header(68, 320, 3, 1, 72, 72);
    c.rowBytes = 40, c.packType = 0, c.pixelSize = 1, c.cLines = 3;
    finish(c, b);
  }
  struct BitMapRow {
    const char* name;
    std::uint16_t op, rowBytes, packType, mask;
  };
  const BitMapRow bitmaps[] = {
      {"BitsRect, narrow", 0x90, 4, 1, 0},
      {"BitsRect, wide rows still unpacked", 0x90, 20, 1, 0},
      {"PackBitsRect, narrow", 0x98, 7, 1, 0},
      {"PackBitsRect", 0x98, 8, 0, 0},
      {"PackBitsRgn, mask region of 10", 0x99, 20, 0, 10},
      {"BitsRgn, mask region of 30", 0x91, 20, 1, 30},
      {"PackBitsRgn, mask region size 0", 0x99, 20, 0, 0},
      {"PackBitsRgn, mask region size 1", 0x99, 20, 0, 1},
  };
  for (const BitMapRow& m : bitmaps) {
    PictureBuilder b = v2();
    b.BitMapRecord(m.op, m.rowBytes, {5, 0, 11, static_cast<std::int16_t>(m.rowBytes * 8)}, m.mask);
    RecordCase c;
    c.name = std::string("BitMap ") + m.name;
    c.header = Header(68, m.rowBytes * 8u, 6, 1, 72, 72);
    c.rowBytes = m.rowBytes, c.packType = m.packType, c.pixelSize = 1, c.cLines = 6;
    finish(c, b);
  }

  struct IndexedRow {
    const char* name;
    std::uint16_t op, pixelSize, rowBytes, packTypeIn, packTypeOut;
    std::uint32_t width, bpp;
  };
  const IndexedRow indexed[] = {
      {"8-bit", 0x98, 8, 16, 0, 0, 16, 8},
      {"8-bit narrow packType 0", 0x98, 8, 6, 0, 1, 6, 8},
      {"8-bit narrow packType 2", 0x98, 8, 6, 2, 2, 6, 8},
      {"8-bit BitsRect", 0x90, 8, 16, 0, 1, 16, 8},
      {"4-bit", 0x98, 4, 10, 0, 0, 20, 4},
      {"2-bit widened", 0x98, 2, 100, 0, 0, 400, 4},
      {"1-bit", 0x98, 1, 10, 0, 0, 80, 1},
      {"8-bit PackBitsRgn", 0x99, 8, 16, 0, 0, 16, 8},
      {"8-bit BitsRgn", 0x91, 8, 16, 0, 1, 16, 8},
  };
  for (const IndexedRow& x : indexed) {
    PictureBuilder b = v2();
    const std::size_t start = b.Size();
    PictureBuilder::PixMap pm = Indexed(x.pixelSize, x.rowBytes, x.packTypeIn);
    pm.packSize = 0x00012345;
    pm.hRes = 0x00480000;  // 72.0
    pm.vRes = 0x012C8000;  // 300.5
    pm.maskRegionSize = 30;
    b.IndexedPixMapRecord(x.op, pm);
    RecordCase c;
    c.name = std::string("PixMap ") + x.name;
    c.header = Header(8, x.width, 3, x.bpp, 72, 300);
    c.rowBytes = x.rowBytes, c.packType = x.packTypeOut, c.pixelSize = x.pixelSize, c.cLines = 3;
    c.fcColor = CtSizeOffset(start);
    finish(c, b);
  }
  {  // ctSize 65535 announces no entries at all.
    PictureBuilder b = v2();
    const std::size_t start = b.Size();
    PictureBuilder::PixMap pm = Indexed(8, 16);
    pm.colors.clear();
    pm.ctSizeOverride = 0xFFFF;
    b.IndexedPixMapRecord(0x98, pm);
    RecordCase c;
    c.name = "PixMap with ctSize 65535";
    c.header = Header(8, 16, 3, 8, 72, 72);
    c.rowBytes = 16, c.packType = 0, c.pixelSize = 8, c.cLines = 3;
    c.fcColor = CtSizeOffset(start);
    finish(c, b);
  }

  struct DirectRow {
    const char* name;
    std::uint16_t op, pixelSize, rowBytes, packType;
    Rect srcRect;
    std::uint32_t width, length;
  };
  const DirectRow direct[] = {
      // The height is the bounds' (7 rows), whatever the source rectangle says.
      {"32-bit", 0x9A, 32, 400, 4, {2, 0, 6, 100}, 100, 7},
      {"16-bit narrow keeps packType 0", 0x9A, 16, 4, 0, {0, 0, 7, 2}, 2, 7},
      {"32-bit source above zero", 0x9A, 32, 40, 4, {-10, 0, 90, 10}, 10, 7},
      {"16-bit DirectBitsRgn, mask region of 30", 0x9B, 16, 40, 3, {0, 0, 7, 20}, 20, 7},
  };
  for (const DirectRow& x : direct) {
    PictureBuilder b = v2();
    PictureBuilder::PixMap pm;
    pm.rowBytes = x.rowBytes;
    pm.bounds = {0, 0, 7, static_cast<std::int16_t>(x.width)};
    pm.packType = x.packType;
    pm.pixelSize = x.pixelSize;
    pm.cmpCount = 3;
    pm.cmpSize = x.pixelSize == 16 ? 5 : 8;
    pm.srcRect = x.srcRect;
    pm.maskRegionSize = 30;
    b.DirectPixMapRecord(x.op, pm);
    RecordCase c;
    c.name = std::string("direct ") + x.name;
    c.header = Header(16, x.width, x.length, 24, 0, 0);  // hRes 72.0 is not taken
    c.rowBytes = x.rowBytes, c.packType = x.packType, c.pixelSize = x.pixelSize, c.cLines = 7;
    finish(c, b);
  }
  return cases;
}

TEST(StreamOpen, EachKindOfFirstRecordGivesItsHeaderAndStopsAtItsPixelData) {
  for (const RecordCase& c : RecordCases()) {
    SCOPED_TRACE(c.name);
    TestHost host(c.file);
    ASSERT_EQ(host.Open(c.fileId), 0);
    const view_pict_data& d = host.data();
    ExpectHeader(d.HeaderInfo, c.header);
    EXPECT_EQ(d.rowBytes, c.rowBytes);
    EXPECT_EQ(d.packType, c.packType);
    EXPECT_EQ(d.pixelSize, c.pixelSize);
    EXPECT_EQ(d.PictSave.cLines, c.cLines);
    EXPECT_EQ(d.fcColor, c.fcColor);
    ExpectReadyAt(host, c.pixelData);
  }
}

TEST(StreamOpen, PixMapFieldsAreStoredAsRead) {
  PictureBuilder b(2);
  b.Start(kSmallFrame);
  PictureBuilder::PixMap pm = Indexed(4, 10, 0);
  pm.packSize = 0xABCD1234;
  pm.pixelType = 7;
  pm.cmpCount = 2;
  pm.cmpSize = 3;
  b.IndexedPixMapRecord(0x98, pm);
  TestHost host(b.Take());
  ASSERT_EQ(host.Open(kFileIdPict2), 0);
  const view_pict_data& d = host.data();
  EXPECT_EQ(d.packSize, 0x1234);
  EXPECT_EQ(d.pixelType, 7);
  EXPECT_EQ(d.cmpCount, 2);
  EXPECT_EQ(d.cmpSize, 3);
  // An indexed record leaves the picture frame in place.
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.bottom, 20);
  EXPECT_EQ(d.right, 40);
}

// Pictures the open must refuse with -7, each after taking the read window.
struct Refused {
  std::string name;
  Bytes file;
  std::int16_t fileId;
};

std::vector<Refused> RefusedPictures() {
  std::vector<Refused> out;
  auto add = [&](std::string name, PictureBuilder& b, std::int16_t id = kFileIdPict2) {
    out.push_back({std::move(name), b.Take(), id});
  };
  for (std::uint16_t ps : {16, 3, 0, 32}) {
    PictureBuilder b(2);
    b.Start(kSmallFrame);
    PictureBuilder::PixMap pm = Indexed(8, 16);
    pm.pixelSize = ps;
    b.IndexedPixMapRecord(0x98, pm);
    add("indexed pixelSize " + std::to_string(ps), b);
  }
  for (std::uint16_t ps : {8, 24, 1}) {
    PictureBuilder b(2);
    b.Start(kSmallFrame);
    PictureBuilder::PixMap pm;
    pm.rowBytes = 40;
    pm.bounds = {0, 0, 2, 10};
    pm.pixelSize = ps;
    b.DirectPixMapRecord(0x9A, pm);
    add("direct pixelSize " + std::to_string(ps), b);
  }
  {
    PictureBuilder b(2);
    b.FileHeader().PicSizeAndFrame(kSmallFrame).Op(0x01).Word(10).Zeros(8).VersionOps();
    b.BitMapRecord(0x98, 10, {0, 0, 2, 80});
    add("no version opcode first", b);
  }
  {
    PictureBuilder b(2);
    b.Start(kSmallFrame).Op(0xA0).Word(1).EndPic();
    b.BitMapRecord(0x98, 10, {0, 0, 2, 80});
    add("end of picture before any bitmap", b);
  }
  {
    PictureBuilder b(2);
    b.Start(kSmallFrame).Op(0x12).Word(1).Zeros(40);
    b.BitMapRecord(0x98, 10, {0, 0, 2, 80});
    add("full pixel pattern before the bitmap", b);
  }
  {
    PictureBuilder b(2);
    b.Start(kSmallFrame).Op(0xA1).Word(100).Word(5000).Zeros(100);
    add("cut off before any bitmap", b);
  }
  {
    PictureBuilder b(1);
    b.Start(kSmallFrame);
    b.BitMapRecord(0x98, 10, {0, 0, 2, 80});
    add("version 1 picture given as version 2", b, kFileIdPict2);
  }
  {
    PictureBuilder b(2);
    add("empty file", b, kFileIdBare);
  }
  return out;
}

void ExpectNothingHeld(const TestHost& host, int liveBefore) {
  EXPECT_EQ(host.data().fp.hMemoryOK, 0);
  EXPECT_EQ(host.data().hDataOK, 0);
  EXPECT_EQ(platform::LiveAllocations(), liveBefore);
}

TEST(StreamOpen, RefusalsGiveMinusSevenAndHoldNothing) {
  for (const Refused& r : RefusedPictures()) {
    SCOPED_TRACE(r.name);
    TestHost host(r.file);
    const int live = platform::LiveAllocations();
    EXPECT_EQ(host.Open(r.fileId), -7);
    ExpectNothingHeld(host, live);
    EXPECT_STREQ(host.filterInfo().szFilterName, "Macintosh PICT");
    // Closing after a failed open, even twice, releases nothing more.
    host.Close();
    host.Close();
    EXPECT_EQ(platform::LiveAllocations(), live);
  }
}

// One picture of each kind of first record.
std::vector<std::pair<std::string, Bytes>> OnePictureOfEachKind() {
  std::vector<std::pair<std::string, Bytes>> out;
  {
    PictureBuilder b(2);
    b.Start(kSmallFrame).BitMapRecord(0x98, 10, {0, 0, 2, 80});
    out.emplace_back("BitMap", b.Take());
  }
  {
    PictureBuilder b(2);
    b.Start(kSmallFrame).IndexedPixMapRecord(0x99, Indexed(8, 16));
    out.emplace_back("indexed PixMap", b.Take());
  }
  {
    PictureBuilder b(2);
    PictureBuilder::PixMap pm;
    pm.rowBytes = 40;
    pm.bounds = {0, 0, 2, 10};
    pm.pixelSize = 32;
    b.Start(kSmallFrame).DirectPixMapRecord(0x9B, pm);
    out.emplace_back("direct PixMap", b.Take());
  }
  return out;
}

TEST(StreamOpen, NoMemoryGivesMinusSixAtEitherAllocationAndHoldsNothing) {
  for (const auto& [name, file] : OnePictureOfEachKind()) {
    SCOPED_TRACE(name);
    {  // The read window: nothing taken, and the host's record left alone.
      TestHost host(file);
      const int live = platform::LiveAllocations();
      std::memset(&host.filterInfo(), 0xAB, sizeof(SOFILTERINFOtag));
      platform::FailAllocation(1);
      EXPECT_EQ(host.Open(kFileIdPict2), -6);
      platform::FailAllocation(0);
      ExpectNothingHeld(host, live);
      const std::uint8_t* info = reinterpret_cast<const std::uint8_t*>(&host.filterInfo());
      for (std::size_t i = 0; i < sizeof(SOFILTERINFOtag); ++i) ASSERT_EQ(info[i], 0xAB) << i;
    }
    {  // The scan-line buffer: the window is given back.
      TestHost host(file);
      const int live = platform::LiveAllocations();
      platform::FailAllocation(2);
      EXPECT_EQ(host.Open(kFileIdPict2), -6);
      platform::FailAllocation(0);
      ExpectNothingHeld(host, live);
      host.Close();
      EXPECT_EQ(platform::LiveAllocations(), live);
    }
    {  // And with memory to spare, the same picture opens and closes clean.
      TestHost host(file);
      const int live = platform::LiveAllocations();
      ASSERT_EQ(host.Open(kFileIdPict2), 0);
      EXPECT_EQ(platform::LiveAllocations(), live + 2);
      host.Close();
      ExpectNothingHeld(host, live);
      host.Close();
      EXPECT_EQ(platform::LiveAllocations(), live);
    }
  }
}

TEST(StreamOpen, WidePicturesGetTheirWholeScanLineBuffer) {
  struct Case {
    const char* name;
    bool pixMap;
    std::uint16_t rowBytes;
    std::uint32_t width;
  };
  // Past 21841 pixels 3 * width + 10 no longer fits in 16 bits.
  const Case cases[] = {
      {"1-bit BitMap of 32000 pixels", false, 4000, 32000},
      {"1-bit PixMap of 262136 pixels", true, 32767, 262136},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> rows;
    for (int y = 0; y < 2; ++y) {
      Bytes row(c.rowBytes);
      // Runs of 50, so the packed row stays within a signed 16-bit count.
      for (std::size_t x = 0; x < row.size(); ++x) row[x] = static_cast<std::uint8_t>(x / 50 * 31 + y);
      rows.push_back(row);
    }
    PictureBuilder b(2);
    b.Start({0, 0, 2, 100});
    if (c.pixMap) {
      PictureBuilder::PixMap pm = Indexed(1, c.rowBytes);
      pm.bounds = {0, 0, 2, 100};
      b.IndexedPixMapRecord(0x98, pm);
    } else {
      b.BitMapRecord(0x98, c.rowBytes, {0, 0, 2, 100});
    }
    for (const Bytes& row : rows) b.PackedRow(c.rowBytes, PackBits(row));
    b.EndPic();
    TestHost host(b.Take());
    TestHost::Result r = host.DecodeAll(kFileIdPict2);
    ASSERT_EQ(r.open, 0);
    // The picture is 100 pixels wide; its stored rows size the buffer.
    EXPECT_EQ(host.data().HeaderInfo.wImageWidth, 100u);
    EXPECT_EQ(platform::GlobalSize(host.data().hData), 3u * c.width + 10u);
    for (Bytes& row : rows) row.resize(13);
    EXPECT_EQ(r.lines, rows);
  }
}

TEST(StreamOpen, ReopeningForgetsEverythingThePreviousPictureLeft) {
  PictureBuilder indexed(2);
  PictureBuilder::PixMap pm = Indexed(8, 16);
  pm.packSize = 0x77;
  indexed.Start(kSmallFrame).IndexedPixMapRecord(0x98, pm);
  PictureBuilder bitmap(1);
  bitmap.Start({0, 0, 5, 5}, false).BitMapRecord(0x90, 2, {0, 0, 5, 16});

  TestHost host(indexed.Take());
  ASSERT_EQ(host.Open(kFileIdPict2), 0);
  ASSERT_NE(host.data().fcColor, 0u);
  host.data().PictSave.SeekSpot = 1234;
  host.data().PictSave.fPrematureEndulation = 1;
  host.Close();

  host.file().data = bitmap.Take();
  ASSERT_EQ(host.Open(kFileIdBare), 0);
  const view_pict_data& d = host.data();
  EXPECT_EQ(d.fcColor, 0u);
  EXPECT_EQ(d.packSize, 0);
  EXPECT_EQ(d.cmpCount, 0);
  EXPECT_EQ(d.PictSave.SeekSpot, 0u);
  EXPECT_EQ(d.PictSave.fPrematureEndulation, 0);
  EXPECT_EQ(d.wFileId, kFileIdPict1);
  ExpectHeader(d.HeaderInfo, Header(68, 16, 5, 1, 72, 72));
}

}  // namespace
}  // namespace pictest
