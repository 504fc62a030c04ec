// The real pictures' pixels against expectations independent of our
// decoder. ImageMagick 6 converts most of them to a 16-bit PPM, which must
// agree with the lines we deliver, coloured through the palette we send, on
// the width both cover. The pictures it cannot read, or renders as something
// else, are checked against the picture's own structure instead: the test
// finds the first bitmap record and the strips that continue it by their
// bytes, unpacks their rows by the format's PackBits rule and requires the
// image's size and every pixel of it.
#include <gtest/gtest.h>

// ImageMagick runs on the build machine, out of reach of a program under Wine;
// there the DLL's lines are compared with the native library's instead
// (LineHashesMatchNativeBuild).
#if !defined(_WIN32)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <array>
#include <functional>
#include <cctype>
#include <map>
#include <sstream>

#include "support/corpus_index.h"
#include "support/test_host.h"

namespace pictest {
namespace {

constexpr const char* kConvert = "/usr/bin/convert-im6.q16";

struct Ppm {
  std::size_t width = 0, height = 0;
  std::vector<std::uint16_t> samples;  // red, green, blue per pixel, 16 bits each
};

bool ReadPpm(const std::string& path, Ppm* out) {
  std::ifstream in(path, std::ios::binary);
  auto token = [&in]() {
    std::string t;
    char c;
    while (in.get(c)) {
      if (c == '#') {
        std::string rest;
        std::getline(in, rest);
      } else if (!std::isspace(static_cast<unsigned char>(c))) {
        t += c;
        break;
      }
    }
    while (in.get(c) && !std::isspace(static_cast<unsigned char>(c))) t += c;
    return t;
  };
  if (token() != "P6") return false;
  out->width = std::stoul(token());
  out->height = std::stoul(token());
  if (token() != "65535") return false;
  Bytes raw(out->width * out->height * 6);
  in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  if (static_cast<std::size_t>(in.gcount()) != raw.size()) return false;
  out->samples.resize(raw.size() / 2);
  for (std::size_t i = 0; i < out->samples.size(); ++i) {
    out->samples[i] = static_cast<std::uint16_t>(raw[2 * i] << 8 | raw[2 * i + 1]);
  }
  return true;
}

// Runs ImageMagick; false (and its messages in *err) when it fails.
bool Convert(const std::string& picture, const std::string& ppm, std::string* err) {
  const std::string errFile = ppm + ".err";
  const std::string cmd = std::string(kConvert) + " 'PICT:" + picture + "' -depth 16 'ppm:" + ppm + "' 2>'" +
                          errFile + "'";
  const int rc = std::system(cmd.c_str());
  std::ifstream e(errFile);
  std::stringstream ss;
  ss << e.rdbuf();
  *err = ss.str();
  std::remove(errFile.c_str());
  return rc == 0;
}

// Why a picture is not compared with ImageMagick as it is. The first two are
// checked against their own structure instead.
enum class Exception { kNone, kConverterFails, kConverterDrawsSomethingElse, kComposited };

struct Listed {
  Exception kind;
  const char* reason;
  // kComposited: where ImageMagick puts the bitmap in its frame-sized
  // canvas (the record's dstRect less the frame's origin), and the bitmap's rows.
  std::size_t dx = 0, dy = 0, rows = 0;
};

constexpr const char* kBlackBitMaps =
    "ImageMagick renders 1-bit BitMap records all black (the mean of its output is 0)";

const std::map<std::string, Listed>& Exceptions() {
  static const std::map<std::string, Listed> list = {
      {"tm_P564B1400.pict",
       {Exception::kConverterFails, "ImageMagick stops with 'improper image header' on its four DirectBitsRect bands"}},
      {"tm_food.pct",
       {Exception::kConverterFails, "ImageMagick stops with 'improper image header' on the 4-component pixmap"}},
      {"tm_mire32.pict",
       {Exception::kConverterFails, "ImageMagick stops with 'unable to uncompress image' on its packType 4 rows"}},
      {"qdv_rotated.pict",
       {Exception::kConverterFails, "ImageMagick stops with 'negative or zero image size' (rotation comments)"}},
      {"tm_J19.pict",
       {Exception::kConverterDrawsSomethingElse,
        "ImageMagick draws the QuickTime JPEG; the image is the first bitmap, the first of three 69x44 1-bit "
        "fallbacks"}},
      {"qdv_PhotoShop3Gradient.pict",
       {Exception::kConverterDrawsSomethingElse,
        "ImageMagick draws the QuickTime image; we deliver the first bitmap, its 69x44 1-bit fallback"}},
      {"tm_FC10.PCT", {Exception::kConverterDrawsSomethingElse, kBlackBitMaps}},
      {"qdv_DiskMode_SCSI.PICT", {Exception::kConverterDrawsSomethingElse, kBlackBitMaps}},
      {"qdv_LogoTigresVolants.pict", {Exception::kConverterDrawsSomethingElse, kBlackBitMaps}},
      {"tm_Picture14.pict",
       {Exception::kConverterDrawsSomethingElse,
        "ImageMagick renders this DirectBitsRgn (frame origin 247,206) as an all-black bilevel image"}},
      {"tm_CatDV.pict",
       {Exception::kConverterDrawsSomethingElse,
        "ImageMagick renders this DirectBitsRgn (frame origin 147,324) black but for a misplaced corner"}},
      {"tm_demo.pict",
       {Exception::kComposited, "ImageMagick composites the 360x178 bitmap at dstRect (34,15) of the 435x264 frame",
        15, 34, 0}},
  };
  return list;
}

struct Delivered {
  SOBITMAPHEADER header{};
  std::vector<Bytes> lines;
  std::vector<std::array<std::uint8_t, 3>> palette;
};

Delivered Decode(const CorpusPicture& p) {
  Delivered d;
  TestHost host(ReadFile(CorpusPicturePath(p)));
  const TestHost::Result r = host.DecodeAll(p.fileId);
  if (r.open != 0) return d;
  d.header = host.data().HeaderInfo;
  d.lines = r.lines;
  for (const OutputEvent& e : host.events) {
    if (e.kind == OutputEvent::kPaletteEntry) {
      d.palette.push_back({static_cast<std::uint8_t>(e.a), static_cast<std::uint8_t>(e.b),
                           static_cast<std::uint8_t>(e.c)});
    }
  }
  return d;
}

// Our pixel x of a line as 8-bit red, green, blue.
std::array<std::uint8_t, 3> PixelOf(const Delivered& d, const Bytes& line, std::size_t x) {
  const std::uint32_t bpp = d.header.wBitsPerPixel;
  if (bpp == 24) return {line[3 * x], line[3 * x + 1], line[3 * x + 2]};
  const std::size_t bit = x * bpp;
  const unsigned index = (line[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1u);
  if (bpp == 1 && d.palette.empty()) {
    const std::uint8_t v = index ? 0 : 255;  // a set bit is black
    return {v, v, v};
  }
  if (index < d.palette.size()) return d.palette[index];
  return {1, 2, 3};  // an index the palette lacks never matches
}

::testing::AssertionResult SamePixels(const Delivered& d, const Ppm& im, const Listed* at) {
  if (d.lines.empty()) return ::testing::AssertionFailure() << "nothing delivered";
  const std::size_t dx = at != nullptr ? at->dx : 0, dy = at != nullptr ? at->dy : 0;
  const std::size_t ourHeight = at != nullptr && at->rows != 0 ? std::min(at->rows, d.lines.size()) : d.lines.size();
  if (im.width <= dx || im.height <= dy) return ::testing::AssertionFailure() << "ImageMagick's image is too small";
  const std::size_t width = std::min<std::size_t>(d.header.wImageWidth, im.width - dx);
  const std::size_t height = std::min(ourHeight, im.height - dy);
  // The widths may differ by row padding or by a frame narrower than the
  // bounds; anything more means the two readers disagree on the layout.
  if (width * 10 < d.header.wImageWidth * 9 || height * 10 < ourHeight * 9) {
    return ::testing::AssertionFailure() << "ImageMagick's " << im.width << "x" << im.height
                                         << " covers too little of our " << d.header.wImageWidth << "x"
                                         << ourHeight;
  }
  std::size_t bad = 0;
  std::ostringstream first;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const auto ours = PixelOf(d, d.lines[y], x);
      for (int c = 0; c < 3; ++c) {
        const unsigned theirs = im.samples[((y + dy) * im.width + x + dx) * 3 + static_cast<std::size_t>(c)] >> 8;
        if (theirs != ours[static_cast<std::size_t>(c)]) {
          if (bad++ == 0) {
            first << "first at (" << x << "," << y << ") component " << c << ": ours " << int{ours[c]}
                  << ", ImageMagick " << theirs;
          }
          break;
        }
      }
    }
  }
  if (bad != 0) {
    return ::testing::AssertionFailure() << bad << " of " << width * height << " pixels differ; " << first.str();
  }
  return ::testing::AssertionSuccess() << width << "x" << height << " pixels agree";
}

// ---------------------------------------------------------------------------
// The picture's own structure, read straight from its bytes.

std::uint16_t WordAt(const Bytes& f, std::size_t at) {
  return at + 1 < f.size() ? static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]) : 0;
}

