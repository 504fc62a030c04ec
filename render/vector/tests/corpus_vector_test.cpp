// Every real picture of the shared corpus as SVG: written, well-formed,
// and drawn by rsvg-convert as the raster canvas shows it outside text.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "render/model/picture_parser.h"
#include "render/raster/render_plan.h"
#include "render/vector/vector_render.h"
#include "support/corpus_index.h"
#include "svg_check.h"

namespace pictest {
namespace {

// Whether a bitmap is drawn smaller than its own pixels on the 72-dpi page:
// it is embedded at its own resolution, and rsvg-convert smooths an image it
// reduces (whatever image-rendering says), where the raster port picks one
// source pixel for each.
bool ReducesABitmap(const pictrender::Picture& picture) {
  const pictrender::Rect coords = pictrender::CoordinateFrame(picture);
  for (const pictrender::Operation& op : picture.ops) {
    const auto* b = std::get_if<pictrender::BitmapOp>(&op.body);
    if (b == nullptr) continue;
    if (b->srcRect.Width() * coords.Width() > b->dstRect.Width() * picture.frame.Width() ||
        b->srcRect.Height() * coords.Height() > b->dstRect.Height() * picture.frame.Height()) {
      return true;
    }
  }
  return false;
}

class CorpusSvg : public ::testing::TestWithParam<CorpusPicture> {};

TEST_P(CorpusSvg, IsWellFormedAndDrawsAsTheRasterCanvas) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  std::ifstream in(CorpusPicturePath(GetParam()), std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  pictrender::Picture picture;
  std::string error;
  if (pictrender::ParsePicture(file.data(), file.size(), pictrender::InputKind::kAuto, pictrender::ParseLimits{},
                               &picture, &error) != pictrender::ParseStatus::kOk) {
    GTEST_SKIP() << "not a picture the renderer reads: " << error;
  }
  std::vector<std::uint8_t> out;
  const auto v = pictrender::RenderVector(picture, pictrender::VectorFormat::kSvg, pictrender::RenderOptions{}, out);
  ASSERT_TRUE(v.written) << v.error;
  const std::string svg(out.begin(), out.end());
  const SvgParse parse = ParseSvg(svg);
  ASSERT_TRUE(parse.wellFormed) << parse.error;
  EXPECT_EQ(parse.texts.size(), v.textRuns);
  // The pixels are compared where no bitmap is reduced; by the measure
  // where there is no text, and with 97 % where there is (the viewer's
  // fonts and their rasteriser are not the raster engine's).
  if (ReducesABitmap(picture)) return;
  pictrender::RenderOptions at72;
  at72.scale.scale = 1;
  const pictrender::RenderOutcome raster = pictrender::RenderPicture(picture, at72);
  pictrender::Canvas drawn;
  std::string why;
  if (!RasteriseSvg(svg, "corpus_" + CorpusTestName(GetParam().file), &drawn, &why)) GTEST_SKIP() << why;
  EXPECT_GE(MatchingShare(raster.canvas, drawn), v.textRuns != 0 ? 0.97 : 0.995);
}

// The malformed pictures: whatever they hold, nothing breaks, and what is
// written is well-formed.
TEST(CorpusSvgMalformed, WriteWellFormedSvgOrNothing) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  const std::string dir = CorpusLocation() + "/malformed";
  for (const char* name : {"qdv_polygon-reference.pict", "tm_oom.pict"}) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    if (!in) continue;
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    pictrender::Picture picture;
    std::string error;
    if (pictrender::ParsePicture(file.data(), file.size(), pictrender::InputKind::kAuto, pictrender::ParseLimits{},
                                 &picture, &error) != pictrender::ParseStatus::kOk) {
      continue;
    }
    std::vector<std::uint8_t> out;
    const auto v = pictrender::RenderVector(picture, pictrender::VectorFormat::kSvg, pictrender::RenderOptions{}, out);
    if (!v.written) {
      EXPECT_TRUE(out.empty()) << name;
      continue;
    }
    const SvgParse parse = ParseSvg(std::string(out.begin(), out.end()));
    EXPECT_TRUE(parse.wellFormed) << name << ": " << parse.error;
  }
}

INSTANTIATE_TEST_SUITE_P(Real, CorpusSvg, ::testing::ValuesIn(OrStandIn(RealCorpusPictures())),
                         [](const auto& info) { return CorpusTestName(info.param.file); });

}  // namespace
}  // namespace pictest
