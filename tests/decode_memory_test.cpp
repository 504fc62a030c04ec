// While it delivers scan lines the filter holds the read window and one
// scan-line buffer beyond its instance and file wrapper, whatever the
// picture's height, and allocates nothing per line.
#include <gtest/gtest.h>

#include "platform/global_memory.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pictest {
namespace {

Bytes NoisyRow(std::size_t n, unsigned seed) {
  Bytes row(n);
  for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>((i / 5 * 37 + seed * 11) ^ (i % 3));
  return row;
}

// An 8-bit PackBits picture, or a 32-bit one packed as three planes.
Bytes Picture(bool direct, std::uint16_t w, std::uint16_t h) {
  const Rect bounds{0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)};
  PictureBuilder b(2);
  b.Start(bounds);
  PictureBuilder::PixMap pm;
  pm.bounds = bounds;
  if (direct) {
    pm.rowBytes = static_cast<std::uint16_t>(4 * w);
    pm.packType = 4;
    pm.pixelType = 16;
    pm.pixelSize = 32;
    pm.cmpCount = 3;
    b.DirectPixMapRecord(0x9A, pm);
  } else {
    pm.rowBytes = w;
    pm.colors = TestPalette(256);
    b.IndexedPixMapRecord(0x98, pm);
  }
  for (std::uint16_t y = 0; y < h; ++y) b.PackedRow(pm.rowBytes, PackBits(NoisyRow(direct ? 3u * w : w, y)));
  return b.EndPic().Take();
}

struct MemoryCase {
  const char* name;
  bool direct;
  std::uint16_t width, height;
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class DecodeMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(DecodeMemory, WindowAndOneLineBufferWhateverTheHeight) {
  const MemoryCase& c = GetParam();
  TestHost host(Picture(c.direct, c.width, c.height));
  const int before = platform::LiveAllocations();  // the instance and the wrapper
  int lines = 0, extraBlocks = -1;
  std::size_t heldBytes = 0;
  bool steady = true;
  host.breakResult = [&](int) {
    const view_pict_data& d = host.data();
    const int blocks = platform::LiveAllocations() - before;
    const std::size_t bytes = platform::GlobalSize(d.fp.hMemory) + platform::GlobalSize(d.hData);
    if (lines++ == 0) {
      extraBlocks = blocks;
      heldBytes = bytes;
    } else if (blocks != extraBlocks || bytes != heldBytes) {
      steady = false;
    }
    return std::uint16_t{0};
  };
  const TestHost::Result r = host.DecodeAll(1506);
  ASSERT_EQ(r.open, 0);
  ASSERT_EQ(r.lines.size(), c.height);
  EXPECT_EQ(lines, c.height - 1);  // every line but the last has a scan-line break
  EXPECT_EQ(extraBlocks, 2);
  EXPECT_EQ(heldBytes, 8202u + 3u * c.width + 10u);
  EXPECT_TRUE(steady) << "memory changed between lines";
  host.Close();
  EXPECT_EQ(platform::LiveAllocations(), before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DecodeMemory,
                         testing::Values(MemoryCase{"Indexed64x16", false, 64, 16},
                                         MemoryCase{"Indexed64x4000", false, 64, 4000},
                                         MemoryCase{"Indexed4000x16", false, 4000, 16},
                                         MemoryCase{"Direct64x4000", true, 64, 4000},
                                         MemoryCase{"Direct4000x16", true, 4000, 16}),
                         [](const testing::TestParamInfo<MemoryCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace pictest