// One bitmap record: where its fields and its rows lie.
struct Record {
  std::uint16_t op = 0;
  std::uint16_t rawRowBytes = 0;  // bit 15 included
  std::int16_t top = 0, left = 0, bottom = 0, right = 0;
  std::int16_t srcRight = 0;
  std::uint16_t pixelSize = 1, packType = 0, cmpCount = 1;
  std::size_t rows = 0;  // offset of the first row's data
  std::uint16_t RowBytes() const { return rawRowBytes & 0x7FFF; }
  std::size_t Height() const { return static_cast<std::uint16_t>(bottom - top); }
};

bool IsDirect(std::uint16_t op) { return op == 0x9A || op == 0x9B; }

// Reads the record whose opcode ends just before `at`; false when its
// fields run past the end of the file.
bool ReadRecordAt(const Bytes& f, std::size_t at, std::uint16_t op, Record* r) {
  *r = Record{};  // nothing of an earlier candidate may survive into this one
  r->op = op;
  if (IsDirect(op)) at += 4;  // baseAddr
  if (at + 10 > f.size()) return false;
  r->rawRowBytes = WordAt(f, at);
  r->top = static_cast<std::int16_t>(WordAt(f, at + 2));
  r->left = static_cast<std::int16_t>(WordAt(f, at + 4));
  r->bottom = static_cast<std::int16_t>(WordAt(f, at + 6));
  r->right = static_cast<std::int16_t>(WordAt(f, at + 8));
  at += 10;
  const bool pixMap = IsDirect(op) || (r->rawRowBytes & 0x8000) != 0;
  if (pixMap) {
    r->packType = WordAt(f, at + 2);
    r->pixelSize = WordAt(f, at + 18);
    r->cmpCount = WordAt(f, at + 20);
    at += 36;
    if (!IsDirect(op)) at += 6 + 2 + 8u * static_cast<std::uint16_t>(WordAt(f, at + 6) + 1u);
  }
  r->srcRight = static_cast<std::int16_t>(WordAt(f, at + 6));
  at += 18;  // srcRect, dstRect, mode
  if (op == 0x91 || op == 0x99 || op == 0x9B) at += std::max<std::uint16_t>(WordAt(f, at), 2);  // mask region
  r->rows = at;
  return at <= f.size();
}

