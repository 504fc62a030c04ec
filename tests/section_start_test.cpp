// Starting the section: what the host receives, in order, and that the
// palette detour leaves the read position where the open left it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pict/byte_reader.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pictest {
namespace {

using Kind = OutputEvent::Kind;

PictureBuilder::PixMap Indexed(std::uint16_t pixelSize, std::uint16_t rowBytes, std::vector<ColorEntry> colors) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = rowBytes;
  pm.bounds = {0, 0, 2, static_cast<std::int16_t>(rowBytes * 8 / pixelSize)};
  pm.pixelSize = pixelSize;
  pm.cmpSize = pixelSize;
  pm.colors = std::move(colors);
  return pm;
}

// Section info, then the header as the open filled it.
void ExpectSectionAndHeader(const TestHost& host) {
  const std::vector<OutputEvent>& ev = host.events;
  ASSERT_GE(ev.size(), 2u);
  EXPECT_EQ(ev[0].kind, Kind::kSectionInfo);
  EXPECT_EQ(ev[0].a, 4u);
  EXPECT_EQ(ev[0].b, 0u);
  EXPECT_EQ(ev[0].c, 0u);
  EXPECT_EQ(ev[1].kind, Kind::kBitmapHeader);
  EXPECT_EQ(0, std::memcmp(&ev[1].header, &host.data().HeaderInfo, sizeof(SOBITMAPHEADER)));
}

std::vector<std::uint32_t> PaletteSent(const TestHost& host, bool* bracketed) {
  const std::vector<OutputEvent>& ev = host.events;
  std::vector<std::uint32_t> rgb;
  *bracketed = ev.size() >= 4 && ev[2].kind == Kind::kStartPalette && ev.back().kind == Kind::kEndPalette;
  for (std::size_t i = 3; i + 1 < ev.size(); ++i) {
    EXPECT_EQ(ev[i].kind, Kind::kPaletteEntry) << i;
    rgb.push_back(ev[i].a << 16 | ev[i].b << 8 | ev[i].c);
  }
  return rgb;
}

TEST(SectionStart, VersionTwoIndexedPictureSendsHeaderThenItsPaletteInFileOrder) {
  // Value words count down, so an order by value would reverse the entries.
  std::vector<ColorEntry> colors;
  const std::uint16_t first[][3] = {{0xFFFF, 0x8000, 0x00FF}, {0x80FF, 0x0100, 0x01FF}};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint16_t>(255 - i);
    if (i < 2) {
      colors.push_back({v, first[i][0], first[i][1], first[i][2]});
    } else {
      colors.push_back({v, static_cast<std::uint16_t>(i << 8 | 0x7F), static_cast<std::uint16_t>((255 - i) << 8),
                        static_cast<std::uint16_t>((i * 3 & 0xFF) << 8 | 0xFF)});
    }
  }
  PictureBuilder b(2);
  b.Start({0, 0, 2, 16}).IndexedPixMapRecord(0x98, Indexed(8, 16, colors));
  TestHost host(b.Take());
  ASSERT_EQ(host.Open(kFileIdPict2), 0);
  const std::uint32_t position = CurrentPosition(host.proc());

  // A different wrapper for the same file: the section reads through it.
  VXIO* other = VwBlockToChar(&host.file());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(VwStreamSection(other, host.proc()), 0);
  EXPECT_EQ(host.data().hFile, other);

  ExpectSectionAndHeader(host);
  bool bracketed = false;
  const std::vector<std::uint32_t> rgb = PaletteSent(host, &bracketed);
  EXPECT_TRUE(bracketed);
  ASSERT_EQ(rgb.size(), 256u);
  EXPECT_EQ(rgb[0], 0xFF8000u);
  EXPECT_EQ(rgb[1], 0x800101u);
  for (int i = 2; i < 256; ++i) {
    ASSERT_EQ(rgb[i], static_cast<std::uint32_t>(i << 16 | (255 - i) << 8 | (i * 3 & 0xFF))) << i;
  }
  EXPECT_EQ(CurrentPosition(host.proc()), position);

  host.data().hFile = host.wrapper();
  VwCharToBlock(other);
}

