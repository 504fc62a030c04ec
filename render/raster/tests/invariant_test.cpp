// A picture that holds one bitmap (with the bands that continue it) covering
// its frame, rendered at the bitmap's own resolution, gives exactly the
// pixels the filter delivers: for builder pictures of every pixel kind and
// for every such real picture of the corpus.
#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "render_test_support.h"
#include "support/corpus_index.h"
#include "support/test_host.h"

namespace pictest {
namespace {

constexpr std::int16_t kFileIdV1 = 1510;
constexpr std::int16_t kFileIdV2 = 1506;

struct BuiltCase {
  const char* name;
  std::int16_t fileId;
  std::function<Bytes()> build;
};

void PrintTo(const BuiltCase& c, std::ostream* os) { *os << c.name; }

// Pixel value (x, y) of a test image: varied enough that a misplaced pixel shows.
std::uint8_t V(int x, int y, int salt) { return static_cast<std::uint8_t>(x * 37 + y * 101 + salt * 53 + (x ^ y)); }

constexpr int kW = 13, kH = 7;
const Rect kBounds{0, 0, kH, kW};

Bytes IndexedPicture(int bits, int bands, int scaleDown = 1) {
  PictureBuilder b;
  const std::int16_t fw = static_cast<std::int16_t>(kW / scaleDown), fh = static_cast<std::int16_t>(kH * bands / scaleDown);
  b.Start(Rect{0, 0, fh, fw});
  const int perByte = 8 / bits;
  const auto rowBytes = static_cast<std::uint16_t>(std::max(8, (kW + perByte - 1) / perByte));
  for (int band = 0; band < bands; ++band) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = rowBytes;
    pm.bounds = Rect{static_cast<std::int16_t>(band * kH), 0, static_cast<std::int16_t>((band + 1) * kH), kW};
    pm.pixelSize = static_cast<std::uint16_t>(bits);
    pm.cmpSize = static_cast<std::uint16_t>(bits);
    pm.colors = TestPalette(1 << bits);
    pm.dstRect = Rect{static_cast<std::int16_t>(band * kH / scaleDown), 0,
                      static_cast<std::int16_t>((band + 1) * kH / scaleDown), fw};
    b.IndexedPixMapRecord(0x98, pm);
    for (int y = 0; y < kH; ++y) {
      Bytes row(rowBytes, 0);
      for (int x = 0; x < kW; ++x) {
        const unsigned v = V(x, y + band * kH, bits) & ((1u << bits) - 1u);
        row[static_cast<std::size_t>(x / perByte)] |=
            static_cast<std::uint8_t>(v << (8 - bits - (x % perByte) * bits));
      }
      b.PackedRow(rowBytes, PackBits(row));
    }
  }
  return b.EndPic().Take();
}

Bytes BitMapPicture(int version) {
  PictureBuilder b(version);
  b.Start(kBounds);
  b.BitMapRecord(0x90, 2, kBounds);
  for (int y = 0; y < kH; ++y) b.Raw({V(0, y, 1), V(1, y, 2)});
  return b.EndPic().Take();
}

// packType 3 (16-bit), 4 (32-bit planes, cmpCount 3 or 4), 2 (32-bit, no pad
// byte) and 1 (32-bit, stored as they are).
Bytes DirectPicture(int pixelSize, int packType, int cmpCount, int bands = 1) {
  PictureBuilder b;
  b.Start(Rect{0, 0, static_cast<std::int16_t>(kH * bands), kW});
  for (int band = 0; band < bands; ++band) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = static_cast<std::uint16_t>(kW * pixelSize / 8);
    pm.bounds = Rect{static_cast<std::int16_t>(band * kH), 0, static_cast<std::int16_t>((band + 1) * kH), kW};
    pm.packType = static_cast<std::uint16_t>(packType);
    pm.pixelType = 16;
    pm.pixelSize = static_cast<std::uint16_t>(pixelSize);
    pm.cmpCount = static_cast<std::uint16_t>(cmpCount);
    pm.cmpSize = pixelSize == 16 ? 5 : 8;
    b.DirectPixMapRecord(0x9A, pm);
    for (int y0 = 0; y0 < kH; ++y0) {
      const int y = y0 + band * kH;
      if (pixelSize == 16) {
        std::vector<std::uint16_t> row;
        for (int x = 0; x < kW; ++x) row.push_back(static_cast<std::uint16_t>((V(x, y, 0) << 7 | V(x, y, 1)) & 0x7FFF));
        b.PackedRow(pm.rowBytes, PackBits16(row));
      } else if (packType == 4) {
        Bytes planes;
        for (int c = 4 - cmpCount; c < 4; ++c) {
          for (int x = 0; x < kW; ++x) planes.push_back(V(x, y, c));
        }
        b.PackedRow(pm.rowBytes, PackBits(planes));
      } else {
        for (int x = 0; x < kW; ++x) {
          if (packType == 1) b.Byte(0);
          b.Byte(V(x, y, 1)).Byte(V(x, y, 2)).Byte(V(x, y, 3));
        }
      }
    }
  }
  return b.EndPic().Take();
}

