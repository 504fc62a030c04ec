// Small hostile pictures whose drawing would cost without bound: each is
// drawn at the default size, and the work counters the player keeps must
// stay within its work limit. Time is only a backstop, measured against a
// plain picture drawn in the same run so that a slow machine or a sanitizer
// build does not change the verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "render/raster/tests/render_test_support.h"

namespace pictest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kHelvetica = 21;

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

void TextState(PictureBuilder& b, std::uint16_t size, std::uint8_t face) {
  b.Op(0x0003).Word(kHelvetica);
  b.Op(0x000D).Word(size);
  b.Op(0x0004).Byte(face);
  if (b.Size() % 2 != 0) b.Byte(0);
}

// 3,500 strings of 255 characters at a huge size on a 200 × 200 frame:
// nearly every glyph lies far off the canvas.
Bytes HugeText(std::uint16_t size, std::uint8_t face, bool wideRatio) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 200, 200});
  TextState(b, size, face);
  if (wideRatio) b.TxRatio(Point{1, 100}, Point{1, 1});
  const std::string line = Repeat('W', 255);
  for (int i = 0; i < 3500; ++i) b.LongText(Point{static_cast<std::int16_t>(100 + i % 50), 10}, line);
  return b.EndPic().Take();
}

// A 16 × 12 frame whose one bitmap has 513 source rows to each frame
// point down, and 1 across, and some text: drawn at that bitmap's ratio
// on both axes, the canvas would be 16 × 6156 and its text stretched.
Bytes TallBitmapAndText() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 12, 16});
  const std::uint16_t rows = 6156;
  b.Op(0x0090).Word(2).RectField(Rect{0, 0, static_cast<std::int16_t>(rows), 16});
  b.RectField(Rect{0, 0, static_cast<std::int16_t>(rows), 16}).RectField(Rect{0, 0, 12, 16}).Word(0);
  for (std::uint16_t y = 0; y < rows; ++y) b.Word(y % 2 != 0 ? 0xAAAA : 0x5555);
  TextState(b, 12, 0);
  for (int i = 0; i < 40; ++i) b.LongText(Point{10, 0}, "Hello, hostile world");
  return b.EndPic().Take();
}

// Many whole-frame fills on the largest canvas the default limit allows.
Bytes ManyFills(int count) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 8192, 8192});
  for (int i = 0; i < count; ++i) b.RectOp(i % 2 != 0 ? 0x0031 : 0x0032, Rect{0, 0, 8192, 8192});
  return b.EndPic().Take();
}

// Lines from corner to corner of the whole coordinate space, with a big
// pen, on a small frame.
Bytes FullRangeLines(int count) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 100, 100});
  b.PenSize(64, 64);
  for (int i = 0; i < count; ++i) {
    b.Line(Point{-32768, -32768}, Point{32767, static_cast<std::int16_t>(32767 - i)});
    b.Line(Point{32767, -32768}, Point{-32768, static_cast<std::int16_t>(32767 - i)});
  }
  return b.EndPic().Take();
}

// Thousands of QuickTime records of a codec no one decodes, each a tiny
// claim: every one is reported, in one sentence.
Bytes ManyUndecodedImages() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 64, 64});
  for (int i = 0; i < 3000; ++i) b.CompressedQuickTime("zzzz", 16, 16, Bytes(8, 0));
  return b.EndPic().Take();
}

// Hundreds of thousands of state opcodes, each replacing the last.
Bytes ManyStateChanges() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 64, 64});
  for (int i = 0; i < 120000; ++i) {
    b.Op(0x0003).Word(static_cast<std::uint16_t>(i));
    b.Op(0x000D).Word(static_cast<std::uint16_t>(1 + i % 90));
  }
  b.RectOp(0x0031, Rect{0, 0, 10, 10});
  return b.EndPic().Take();
}

// Ovals, arcs, round rectangles and polygons over the whole coordinate
// space, framed with a big pen and filled, on a small frame.
Bytes FullRangeShapes(int count) {
  PictureBuilder b;
  b.Start(Rect{0, 0, 100, 100});
  b.PenSize(50, 50);
  b.OvalSize(30000, 30000);
  const Rect all{-32768, -32768, 32767, 32767};
  for (int i = 0; i < count; ++i) {
    b.RectOp(static_cast<std::uint16_t>(0x50 + i % 5), all);            // ovals, every verb
    b.ArcOp(static_cast<std::uint16_t>(0x60 + i % 5), all, static_cast<std::int16_t>(i), 300);
    b.RectOp(static_cast<std::uint16_t>(0x40 + i % 5), all);            // round rectangles
    b.PolygonOp(static_cast<std::uint16_t>(0x70 + i % 5), all, {{-32768, 0}, {32767, -32768}, {0, 32767}, {-32768, 0}});
  }
  return b.EndPic().Take();
}

