// Which real pictures the screen reading and the mode, pixel and placement
// rules of this renderer draw differently from its earlier choices, and why:
// each rule's trace is looked for in every corpus picture, and the pictures
// that show it must be exactly the ones listed.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <variant>

#include "render/raster/render_plan.h"
#include "render/raster/transfer_modes.h"
#include "render/text/text_engine.h"
#include "render_test_support.h"
#include "support/corpus_index.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// Why a picture's drawing changed.
constexpr const char* kSixteenBit = "16-bit pixels widened by bit replication";
constexpr const char* kStandIns = "comments passed over: their stand-ins drawn";
constexpr const char* kAligned = "the one-to-one bitmap's rows on the canvas's";
constexpr const char* kSourceRect = "srcRect mapped onto the frame each axis on its own";
constexpr const char* kModes = "a mode the table now reads otherwise (23, 49, undefined)";
constexpr const char* kOrigin = "the clip keeps its coordinates through Origin";

std::set<std::string> WhyChanged(const Bytes& file) {
  std::set<std::string> why;
  const auto screen = Render(file);
  if (screen->parse != pictrender::ParseStatus::kOk) return why;
  const pictrender::Picture& p = screen->picture;
  for (const pictrender::Operation& op : p.ops) {
    if (const auto* b = std::get_if<pictrender::BitmapOp>(&op.body)) {
      if (b->map.isPixMap && b->map.pixelSize == 16) why.insert(kSixteenBit);
      const pictrender::ModeTraits t = pictrender::ModeOf(b->mode);
      if (!t.known || !t.onScreen) why.insert(kModes);
    } else if (const auto* s = std::get_if<pictrender::StateChange>(&op.body)) {
      if (s->field == pictrender::StateField::kOrigin) why.insert(kOrigin);
      if (s->field == pictrender::StateField::kPnMode || s->field == pictrender::StateField::kTxMode) {
        const auto mode = static_cast<std::uint16_t>(s->a);
        const pictrender::ModeTraits t = pictrender::ModeOf(mode);
        if (!t.known || !t.onScreen || (mode & ~64u) == pictrender::kGrayishTextOr) why.insert(kModes);
      }
    }
  }
  const pictrender::Rect coords = pictrender::CoordinateFrame(p);
  if (!(screen->out.plan.shown == coords)) why.insert(kAligned);
  if (p.extendedHeader && !(coords == p.frame)) {
    const double h = static_cast<double>(coords.Width()) / p.frame.Width();
    const double v = static_cast<double>(coords.Height()) / p.frame.Height();
    if (std::abs(h - v) > 0.01 * std::max(h, v)) why.insert(kSourceRect);  // refused before
  }
  pictrender::RenderOptions print;
  print.print = true;
  const auto printed = Render(file, print);
  if (printed->out.canvas.pixels != screen->out.canvas.pixels) why.insert(kStandIns);
  return why;
}

TEST(RealPictures, ThoseTheseRulesDrawDifferentlyAreListed) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  std::map<std::string, std::set<std::string>> listed = {
      {"tm_16bit.pict", {kSixteenBit}},          // white 248 before, 255 now: equal to tm_32bit
      {"tm_mire16.pict", {kSixteenBit}},         // its white and greys one step brighter
      {"qdv_PixPattern.PICT", {kStandIns}},      // the hexagon QuickDraw drew, not the smoothed circle
      {"qdv_rotated.pict", {kStandIns}},         // the screen bitmap of the turned text, not the text
      {"tm_P564B1400.pict", {kAligned}},         // no row repeated at the band joins, no white last row
  };
  // Without a text engine (32-bit x86 builds) no text is drawn either way,
  // so the turned text's stand-in is all that shows in both readings.
  if (pictrender::TextEngine::Create() == nullptr) listed.erase("qdv_rotated.pict");
  std::map<std::string, std::set<std::string>> found;
  for (const CorpusPicture& c : RealCorpusPictures()) {
    const std::set<std::string> why = WhyChanged(ReadFile(CorpusPicturePath(c)));
    if (!why.empty()) found[c.file] = why;
  }
  EXPECT_EQ(found, listed);
}

}  // namespace
}  // namespace pictest