class BuiltPictures : public ::testing::TestWithParam<BuiltCase> {};

TEST_P(BuiltPictures, RenderAsTheFilterDelivers) {
  const BuiltCase& c = GetParam();
  const Bytes file = c.build();
  const FilterImage filtered = FilterPixels(file, c.fileId);
  ASSERT_TRUE(filtered.ok);
  const auto r = Render(file);
  ASSERT_EQ(r->parse, pictrender::ParseStatus::kOk);
  ASSERT_EQ(r->out.status, pictrender::RenderStatus::kOk);
  EXPECT_EQ(FirstDifference(r->out.canvas, filtered), "");
  EXPECT_TRUE(r->out.warnings.empty()) << ::testing::PrintToString(r->out.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BuiltPictures,
    ::testing::Values(BuiltCase{"indexed8", kFileIdV2, [] { return IndexedPicture(8, 1); }},
                      BuiltCase{"indexed4", kFileIdV2, [] { return IndexedPicture(4, 1); }},
                      BuiltCase{"indexed2", kFileIdV2, [] { return IndexedPicture(2, 1); }},
                      BuiltCase{"indexed1", kFileIdV2, [] { return IndexedPicture(1, 1); }},
                      BuiltCase{"indexed8_three_bands", kFileIdV2, [] { return IndexedPicture(8, 3); }},
                      BuiltCase{"bitmap_version1", kFileIdV1, [] { return BitMapPicture(1); }},
                      BuiltCase{"bitmap_version2", kFileIdV2, [] { return BitMapPicture(2); }},
                      BuiltCase{"direct16_packtype3", kFileIdV2, [] { return DirectPicture(16, 3, 3); }},
                      BuiltCase{"direct32_packtype4", kFileIdV2, [] { return DirectPicture(32, 4, 3); }},
                      BuiltCase{"direct32_packtype4_alpha", kFileIdV2, [] { return DirectPicture(32, 4, 4); }},
                      BuiltCase{"direct32_packtype4_two_bands", kFileIdV2, [] { return DirectPicture(32, 4, 3, 2); }},
                      BuiltCase{"direct32_packtype2", kFileIdV2, [] { return DirectPicture(32, 2, 3); }},
                      BuiltCase{"direct32_packtype1", kFileIdV2, [] { return DirectPicture(32, 1, 3); }}),
    [](const ::testing::TestParamInfo<BuiltCase>& info) { return std::string(info.param.name); });

// A bitmap twice as fine as its frame down and as fine across, 13 × 14
// pixels into 13 × 7 points: the canvas keeps the frame's proportions, at
// the finer ratio on both axes, and the bitmap is widened to it.
TEST(BuiltPictures, AFinerBitmapSetsOneResolutionForBothAxes) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 7, 13});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 16;
  pm.bounds = Rect{0, 0, 14, 13};
  pm.colors = TestPalette(256);
  pm.dstRect = Rect{0, 0, 7, 13};
  pm.srcRect = Rect{0, 0, 14, 13};
  b.IndexedPixMapRecord(0x98, pm);
  for (int y = 0; y < 14; ++y) {
    Bytes row(16, 0);
    for (int x = 0; x < 13; ++x) row[static_cast<std::size_t>(x)] = V(x, y, 5);
    b.PackedRow(16, PackBits(row));
  }
  const Bytes file = b.EndPic().Take();
  const FilterImage filtered = FilterPixels(file, kFileIdV2);
  ASSERT_TRUE(filtered.ok);
  const auto r = Render(file);
  ASSERT_EQ(r->out.canvas.width, 26);
  ASSERT_EQ(r->out.canvas.height, 14);
  EXPECT_DOUBLE_EQ(r->out.plan.scaleV, 2.0);
  EXPECT_DOUBLE_EQ(r->out.plan.scaleH, 2.0);
  std::string differs;
  for (int y = 0; y < 14 && differs.empty(); ++y) {
    for (int x = 0; x < 26 && differs.empty(); ++x) {
      const pictrender::Rgba8 want = filtered.At(x / 2, y), got = r->At(x, y);
      if (want.r != got.r || want.g != got.g || want.b != got.b) differs = std::to_string(x) + "," + std::to_string(y);
    }
  }
  EXPECT_EQ(differs, "");
}

