// The real pictures open to the header their first bitmap record calls for,
// read here straight from the file's bytes, whether they come with the file
// header, bare, or behind a MacBinary header.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "pict/byte_reader.h"
#include "platform/global_memory.h"
#include "support/corpus_index.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// Works out from a picture's raw bytes what the filter should hold after Open, then compares. The
// corpus listing's text gives the opcode, row bytes and bounds of the first bitmap; FindRecord
// locates them in the file, and ReadRecord turns that place into an Expected. The test opens the
// same picture in three framings and checks each against that one Expected. Offsets in it count
// from byte 0 of the listed file, so the test shifts them for the other framings.
constexpr std::size_t kHeaderSize = 512;

// Reads a big-endian word. Past the end it gives 0 instead of failing, so the readers below need
// no bounds checks of their own.
std::uint16_t Word(const Bytes& f, std::size_t at) {
  return at + 1 < f.size() ? static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]) : 0;
}

// The listing's description, e.g. "PackBitsRect rb=622 bounds=(0,0,10,622)=622x10 pixelSize=8 ...".
struct Described {
  std::uint16_t op = 0;
  std::uint16_t rowBytes = 0;
  std::int16_t top = 0, left = 0, bottom = 0, right = 0;
};

// The kind must begin the text and all five numbers must parse, otherwise there is no result.
// Bounds come in the order top, left, bottom, right, so (0,0,10,622) is 622 wide and 10 high.
std::optional<Described> ParseDescription(const std::string& s) {
  const struct { const char* name; std::uint16_t op; } kinds[] = {
      {"BitsRect ", 0x90}, {"BitsRgn ", 0x91}, {"PackBitsRect ", 0x98},
      {"PackBitsRgn ", 0x99}, {"DirectBitsRect ", 0x9A}, {"DirectBitsRgn ", 0x9B}};
  Described d;
  for (const auto& k : kinds) {
    if (s.rfind(k.name, 0) == 0) d.op = k.op;
  }
  int rb = 0, t = 0, l = 0, b = 0, r = 0;
  const std::size_t at = s.find(" rb=");
  if (d.op == 0 || at == std::string::npos ||
      std::sscanf(s.c_str() + at, " rb=%d bounds=(%d,%d,%d,%d)", &rb, &t, &l, &b, &r) != 5) {
    return std::nullopt;
  }
  d.rowBytes = static_cast<std::uint16_t>(rb);
  d.top = static_cast<std::int16_t>(t);
  d.left = static_cast<std::int16_t>(l);
  d.bottom = static_cast<std::int16_t>(b);
  d.right = static_cast<std::int16_t>(r);
  return d;
}

// The first place after the frame where the described record's opcode, row
// bytes and bounds stand together; the offset of the byte after the opcode.
std::optional<std::size_t> FindRecord(const Bytes& f, const Described& d, bool version2) {
  const std::size_t opSize = version2 ? 2 : 1;
  const std::size_t lead = d.op >= 0x9A ? 4 : 0;  // baseAddr
  // Starts after the picture's 2-byte size and 8-byte frame. Version 2 opcodes are words at even
  // offsets and 522 is even, so a step of 2 keeps the search aligned.
  for (std::size_t at = kHeaderSize + 10; at + opSize + lead + 10 <= f.size(); at += opSize) {
    if (version2 ? Word(f, at) != d.op : f[at] != d.op) continue;
    const std::size_t p = at + opSize;
    // The top bit of the row bytes word is a flag and not part of the count, so it is masked off
    // before comparing.
    if ((Word(f, p + lead) & 0x7FFF) != d.rowBytes) continue;
    if (Word(f, p + lead + 2) != static_cast<std::uint16_t>(d.top) ||
        Word(f, p + lead + 4) != static_cast<std::uint16_t>(d.left) ||
        Word(f, p + lead + 6) != static_cast<std::uint16_t>(d.bottom) ||
        Word(f, p + lead + 8) != static_cast<std::uint16_t>(d.right)) {
      continue;
    }
    return p;
  }
  return std::nullopt;
}

// What an opened picture should hold. An fcColor of 0 means the record has no colour table.
struct Expected {
  SOBITMAPHEADER header{};
  std::uint16_t rowBytes = 0, packType = 0, pixelSize = 0, cLines = 0;
  std::uint32_t fcColor = 0;
  std::size_t pixelData = 0;
  std::uint32_t storedWidth = 0;  // sizes the scan-line buffer
};

// A region starts with its own size, which counts the size word itself, so even a smaller value
// still passes over 2 bytes.
std::size_t MaskRegionSize(const Bytes& f, std::size_t at) {
  const std::uint16_t size = Word(f, at);
  return size < 2 ? 2 : size;
}

