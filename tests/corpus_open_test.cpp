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

constexpr std::size_t kHeaderSize = 512;

std::uint16_t Word(const Bytes& f, std::size_t at) {
  return at + 1 < f.size() ? static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]) : 0;
}

// The listing's description, e.g. "PackBitsRect rb=622 bounds=(0,0,10,622)=622x10 pixelSize=8 ...".
struct Described {
  std::uint16_t op = 0;
  std::uint16_t rowBytes = 0;
  std::int16_t top = 0, left = 0, bottom = 0, right = 0;
};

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
  for (std::size_t at = kHeaderSize + 10; at + opSize + lead + 10 <= f.size(); at += opSize) {
    if (version2 ? Word(f, at) != d.op : f[at] != d.op) continue;
    const std::size_t p = at + opSize;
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

struct Expected {
  SOBITMAPHEADER header{};
  std::uint16_t rowBytes = 0, packType = 0, pixelSize = 0, cLines = 0;
  std::uint32_t fcColor = 0;
  std::size_t pixelData = 0;
};

std::size_t MaskRegionSize(const Bytes& f, std::size_t at) {
  const std::uint16_t size = Word(f, at);
  return size < 2 ? 2 : size;
}

// The record at p (just after its opcode), read as a PICT reader must.
Expected ReadRecord(const Bytes& f, std::size_t p, std::uint16_t op, bool version2) {
  Expected e;
  SOBITMAPHEADER& h = e.header;
  h.wStructSize = 40;
  h.wTileLength = 1;
  h.wNPlanes = 1;
  const std::uint16_t frameHeight = static_cast<std::uint16_t>(Word(f, kHeaderSize + 6) - Word(f, kHeaderSize + 2));
  const bool rgn = op == 0x91 || op == 0x99 || op == 0x9B;
  if (op >= 0x9A) {
    e.rowBytes = Word(f, p + 4) & 0x7FFF;
    e.cLines = static_cast<std::uint16_t>(Word(f, p + 10) - Word(f, p + 6));
    e.packType = Word(f, p + 16);
    e.pixelSize = Word(f, p + 32);
    h.wImageFlags = 16;
    h.wImageWidth = e.rowBytes * 8u / e.pixelSize;
    h.wImageLength = static_cast<std::uint16_t>(Word(f, p + 54) - Word(f, p + 50));  // srcRect
    h.wBitsPerPixel = 24;
    e.pixelData = p + 68 + (rgn ? MaskRegionSize(f, p + 68) : 0);
  } else {
    const std::uint16_t raw = Word(f, p);
    e.rowBytes = raw & 0x7FFF;
    e.cLines = static_cast<std::uint16_t>(Word(f, p + 6) - Word(f, p + 2));
    h.wImageLength = frameHeight;
    std::size_t next = p + 10;
    if ((raw & 0x8000) && version2) {
      e.packType = Word(f, p + 12);
      h.wHDpi = Word(f, p + 18);
      h.wVDpi = Word(f, p + 22);
      e.pixelSize = Word(f, p + 28);
      h.wImageFlags = 8;
      h.wBitsPerPixel = e.pixelSize == 2 ? 4 : e.pixelSize;
      h.wImageWidth = e.rowBytes * 8u / e.pixelSize;
      e.fcColor = static_cast<std::uint32_t>(p + 52);
      next = p + 54 + 8u * static_cast<std::uint16_t>(Word(f, p + 52) + 1u);
      if (e.packType == 0 && e.rowBytes < 8) e.packType = 1;
    } else {
      e.pixelSize = 1;
      e.packType = e.rowBytes < 8 ? 1 : 0;
      h.wImageFlags = 68;
      h.wBitsPerPixel = 1;
      h.wImageWidth = e.rowBytes * 8u;
      h.wHDpi = h.wVDpi = 72;
    }
    if (op == 0x90 || op == 0x91) e.packType = 1;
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
  PICTEST_SKIP_WITHOUT_CORPUS();
  const CorpusPicture pic = Listed(GetParam());
  const Bytes file = ReadFile(CorpusPicturePath(pic));
  ASSERT_GT(file.size(), kHeaderSize + 10) << pic.file;
  const bool version2 = pic.fileId == kFileIdPict2;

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
    const int live = platform::LiveAllocations();
    const std::int16_t result = host.Open(fr.fileId);
    if (!want) {
      EXPECT_EQ(result, -7);
      EXPECT_EQ(platform::LiveAllocations(), live);
      continue;
    }
    ASSERT_EQ(result, 0);
    const view_pict_data& d = host.data();
    EXPECT_EQ(d.wFileId, pic.fileId);
    EXPECT_EQ(0, std::memcmp(&d.HeaderInfo, &want->header, sizeof(SOBITMAPHEADER)))
        << "width " << d.HeaderInfo.wImageWidth << " want " << want->header.wImageWidth << ", length "
        << d.HeaderInfo.wImageLength << " want " << want->header.wImageLength << ", bpp "
        << d.HeaderInfo.wBitsPerPixel << " want " << want->header.wBitsPerPixel;
    EXPECT_EQ(d.rowBytes, want->rowBytes);
    EXPECT_EQ(d.packType, want->packType);
    EXPECT_EQ(d.pixelSize, want->pixelSize);
    EXPECT_EQ(d.PictSave.cLines, want->cLines);
    EXPECT_EQ(d.PictSave.cLinesLeft, static_cast<std::uint16_t>(want->header.wImageLength));
    EXPECT_EQ(d.fcColor, want->fcColor == 0 ? 0u : want->fcColor + fr.shift);
    EXPECT_EQ(CurrentPosition(host.proc()), want->pixelData + fr.shift);
    EXPECT_EQ(platform::GlobalSize(d.hData), 3u * want->header.wImageWidth + 10u);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusOpen, ::testing::ValuesIn(OrStandIn(CorpusFiles())),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return CorpusTestName(info.param);
                         });

}  // namespace
}  // namespace pictest