// An extended version 2 picture: a 144-dpi header whose srcRect the
// opcodes are in, the frame its 72-dpi size. The bitmap fills the srcRect
// one to one, so the canvas is the bitmap at 144 dpi.
TEST(BuiltPictures, AnExtendedVersion2PictureRendersAtItsHeadersResolution) {
  PictureBuilder b;
  b.FileHeader().PicSizeAndFrame(Rect{0, 0, 7, 13}).ExtendedVersionOps(144u << 16, 144u << 16, Rect{0, 0, 14, 26});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 26;
  pm.bounds = Rect{0, 0, 14, 26};
  pm.colors = TestPalette(256);
  pm.hRes = pm.vRes = 144u << 16;
  b.IndexedPixMapRecord(0x98, pm);
  for (int y = 0; y < 14; ++y) {
    Bytes row(26, 0);
    for (int x = 0; x < 26; ++x) row[static_cast<std::size_t>(x)] = V(x, y, 7);
    b.PackedRow(26, PackBits(row));
  }
  const Bytes file = b.EndPic().Take();
  const FilterImage filtered = FilterPixels(file, kFileIdV2);
  ASSERT_TRUE(filtered.ok);
  const auto r = Render(file);
  EXPECT_EQ(FirstDifference(r->out.canvas, filtered), "");
  EXPECT_DOUBLE_EQ(r->out.plan.scaleH * 72, 144);
}

// A picture stored at 360 dpi (its opcodes in units of a fifth of a point)
// whose 30-row image is drawn at 3 pixels a point, in two bands that start
// a unit above the frame, as scanners' writers place them: at that
// resolution each band's rows land on the canvas's rows one to one, with
// no row repeated at the join and none left white at the bottom.
TEST(BuiltPictures, BandsAtTheirOwnResolutionLandOneToOne) {
  PictureBuilder b;
  b.FileHeader().PicSizeAndFrame(Rect{0, 0, 10, 10}).ExtendedVersionOps(360u << 16, 360u << 16, Rect{0, 0, 50, 50});
  for (int band = 0; band < 2; ++band) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = 30;
    pm.bounds = Rect{static_cast<std::int16_t>(15 * band), 0, static_cast<std::int16_t>(15 * band + 15), 30};
    pm.colors = TestPalette(256);
    pm.dstRect = Rect{static_cast<std::int16_t>(-1 + 25 * band), 0, static_cast<std::int16_t>(24 + 25 * band), 50};
    b.IndexedPixMapRecord(0x98, pm);
    for (int y = 15 * band; y < 15 * band + 15; ++y) {
      Bytes row(30, 0);
      for (int x = 0; x < 30; ++x) row[static_cast<std::size_t>(x)] = V(x, y, 3);
      b.PackedRow(30, PackBits(row));
    }
  }
  const Bytes file = b.EndPic().Take();
  const FilterImage filtered = FilterPixels(file, kFileIdV2);
  ASSERT_TRUE(filtered.ok);
  const auto r = Render(file);
  ASSERT_EQ(r->out.canvas.height, 30);
  EXPECT_EQ(FirstDifference(r->out.canvas, filtered), "");
}