// The image's rows: the first band's and those of every further record of
// its kind (indexed or direct) whose bounds start where the last band's end,
// at the same left edge; found here by looking for such records in the file.
std::uint16_t ImageLength(const Bytes& f, std::size_t p, std::uint16_t op, bool version2) {
  const bool direct = op >= 0x9A;
  const std::size_t lead = direct ? 4 : 0;
  const std::uint16_t left = Word(f, p + lead + 4);
  std::uint16_t top = Word(f, p + lead + 2), bottom = Word(f, p + lead + 6);
  // The 16-bit cast keeps heights right across negative tops: from -10 (65526) to 90 it gives 100.
  std::uint32_t total = static_cast<std::uint16_t>(bottom - top);
  const std::size_t opSize = version2 ? 2 : 1;
  for (std::size_t at = p + 1; at + opSize + lead + 10 <= f.size() && total < 65535; ++at) {
    if (version2 && at % 2 != 0) continue;
    const std::uint16_t o = version2 ? Word(f, at) : f[at];
    const bool kind = direct ? (o == 0x9A || o == 0x9B) : (o == 0x90 || o == 0x91 || o == 0x98 || o == 0x99);
    const std::size_t q = at + opSize + lead;
    // Bands must continue each other exactly: bounds 0 to 100 and then 100 to 180 make 180 rows,
    // while a record starting at 101 is passed over.
    if (!kind || Word(f, q + 2) != bottom || Word(f, q + 4) != left) continue;
    top = Word(f, q + 2);
    bottom = Word(f, q + 6);
    total += static_cast<std::uint16_t>(bottom - top);
    // Jumps over the matched row bytes and bounds so that they are not searched as opcodes.
    at = q + 10;
  }
  return static_cast<std::uint16_t>(total < 65535 ? total : 65535);
}

// The picture's own width, when its source rectangle gives one that fits
// the stored rows.
std::uint32_t OwnWidth(std::uint32_t stored, std::uint16_t boundsLeft, std::uint16_t srcRight) {
  const std::int32_t w = static_cast<std::int16_t>(srcRight) - static_cast<std::int16_t>(boundsLeft);
  return w >= 1 && static_cast<std::uint32_t>(w) <= stored ? static_cast<std::uint32_t>(w) : stored;
}

// The record at p (just after its opcode), read as a PICT reader must.
Expected ReadRecord(const Bytes& f, std::size_t p, std::uint16_t op, bool version2) {
  Expected e;
  SOBITMAPHEADER& h = e.header;
  h.wStructSize = 40;
  h.wTileLength = 1;
  h.wNPlanes = 1;
  h.wImageLength = ImageLength(f, p, op, version2);
  const bool rgn = op == 0x91 || op == 0x99 || op == 0x9B;
  if (op >= 0x9A) {
    // Offsets here include the 4-byte baseAddr. The source rectangle starts at p + 50, so its
    // right edge is at p + 56, and with the destination rectangle and mode the record ends at p +
    // 68.
    e.rowBytes = Word(f, p + 4) & 0x7FFF;
    e.cLines = static_cast<std::uint16_t>(Word(f, p + 10) - Word(f, p + 6));
    e.packType = Word(f, p + 16);
    e.pixelSize = Word(f, p + 32);
    h.wImageFlags = 16;
    h.wImageWidth = OwnWidth(e.rowBytes * 8u / e.pixelSize, Word(f, p + 8), Word(f, p + 56));
    e.storedWidth = e.rowBytes * 8u / e.pixelSize;
    h.wBitsPerPixel = 24;
    e.pixelData = p + 68 + (rgn ? MaskRegionSize(f, p + 68) : 0);
  } else {
    const std::uint16_t raw = Word(f, p);
    e.rowBytes = raw & 0x7FFF;
    e.cLines = static_cast<std::uint16_t>(Word(f, p + 6) - Word(f, p + 2));
    std::size_t next = p + 10;
    // Only a version 2 record with the flag set is read as a pixmap with a colour table; anything
    // else is a 1-bit bitmap at 72 dpi.
    if ((raw & 0x8000) && version2) {
      e.packType = Word(f, p + 12);
      // Resolutions are 16.16 fixed point, and this word is the whole part.
      h.wHDpi = Word(f, p + 18);
      h.wVDpi = Word(f, p + 22);
      e.pixelSize = Word(f, p + 28);
      h.wImageFlags = 8;
      // 2-bit pixels are expected as 4-bit ones, but the stored width below still follows the
      // file's depth: 100 row bytes hold 400 pixels.
      h.wBitsPerPixel = e.pixelSize == 2 ? 4 : e.pixelSize;
      e.storedWidth = e.rowBytes * 8u / e.pixelSize;
      e.fcColor = static_cast<std::uint32_t>(p + 52);
      // The table's size word is the entry count less one, at 8 bytes an entry: 255 means 256
      // entries, or 2048 bytes. The cast makes 0xFFFF wrap to no entries.
      next = p + 54 + 8u * static_cast<std::uint16_t>(Word(f, p + 52) + 1u);
      // Rows under 8 bytes are stored unpacked, which packType 1 stands for here.
      if (e.packType == 0 && e.rowBytes < 8) e.packType = 1;
    } else {
      e.pixelSize = 1;
      e.packType = e.rowBytes < 8 ? 1 : 0;
      h.wImageFlags = 68;
      h.wBitsPerPixel = 1;
      e.storedWidth = e.rowBytes * 8u;
      h.wHDpi = h.wVDpi = 72;
    }
    h.wImageWidth = OwnWidth(e.storedWidth, Word(f, p + 4), Word(f, next + 6));  // srcRect right
    // These two opcodes carry unpacked rows whatever the pixmap says, so this must follow the
    // choices above.
    if (op == 0x90 || op == 0x91) e.packType = 1;
    // Passes the source and destination rectangles, 8 bytes each, and the 2-byte mode.
    next += 18;
    e.pixelData = next + (rgn ? MaskRegionSize(f, next) : 0);
  }
  h.wTileWidth = h.wImageWidth;
  return e;
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> out;
  for (const CorpusPicture& p : RealCorpusPictures()) out.push_back(p.file);
  return out;
}

