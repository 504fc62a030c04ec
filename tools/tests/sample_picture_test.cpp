// The committed sample is what its recipe builds, and it converts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "sample_picture.h"
#include "test_images.h"
#include "tool_runner.h"

namespace p2ptest {
namespace {

TEST(SamplePictureTest, CommittedSampleMatchesItsRecipeAndConverts) {
  std::ifstream in(PICTFILTER_SAMPLE, std::ios::binary);
  // The extra parentheses stop this from parsing as a function declaration. A file that cannot be
  // opened yields no bytes here, not an error.
  const pictest::Bytes committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Non-fatal, so a stale sample still goes through the conversion checks below.
  EXPECT_TRUE(committed == SamplePicture()) << "regenerate it: make_sample_picture " PICTFILTER_SAMPLE;

  ScratchDir dir;
  const RunResult r = Pict2Png({PICTFILTER_SAMPLE, dir.Path("sunset.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  RgbImage image;
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("sunset.png"), &image, &header));
  EXPECT_EQ(header.width, static_cast<std::uint32_t>(kSampleWidth));
  EXPECT_EQ(header.height, static_cast<std::uint32_t>(kSampleHeight));
  // PNG colour type 3 is indexed: the picture's 256-colour table must come through as a palette,
  // not be flattened to RGB.
  EXPECT_EQ(header.colourType, 3);
  EXPECT_EQ(header.paletteEntries, 256);
}

}  // namespace
}  // namespace p2ptest
