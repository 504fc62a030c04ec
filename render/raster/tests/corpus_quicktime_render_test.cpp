// Every QuickTime image of the corpus's real pictures is drawn as an
// independent decoder decodes it, placed by its matrix: libavcodec's
// decoder of the same code (libjpeg, libtiff and our own raw reader being
// the renderer's), each device pixel whose centre falls in the image (and
// its mask) compared with the image pixel under that centre.
#include <gtest/gtest.h>

#if defined(PICTRENDER_QT_HAVE_AVCODEC) && defined(PICTRENDER_TEST_AVCODEC_MAJOR)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <variant>

#include "render/quicktime/codec_entries.h"
#include "render_test_support.h"
#include "support/corpus_location.h"

namespace pictest {
namespace {

#if defined(PICTRENDER_QT_HAVE_AVCODEC) && defined(PICTRENDER_TEST_AVCODEC_MAJOR)
bool IndependentDecoderInstalled() {
  void* h = dlopen("libavcodec.so." PICTRENDER_TEST_AVCODEC_MAJOR, RTLD_NOW | RTLD_LOCAL);
  return h != nullptr;  // left open: the renderer opens the same library, and unloading it would run its setup twice
}
#else
bool IndependentDecoderInstalled() { return false; }
#endif

struct Comparison {
  std::uint64_t pixels = 0;      // device pixels compared
  std::uint64_t within = 0;      // of them, within 8 levels in every component
  std::uint64_t difference = 0;  // the sum of every component's difference
  int worst = 0;
};

Comparison Compare(const Rendered& r, const pictrender::QuickTimeRecord& rec, const pictrender::DecodedImage& image) {
  Comparison c;
  const std::int32_t* m = rec.matrix;
  const pictrender::Canvas& canvas = r.out.canvas;
  const pictrender::Rect frame = r.picture.frame;
  pictrender::Rect mask{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};
  if (rec.mask != nullptr && rec.maskSize == 10) {
    // A rectangular region: its bounding box is all of it.
    const auto s16 = [&](std::size_t i) { return static_cast<std::int16_t>(rec.mask[i] << 8 | rec.mask[i + 1]); };
    mask = pictrender::Rect{s16(2), s16(4), s16(6), s16(8)};
  }
  for (std::int32_t y = 0; y < canvas.height; ++y) {
    for (std::int32_t x = 0; x < canvas.width; ++x) {
      // The device pixel's centre in picture coordinates, then in the image.
      const double px = frame.left + (x + 0.5) * frame.Width() / canvas.width;
      const double py = frame.top + (y + 0.5) * frame.Height() / canvas.height;
      if (px < mask.left || px >= mask.right || py < mask.top || py >= mask.bottom) continue;
      const double ix = (px - m[6] / 65536.0) / (m[0] / 65536.0);
      const double iy = (py - m[7] / 65536.0) / (m[4] / 65536.0);
      if (!(ix >= 0 && iy >= 0 && ix < image.width && iy < image.height)) continue;
      const std::size_t at = (static_cast<std::size_t>(iy) * static_cast<std::size_t>(image.width) +
                              static_cast<std::size_t>(ix)) * 4;
      const pictrender::Rgba8 got = r.At(x, y);
      const int d = std::max({std::abs(got.r - image.rgba[at]), std::abs(got.g - image.rgba[at + 1]),
                              std::abs(got.b - image.rgba[at + 2])});
      ++c.pixels;
      if (d <= 8) ++c.within;
      c.difference += static_cast<std::uint64_t>(std::abs(got.r - image.rgba[at]) + std::abs(got.g - image.rgba[at + 1]) +
                                                 std::abs(got.b - image.rgba[at + 2]));
      c.worst = std::max(c.worst, d);
    }
  }
  return c;
}

TEST(CorpusQuickTimeDrawing, EveryImageAsAnIndependentDecoderDecodesIt) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  if (!IndependentDecoderInstalled()) GTEST_SKIP() << "no libavcodec to decode the images independently";
  int images = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusLocation() + "/real")) {
    std::ifstream in(entry.path(), std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto r = Render(std::move(file));
    for (const pictrender::Operation& op : r->picture.ops) {
      const auto* q = std::get_if<pictrender::QuickTimeOp>(&op.body);
      if (q == nullptr || !q->record.compressed) continue;
      const pictrender::QuickTimeRecord& rec = q->record;
      SCOPED_TRACE(entry.path().filename().string() + " at byte " + std::to_string(op.offset) + ", codec " +
                   pictrender::CodecText(rec.description.codec));
      // Every corpus matrix scales and translates; none has a matte.
      ASSERT_TRUE(rec.matrix[1] == 0 && rec.matrix[3] == 0 && rec.matrix[2] == 0 && rec.matrix[5] == 0);
      ASSERT_EQ(rec.matteSize, 0u);
      pictrender::DecodedImage image;
      const pictrender::DecodeLimits limits;
      const pictrender::qt::CodecInput input{rec.description, rec.data, rec.dataSize, limits};
      ASSERT_EQ(pictrender::qt::DecodeWithAvCodec(input, &image), pictrender::DecodeStatus::kOk);
      const Comparison c = Compare(*r, rec, image);
      ASSERT_GT(c.pixels, 0u);
      const std::string stats = std::to_string(c.within) + " of " + std::to_string(c.pixels) + " within 8, worst " +
                                std::to_string(c.worst) + ", mean " +
                                std::to_string(static_cast<double>(c.difference) / static_cast<double>(3 * c.pixels));
      if (rec.description.codec == pictrender::qt::FourCC('j', 'p', 'e', 'g')) {
        // Two JPEG decoders differ by their IDCT's rounding and, at sharp
        // colour edges, their chroma upsampling (J19's first slice: a
        // mean of 0.7 levels, 1.2 % of its pixels beyond 8); a misplaced
        // row or column would be tens of levels over whole edges.
        EXPECT_LE(c.difference, c.pixels * 3) << stats;  // a mean of at most 1 level per component
        EXPECT_GE(c.within * 100, c.pixels * 98) << stats;
        EXPECT_LE(c.worst, 48) << stats;
      } else {
        EXPECT_EQ(c.worst, 0) << stats;  // lossless: the same pixels
      }
      ++images;
    }
  }
  EXPECT_GE(images, 6);  // J19's three slices, the gradient, the TIFF, the raw image
}

}  // namespace
}  // namespace pictest