CorpusPicture Listed(const std::string& file) {
  for (const CorpusPicture& p : RealCorpusPictures()) {
    if (p.file == file) return p;
  }
  return {};
}

class CorpusOpen : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusOpen, HeaderMatchesTheFirstBitmapRecordHoweverTheFileIsFramed) {
  const CorpusPicture pic = Listed(GetParam());
  const Bytes file = ReadFile(CorpusPicturePath(pic));
  // Also guarantees that the bare framing below has bytes left once the first 512 are cut off.
  ASSERT_GT(file.size(), kHeaderSize + 10) << pic.file;
  const bool version2 = pic.fileId == kFileIdPict2;

  // Stays empty for a picture without a bitmap, which Open must refuse with -7 and without keeping
  // memory.
  std::optional<Expected> want;
  if (pic.hasBitmap) {
    const std::optional<Described> d = ParseDescription(pic.firstBitmap);
    ASSERT_TRUE(d.has_value()) << pic.firstBitmap;
    const std::optional<std::size_t> p = FindRecord(file, *d, version2);
    ASSERT_TRUE(p.has_value()) << pic.firstBitmap;
    want = ReadRecord(file, *p, d->op, version2);
  }

  PictureBuilder mac;
  mac.MacBinaryHeader().Raw(file);
  const struct {
    const char* name;
    Bytes bytes;
    std::int16_t fileId;
    std::int32_t shift;  // offset of the file's byte 0 in these bytes
  } framings[] = {
      {"as listed", file, pic.fileId, 0},
      {"bare", Bytes(file.begin() + kHeaderSize, file.end()), kFileIdBare, -static_cast<std::int32_t>(kHeaderSize)},
      {"behind MacBinary", mac.Take(), pic.fileId, 128},
  };
  for (const auto& fr : framings) {
    SCOPED_TRACE(fr.name);
    TestHost host(fr.bytes);
    // Counted once the host exists, so only what Open itself leaves allocated shows up.
    const int live = platform::LiveAllocations();
    const std::int16_t result = host.Open(fr.fileId);
    if (!want) {
      EXPECT_EQ(result, -7);
      EXPECT_EQ(platform::LiveAllocations(), live);
      continue;
    }
    ASSERT_EQ(result, 0);
    const view_pict_data& d = host.data();
    // The bare bytes are opened under kFileIdBare, yet the filter must settle on the listed id.
    EXPECT_EQ(d.wFileId, pic.fileId);
    // Compares the whole structure, so fields ReadRecord leaves alone, such as a direct picture's
    // resolutions, must be zero.
    EXPECT_EQ(0, std::memcmp(&d.HeaderInfo, &want->header, sizeof(SOBITMAPHEADER)))
        << "width " << d.HeaderInfo.wImageWidth << " want " << want->header.wImageWidth << ", length "
        << d.HeaderInfo.wImageLength << " want " << want->header.wImageLength << ", bpp "
        << d.HeaderInfo.wBitsPerPixel << " want " << want->header.wBitsPerPixel;
    EXPECT_EQ(d.rowBytes, want->rowBytes);
    EXPECT_EQ(d.packType, want->packType);
    EXPECT_EQ(d.pixelSize, want->pixelSize);
    EXPECT_EQ(d.PictSave.cLines, want->cLines);
    // The lines left cover all bands, while cLines covers the first: 180 against 100 for bands of
    // 100 and 80 rows.
    EXPECT_EQ(d.PictSave.cLinesLeft, static_cast<std::uint16_t>(want->header.wImageLength));
    // Zero means no table and must not be shifted. Otherwise a table at 700 in the listed file is
    // at 188 when bare and 828 behind MacBinary.
    EXPECT_EQ(d.fcColor, want->fcColor == 0 ? 0u : want->fcColor + fr.shift);
    EXPECT_EQ(CurrentPosition(host.proc()), want->pixelData + fr.shift);
    // Sized by the stored width, not the image width, since a row may hold padding pixels: 622
    // stored pixels need 1876 bytes.
    EXPECT_EQ(platform::GlobalSize(d.hData), 3u * want->storedWidth + 10u);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusOpen, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return CorpusTestName(info.param);
                         });

}  // namespace
}  // namespace pictest