// PackBits-unpacks one row whose count is `countBytes` wide; false unless it
// unpacks to exactly `length` bytes, as every writer's rows do.
bool UnpackRow(const Bytes& f, std::size_t* at, int countBytes, std::size_t length, Bytes* out) {
  if (*at + static_cast<std::size_t>(countBytes) > f.size()) return false;
  const std::size_t count = countBytes == 2 ? WordAt(f, *at) : f[*at];
  std::size_t p = *at + static_cast<std::size_t>(countBytes);
  const std::size_t end = p + count;
  if (end > f.size()) return false;
  out->clear();
  while (p < end) {
    const std::uint8_t flag = f[p++];
    if (flag < 128) {
      if (p + flag + 1u > end) return false;
      out->insert(out->end(), f.begin() + static_cast<std::ptrdiff_t>(p), f.begin() + static_cast<std::ptrdiff_t>(p + flag + 1u));
      p += flag + 1u;
    } else if (flag > 128) {
      if (p >= end) return false;
      out->insert(out->end(), 257u - flag, f[p++]);
    }
  }
  *at = end;
  return out->size() == length;
}

// The bytes of one unpacked row: rowBytes for 1-bit rows, one byte per
// component plane and pixel for 32-bit packType 4 rows.
std::size_t UnpackedLength(const Record& r) {
  return r.pixelSize == 32 ? std::size_t{r.cmpCount} * (r.RowBytes() / 4u) : r.RowBytes();
}

