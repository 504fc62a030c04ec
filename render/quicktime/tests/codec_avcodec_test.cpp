// The codecs decoded through libavcodec, where it is built in and the
// library is installed: a 'WRLE' (Windows bitmap RLE) frame built byte by
// byte, drawn with the Mac's 8-bit colours.
#include <gtest/gtest.h>

#if defined(PICTRENDER_QT_HAVE_AVCODEC)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdlib>

#include "codec_fixtures.h"
#include "render/quicktime/codec_entries.h"

namespace {

using pictrender::DecodeStatus;
using namespace qttest;

#if defined(PICTRENDER_QT_HAVE_AVCODEC)
bool LibraryInstalled() {
  void* h = dlopen("libavcodec.so." PICTRENDER_QT_TEST_AVCODEC_MAJOR, RTLD_NOW | RTLD_LOCAL);
  return h != nullptr;  // left open: the renderer opens the same library, and unloading it would run its setup twice
}
#endif

TEST(AvCodecCodecs, WindowsRleIndexesThroughTheDescriptionsTable) {
#if !defined(PICTRENDER_QT_HAVE_AVCODEC)
  GTEST_SKIP() << "built without libavcodec";
#else
  if (!LibraryInstalled()) GTEST_SKIP() << "libavcodec not installed";
  // 4×2 at 8 bits, rows bottom up: the bottom row a run of 4 of index 35,
  // the top row two runs of 2 (index 0, then 255); end of bitmap.
  const Bytes data = {4, 35, 0, 0, 2, 0, 2, 255, 0, 1};
  for (const std::int16_t clutId : {std::int16_t{8}, std::int16_t{-1}}) {
    SCOPED_TRACE(clutId);
    const auto r = Decode(Description(Code("WRLE"), 4, 2, 8, clutId), data);
    ASSERT_EQ(r.status, DecodeStatus::kOk);
    const Rgba white = Opaque(255, 255, 255), black = Opaque(0, 0, 0), red = Opaque(0xFF, 0, 0);
    EXPECT_EQ(MaxDifference(r.image, {white, white, black, black, red, red, red, red}), 0);
  }
  // Data that is no frame of the codec is corrupt, and leaves no image.
  const auto bad = Decode(Description(Code("h263"), 16, 16, 24), Bytes(32, 0));
  EXPECT_EQ(bad.status, DecodeStatus::kCorrupt);
  EXPECT_TRUE(bad.image.rgba.empty());
#endif
}

// Motion JPEG A is a JPEG stream to libavcodec: drawn as the JPEG codec
// draws it, and refused as corrupt when its header is larger than the
// description, as every codec's is.
TEST(AvCodecCodecs, MotionJpegAndAHeaderLargerThanTheDescription) {
#if !defined(PICTRENDER_QT_HAVE_AVCODEC) || !defined(PICTRENDER_QT_TEST_ENCODERS)
  GTEST_SKIP() << "built without libavcodec or the encoders";
#else
  if (!LibraryInstalled()) GTEST_SKIP() << "libavcodec not installed";
  const Fixture jpeg = JpegQuadrants();
  const auto asJpeg = Decode(jpeg.description, jpeg.data);
  pictrender::ImageDescription d = jpeg.description;
  d.codec = Code("mjpa");
  const auto r = Decode(d, jpeg.data);
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  std::vector<Rgba> expect;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) expect.push_back(asJpeg.At(x, y));
  EXPECT_LE(MaxDifference(r.image, expect), 2);
  d.width = 8;
  d.height = 8;
  const auto small = Decode(d, jpeg.data);
  EXPECT_EQ(small.status, DecodeStatus::kCorrupt);
  EXPECT_TRUE(small.image.rgba.empty());
#endif
}

// Our decoders held to libavcodec's where it has one: every fixture of a
// code it knows decodes to the same pixels (within the lossy codec's
// rounding), where ours sets them (ours leaves skipped pixels clear to
// show what is under; libavcodec has them black).
TEST(AvCodecCodecs, OurDecodersAgreeWithLibavcodecs) {
#if !defined(PICTRENDER_QT_HAVE_AVCODEC)
  GTEST_SKIP() << "built without libavcodec";
#else
  if (!LibraryInstalled()) GTEST_SKIP() << "libavcodec not installed";
  std::vector<Fixture> fixtures = AllFixtures();
#ifdef PICTRENDER_QT_TEST_ENCODERS
  fixtures.push_back(PngGreyWithGamma(false));
#endif
  int compared = 0;
  for (const Fixture& f : fixtures) {
    if (!pictrender::qt::AvCodecKnows(f.description.codec)) continue;
    SCOPED_TRACE(f.name);
    const auto ours = Decode(f.description, f.data);
    ASSERT_EQ(ours.status, DecodeStatus::kOk);
    pictrender::DecodedImage theirs;
    const pictrender::DecodeLimits limits;
    const pictrender::qt::CodecInput in{f.description, f.data.data(), f.data.size(), limits};
    ASSERT_EQ(pictrender::qt::DecodeWithAvCodec(in, &theirs), DecodeStatus::kOk);
    ASSERT_EQ(theirs.width, ours.image.width);
    ASSERT_EQ(theirs.height, ours.image.height);
    int worst = 0;
    for (std::size_t i = 0; i < ours.image.rgba.size(); i += 4) {
      if (ours.image.rgba[i + 3] != 255) continue;
      for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(ours.image.rgba[i + c] - theirs.rgba[i + c]));
    }
    const int tolerance = f.description.codec == Code("jpeg") ? 2 : 0;  // IDCT rounding
    EXPECT_LE(worst, tolerance);
    ++compared;
  }
  EXPECT_GE(compared, 4);  // at least the QuickTime codecs of ours: rle, rpza, cvid, 8BPS
#endif
}

}  // namespace