// A plain picture for the time scale: a bitmap over the frame, rectangles
// and a little text, the kind of work real pictures do.
Bytes PlainPicture() {
  PictureBuilder b;
  b.Start(Rect{0, 0, 480, 640});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 640;
  pm.bounds = Rect{0, 0, 480, 640};
  pm.colors = TestPalette(256);
  pm.dstRect = Rect{0, 0, 480, 640};
  b.IndexedPixMapRecord(0x98, pm);
  Bytes row(640);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
    b.PackedRow(640, PackBits(row));
  }
  for (int i = 0; i < 200; ++i) {
    const auto t = static_cast<std::int16_t>(i * 2);
    b.RectOp(i % 2 != 0 ? 0x0030 : 0x0031, Rect{t, t, static_cast<std::int16_t>(t + 60), static_cast<std::int16_t>(t + 80)});
  }
  TextState(b, 12, 0);
  for (int i = 0; i < 30; ++i) b.LongText(Point{static_cast<std::int16_t>(20 + i * 14), 10}, "A line of plain text");
  return b.EndPic().Take();
}

// The thread's CPU time where there is one, so that other work on a loaded
// machine (a parallel test run) does not count; wall time elsewhere.
double Now() {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(_WIN32)
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0) return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
#endif
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double Seconds(const std::function<void()>& f) {
  const double start = Now();
  f();
  return Now() - start;
}

struct HostileCase {
  const char* name;
  Bytes (*build)();
};

// The plain picture's time, the best of three, once per run.
double PlainSeconds() {
  static const double unit = [] {
    const Bytes plain = PlainPicture();
    double best = 1e9;
    for (int i = 0; i < 3; ++i) best = std::min(best, Seconds([&] { Render(plain); }));
    return best;
  }();
  return unit;
}

class HostileCost : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileCost, StaysWithinTheWorkLimit) {
  const HostileCase& c = GetParam();
  const Bytes file = c.build();
  ASSERT_LT(file.size(), std::size_t{1} << 20);
  const double unit = PlainSeconds();
  std::unique_ptr<Rendered> r;
  double t = Seconds([&] { r = Render(file); });
  // One timing on a loaded machine can be twice another: over the backstop
  // below, the picture is timed once more and the better taken.
  if (t >= 1000 * unit) t = std::min(t, Seconds([&] { r = Render(file); }));
  ASSERT_EQ(r->parse, pictrender::ParseStatus::kOk);
  const pictrender::RenderOutcome& out = r->out;
  ASSERT_EQ(out.status, pictrender::RenderStatus::kOk);
  // The counters: all the work stays within the limit, give or take the one
  // drawing that passed it (no more than the canvas), and the model keeps
  // what counts.
  const std::uint64_t canvas = std::uint64_t(out.canvas.width) * std::uint64_t(out.canvas.height);
  EXPECT_LE(out.workSpent, out.workLimit + canvas);
  EXPECT_LE(out.decodedPixels, out.workLimit);
  EXPECT_LE(r->picture.ops.size(), 20000u);
  // The canvas keeps the frame's proportions.
  const double frameRatio = double(r->picture.frame.Width()) / double(r->picture.frame.Height());
  EXPECT_NEAR(double(out.canvas.width) / double(out.canvas.height), frameRatio, 0.02 * frameRatio);
  // Warnings of one kind come as one sentence.
  EXPECT_LE(out.warnings.size(), 8u);
  // Time only as a backstop: a real picture of this kind of work is about
  // one plain picture; 1000 of them is about one and a half seconds on this
  // machine (the plain picture's bitmap and fills draw in a third of the
  // time they once took; the glyphs of the text cases do not).
  EXPECT_LT(t, 1000 * unit) << t << " s against " << unit << " s for the plain picture";
  std::printf("%-28s %7zu bytes  %5d x %-5d  %.3f s (%.0f plain)  work %llu of %llu\n", c.name, file.size(),
              out.canvas.width, out.canvas.height, t, t / unit, static_cast<unsigned long long>(out.workSpent),
              static_cast<unsigned long long>(out.workLimit));
}

const HostileCase kCases[] = {
    {"text_2000pt", [] { return HugeText(2000, 0, false); }},
    {"text_2000pt_outline_shadow", [] { return HugeText(2000, 0x18, false); }},
    {"text_8000pt", [] { return HugeText(8000, 0, false); }},
    {"text_wide_ratio", [] { return HugeText(200, 0, true); }},
    {"tall_bitmap_and_text", TallBitmapAndText},
    {"fills_on_the_largest_canvas", [] { return ManyFills(2000); }},
    {"full_range_lines", [] { return FullRangeLines(2000); }},
    {"full_range_shapes", [] { return FullRangeShapes(500); }},
    {"many_undecoded_images", ManyUndecodedImages},
    {"many_state_changes", ManyStateChanges},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostileCost, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace pictest