// A band's rows as red, green, blue (32-bit) or as stored (1-bit); the count
// width is the format's (a word above 250 bytes) unless the rows only unpack
// exactly with the other. Empty when neither fits.
std::vector<Bytes> BandRows(const Bytes& f, const Record& r, std::size_t* end) {
  const int formats[2] = {r.RowBytes() > 250 ? 2 : 1, r.RowBytes() > 250 ? 1 : 2};
  for (const int countBytes : formats) {
    std::vector<Bytes> rows;
    std::size_t at = r.rows;
    Bytes row;
    while (rows.size() < r.Height() && UnpackRow(f, &at, countBytes, UnpackedLength(r), &row)) {
      if (r.pixelSize != 32) {
        rows.push_back(row);
        continue;
      }
      const std::size_t w = r.RowBytes() / 4u, skip = r.cmpCount == 4 ? w : 0;  // alpha plane first
      Bytes rgb(3 * w);
      for (std::size_t x = 0; x < w; ++x) {
        for (std::size_t c = 0; c < 3; ++c) rgb[3 * x + c] = row[skip + c * w + x];
      }
      rows.push_back(rgb);
    }
    if (rows.size() == r.Height()) {
      *end = at;
      return rows;
    }
  }
  return {};
}

// The next record after `from` that continues the strip ending at
// `previous`: a bitmap opcode of the same kind at an opcode's place, the same
// row bytes, its top at the previous bottom and its left at the first's.
bool FindContinuation(const Bytes& f, std::size_t from, bool version2, const Record& first, const Record& previous,
                      Record* next) {
  const std::size_t opSize = version2 ? 2 : 1;
  for (std::size_t at = from + (version2 ? from % 2 : 0); at + opSize <= f.size(); at += opSize) {
    const std::uint16_t op = version2 ? WordAt(f, at) : f[at];
    const bool sameKind = IsDirect(op) ? IsDirect(first.op) : (op == 0x90 || op == 0x91 || op == 0x98 || op == 0x99) && !IsDirect(first.op);
    if (!sameKind || !ReadRecordAt(f, at + opSize, op, next)) continue;
    if (next->rawRowBytes == first.rawRowBytes && next->top == previous.bottom && next->left == first.left &&
        next->bottom > next->top) {
      return true;
    }
  }
  return false;
}

struct Structure {
  std::size_t width = 0;   // the first record's srcRect right less its bounds left, within the stored row
  std::size_t bitsPerPixel = 0;
  std::vector<Bytes> rows; // every continuing band's rows
};

::testing::AssertionResult ReadStructure(const Bytes& f, const CorpusPicture& p, Structure* out) {
  const bool version2 = p.fileId == 1506;
  int rb = 0, t = 0, l = 0, b = 0, r = 0;
  const std::size_t at = p.firstBitmap.find(" rb=");
  if (at == std::string::npos ||
      std::sscanf(p.firstBitmap.c_str() + at, " rb=%d bounds=(%d,%d,%d,%d)", &rb, &t, &l, &b, &r) != 5) {
    return ::testing::AssertionFailure() << "cannot read the listing's description " << p.firstBitmap;
  }
  // The listed record: its opcode at an opcode's place, then its row bytes and bounds.
  Record first;
  const std::size_t opSize = version2 ? 2 : 1;
  bool found = false;
  for (std::size_t o = 512 + 10; !found && o + opSize < f.size(); o += opSize) {
    const std::uint16_t op = version2 ? WordAt(f, o) : f[o];
    if (op < 0x90 || op > 0x9B || (op > 0x91 && op < 0x98)) continue;
    found = ReadRecordAt(f, o + opSize, op, &first) && first.RowBytes() == rb && first.top == t &&
            first.left == l && first.bottom == b && first.right == r;
  }
  if (!found) return ::testing::AssertionFailure() << "no record " << p.firstBitmap;
  // What this reading covers: 1-bit BitMaps and 32-bit planes of three or four components.
  if (!(first.pixelSize == 1 || (first.pixelSize == 32 && first.packType == 4 && (first.cmpCount == 3 || first.cmpCount == 4)))) {
    return ::testing::AssertionFailure() << "no structure reading for " << p.firstBitmap;
  }
  const std::size_t stored = first.RowBytes() * 8u / (first.pixelSize == 32 ? 32u : 1u);
  const int srcWidth = first.srcRight - first.left;
  out->width = srcWidth >= 1 && static_cast<std::size_t>(srcWidth) <= stored ? static_cast<std::size_t>(srcWidth) : stored;
  out->bitsPerPixel = first.pixelSize == 32 ? 24 : 1;
  Record band = first;
  for (;;) {
    std::size_t end = 0;
    const std::vector<Bytes> rows = BandRows(f, band, &end);
    if (rows.empty()) return ::testing::AssertionFailure() << "band at " << band.rows << " does not unpack";
    out->rows.insert(out->rows.end(), rows.begin(), rows.end());
    Record next;
    if (!FindContinuation(f, end, version2, first, band, &next)) break;
    band = next;
  }
  return ::testing::AssertionSuccess();
}