// DrawPicture maps an extended version 2 picture's srcRect onto its frame,
// each axis on its own: a 576-dpi picture whose srcRect is 8 times its
// frame down and 8.18 times across is drawn within the frame, not 8 times
// too big and cut.
TEST(BuiltPictures, TheSourceRectangleMapsOntoTheFrameEachAxisOnItsOwn) {
  PictureBuilder b;
  b.FileHeader().PicSizeAndFrame(Rect{0, 0, 39, 22}).ExtendedVersionOps(576u << 16, 576u << 16, Rect{0, 0, 312, 180});
  b.RectOp(0x31, Rect{156, 90, 312, 180});  // paintRect: the bottom-right quarter of srcRect
  const auto r = Render(b.EndPic().Take());
  ASSERT_EQ(r->out.canvas.width, 22);
  ASSERT_EQ(r->out.canvas.height, 39);
  const pictrender::Rgba8 black = Px(0, 0, 0), white = Px(255, 255, 255);
  EXPECT_EQ(r->At(21, 38), black);
  EXPECT_EQ(r->At(11, 20), black);
  EXPECT_EQ(r->At(10, 20), white);
  EXPECT_EQ(r->At(11, 18), white);
  EXPECT_EQ(r->At(0, 0), white);
}

// A real picture qualifies when its drawing is one bitmap stack: bitmaps
// only (no shapes, text or QuickTime), each under the last at the first's
// left edge, of one kind and pixel size, their destinations covering the frame.
// `shown`: the coordinates the canvas shows (the plan's).
bool OneBitmapCoveringTheFrame(const pictrender::Picture& p, const pictrender::Rect& shown, std::string* why) {
  const pictrender::BitmapOp* first = nullptr;
  std::int32_t nextTop = 0, coveredBottom = 0;
  for (const pictrender::Operation& op : p.ops) {
    if (std::holds_alternative<pictrender::ShapeOp>(op.body) || std::holds_alternative<pictrender::LineOp>(op.body) ||
        std::holds_alternative<pictrender::TextOp>(op.body) ||
        std::holds_alternative<pictrender::QuickTimeOp>(op.body)) {
      *why = "draws more than a bitmap";
      return false;
    }
    const auto* b = std::get_if<pictrender::BitmapOp>(&op.body);
    if (b == nullptr) continue;
    if (b->hasMask && !pictrender::Region(b->dstRect).Difference(b->mask).Empty()) {
      *why = "the mask region leaves some of the bitmap out";  // drawn so, unlike the filter's lines
      return false;
    }
    if (first == nullptr) {
      first = b;
      const pictrender::Rect& f = shown;
      if (b->dstRect.top > f.top || b->dstRect.left > f.left || b->dstRect.right < f.right) {
        *why = "the bitmap does not cover the frame";
        return false;
      }
    } else if (b->map.bounds.top != nextTop || b->map.bounds.left != first->map.bounds.left ||
               b->map.isPixMap != first->map.isPixMap || b->map.pixelSize != first->map.pixelSize) {
      *why = "more than one bitmap";
      return false;
    }
    nextTop = b->map.bounds.bottom;
    coveredBottom = b->dstRect.bottom;
  }
  if (first == nullptr) {
    *why = "no bitmap";
    return false;
  }
  if (coveredBottom < shown.bottom) {
    *why = "the bitmaps do not reach the frame's bottom";
    return false;
  }
  return true;
}

class RealPictures : public ::testing::TestWithParam<CorpusPicture> {};

TEST_P(RealPictures, WithOneBitmapCoveringTheFrameRenderAsTheFilterDelivers) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  const CorpusPicture& p = GetParam();
  const Bytes file = ReadFile(CorpusPicturePath(p));
  const auto r = Render(file);
  ASSERT_EQ(r->parse, pictrender::ParseStatus::kOk);
  std::string why;
  if (!OneBitmapCoveringTheFrame(r->picture, r->out.plan.shown, &why)) GTEST_SKIP() << p.file << ": " << why;
  ASSERT_EQ(r->out.status, pictrender::RenderStatus::kOk);
  const FilterImage filtered = FilterPixels(file, p.fileId);
  ASSERT_TRUE(filtered.ok);
  EXPECT_EQ(FirstDifference(r->out.canvas, filtered), "") << p.file;
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealPictures, ::testing::ValuesIn(OrStandIn(RealCorpusPicturesWithBitmaps())),
                         [](const ::testing::TestParamInfo<CorpusPicture>& info) {
                           return CorpusTestName(info.param.file);
                         });

}  // namespace
}  // namespace pictest