TEST(SectionStart, PaletteCountsComeFromTheTableWhateverThePixelDepth) {
  struct Case {
    const char* name;
    std::int16_t fileId;
    bool fileHeader;
    std::uint16_t pixelSize;
    int colors;
    int ctSizeOverride;
    std::size_t sent;
  };
  const Case cases[] = {
      {"one entry", kFileIdPict2, true, 8, 1, -1, 1},
      {"count word 0xFFFF: no entry", kFileIdPict2, true, 8, 0, 0xFFFF, 0},
      {"4-bit pixels, 256 entries", kFileIdPict2, true, 4, 256, -1, 256},
      {"2-bit pixels, 4 entries", kFileIdPict2, true, 2, 4, -1, 4},
      {"bare version 2 picture", kFileIdBare, false, 8, 16, -1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureBuilder::PixMap pm = Indexed(c.pixelSize, 8, TestPalette(c.colors));
    pm.ctSizeOverride = c.ctSizeOverride;
    PictureBuilder b(2);
    b.Start({0, 0, 2, 16}, c.fileHeader).IndexedPixMapRecord(0x98, pm);
    TestHost host(b.Take());
    ASSERT_EQ(host.Open(c.fileId), 0);
    const std::uint32_t position = CurrentPosition(host.proc());
    EXPECT_EQ(host.Section(), 0);
    ExpectSectionAndHeader(host);
    bool bracketed = false;
    const std::vector<std::uint32_t> rgb = PaletteSent(host, &bracketed);
    EXPECT_TRUE(bracketed);
    ASSERT_EQ(rgb.size(), c.sent);
    const std::vector<ColorEntry> want = TestPalette(c.colors);
    for (std::size_t i = 0; i < c.sent; ++i) {
      EXPECT_EQ(rgb[i], static_cast<std::uint32_t>((want[i].red >> 8) << 16 | (want[i].green >> 8) << 8 |
                                                   want[i].blue >> 8));
    }
    EXPECT_EQ(CurrentPosition(host.proc()), position);
  }
}

TEST(SectionStart, PicturesWithoutAnIndexedVersionTwoTableGetNoPalette) {
  struct Case {
    std::string name;
    Bytes file;
    std::int16_t fileId;
  };
  std::vector<Case> cases;
  {
    PictureBuilder b(1);
    b.Start({0, 0, 2, 16}).BitMapRecord(0x98, 2, {0, 0, 2, 16});
    cases.push_back({"version 1", b.Take(), kFileIdPict1});
  }
  {
    PictureBuilder b(1);
    b.Start({0, 0, 2, 16}, false).BitMapRecord(0x90, 2, {0, 0, 2, 16});
    cases.push_back({"bare version 1", b.Take(), kFileIdBare});
  }
  {
    PictureBuilder b(2);
    b.Start({0, 0, 2, 16}).BitMapRecord(0x99, 2, {0, 0, 2, 16});
    cases.push_back({"version 2 BitMap", b.Take(), kFileIdPict2});
  }
  {
    PictureBuilder::PixMap pm;
    pm.rowBytes = 64;
    pm.bounds = {0, 0, 2, 16};
    pm.pixelSize = 32;
    pm.packType = 4;
    PictureBuilder b(2);
    b.Start({0, 0, 2, 16}).DirectPixMapRecord(0x9A, pm);
    cases.push_back({"version 2 direct", b.Take(), kFileIdPict2});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host(c.file);
    ASSERT_EQ(host.Open(c.fileId), 0);
    EXPECT_EQ(host.Section(), 0);
    EXPECT_EQ(host.events.size(), 2u);
    ExpectSectionAndHeader(host);
  }
}

TEST(SectionStart, PaletteDetourIntoAnEarlierBlockReturnsToThePixelData) {
  // The colour table straddles the first block boundary and the rows start
  // past it, so the detour reads another block and must come back; the rows
  // run on into a third block, so the host file must stand right for refills.
  constexpr std::uint16_t kRowBytes = 100;
  constexpr int kRows = 100;
  PictureBuilder b(2);
  b.Start({0, 0, kRows, kRowBytes});
  b.Op(0xA1).Word(100).Word(6442).Zeros(6442);
  const std::size_t recordStart = b.Size();
  ASSERT_EQ(recordStart, 7000u);
  PictureBuilder::PixMap pm = Indexed(8, kRowBytes, TestPalette(256));
  pm.bounds = {0, 0, kRows, kRowBytes};
  b.IndexedPixMapRecord(0x90, pm);  // BitsRect: rows stored unpacked
  const std::size_t pixelData = b.Size();
  ASSERT_GT(pixelData, 8192u);
  std::vector<Bytes> rows;
  for (int y = 0; y < kRows; ++y) {
    Bytes row(kRowBytes);
    for (int x = 0; x < kRowBytes; ++x) row[x] = static_cast<std::uint8_t>(x * 3 + y * 7);
    rows.push_back(row);
    b.Raw(row);
  }
  b.EndPic();
  ASSERT_GT(b.Size(), 16384u);

  TestHost host(b.Take());
  ASSERT_EQ(host.Open(kFileIdPict2), 0);
  ASSERT_LT(host.data().fcColor, 8192u);
  EXPECT_EQ(CurrentPosition(host.proc()), pixelData);
  EXPECT_EQ(host.Section(), 0);
  EXPECT_EQ(CurrentPosition(host.proc()), pixelData);
  EXPECT_EQ(host.events.size(), 2u + 256u + 2u);

  for (int guard = 0; guard < 1000; ++guard) {
    const bool ended = !host.events.empty() && host.events.back().kind == Kind::kBreak &&
                       host.events.back().a == kSectionEndBreak;
    if (ended) break;
    host.Read();
  }
  EXPECT_EQ(host.Lines(), rows);
}

}  // namespace
}  // namespace pictest