// Our lines against the structure's rows: every pixel both cover, then the
// size, so that a failure tells a wrong size from wrong pixels.
::testing::AssertionResult SameAsStructure(const Delivered& d, const Structure& st) {
  const std::size_t width = std::min<std::size_t>(st.width, d.header.wImageWidth);
  const std::size_t height = std::min(st.rows.size(), d.lines.size());
  const std::size_t bits = width * st.bitsPerPixel;
  const std::uint8_t mask = static_cast<std::uint8_t>(0xFF00u >> (bits % 8));
  for (std::size_t y = 0; y < height; ++y) {
    const Bytes& ours = d.lines[y];
    const Bytes& want = st.rows[y];
    if (ours.size() * 8 < bits || want.size() * 8 < bits) return ::testing::AssertionFailure() << "short row " << y;
    for (std::size_t i = 0; i < bits / 8; ++i) {
      if (ours[i] != want[i]) {
        return ::testing::AssertionFailure() << "row " << y << " byte " << i << ": ours " << int{ours[i]}
                                             << ", the picture's " << int{want[i]};
      }
    }
    if (bits % 8 != 0 && (ours[bits / 8] & mask) != (want[bits / 8] & mask)) {
      return ::testing::AssertionFailure() << "row " << y << ": the last bits differ";
    }
  }
  if (d.header.wImageWidth != st.width || d.header.wImageLength != st.rows.size() ||
      d.lines.size() != st.rows.size()) {
    return ::testing::AssertionFailure() << "the " << width << "x" << height << " pixels both cover agree, but we "
                                         << "deliver " << d.header.wImageWidth << "x" << d.header.wImageLength
                                         << " in " << d.lines.size() << " lines; the picture holds " << st.width
                                         << "x" << st.rows.size();
  }
  return ::testing::AssertionSuccess() << st.width << "x" << st.rows.size() << " pixels agree";
}

// A picture that is all one value would let a blank decode pass.
bool HasDetail(const Structure& st) {
  for (const Bytes& row : st.rows) {
    if (row != st.rows.front() || std::adjacent_find(row.begin(), row.end(), std::not_equal_to<>()) != row.end()) {
      return true;
    }
  }
  return false;
}

class CorpusPixels : public ::testing::TestWithParam<CorpusPicture> {};

TEST_P(CorpusPixels, AgreeWithAnIndependentReading) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  ASSERT_EQ(access(kConvert, X_OK), 0) << kConvert
                                       << " is missing: install ImageMagick 6 (scripts/install-deps.sh) to run the "
                                          "pixel comparison";
  const CorpusPicture& p = GetParam();
  const std::string ppm = ::testing::TempDir() + "pictfilter_" + std::to_string(getpid()) + "_" +
                          CorpusTestName(p.file) + ".ppm";
  std::string err;
  const bool converted = Convert(CorpusPicturePath(p), ppm, &err);
  Ppm im;
  const bool read = converted && ReadPpm(ppm, &im);
  std::remove(ppm.c_str());

  const auto listed = Exceptions().find(p.file);
  const Exception kind = listed == Exceptions().end() ? Exception::kNone : listed->second.kind;
  const Delivered d = Decode(p);
  ASSERT_FALSE(d.lines.empty()) << p.file;
  if (kind == Exception::kConverterFails || kind == Exception::kConverterDrawsSomethingElse) {
    if (kind == Exception::kConverterFails) {
      // Keeps the list honest: once ImageMagick reads it, compare it instead.
      EXPECT_FALSE(read) << p.file << " is listed as unreadable (" << listed->second.reason
                         << ") but ImageMagick now reads it";
    }
    Structure st;
    ASSERT_TRUE(ReadStructure(ReadFile(CorpusPicturePath(p)), p, &st)) << p.file;
    ASSERT_TRUE(HasDetail(st)) << p.file;
    EXPECT_TRUE(SameAsStructure(d, st)) << p.file << " (" << listed->second.reason << ")";
    return;
  }
  ASSERT_TRUE(read) << p.file << ": ImageMagick failed: " << err;
  EXPECT_TRUE(SamePixels(d, im, kind == Exception::kNone ? nullptr : &listed->second)) << p.file;
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusPixels, ::testing::ValuesIn(OrStandIn(RealCorpusPicturesWithBitmaps())),
                         [](const ::testing::TestParamInfo<CorpusPicture>& info) {
                           return CorpusTestName(info.param.file);
                         });

}  // namespace
}  // namespace pictest
#endif
