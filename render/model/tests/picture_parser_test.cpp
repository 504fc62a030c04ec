// What each opcode becomes, in both versions; headers; the Same forms;
// pictures cut short; opcodes passed over by their table lengths.
#include <gtest/gtest.h>

#include <functional>

#include "render/model/picture_parser.h"
#include "support/picture_builder.h"

namespace pictrender {
namespace {

using pictest::Bytes;
using pictest::PictureBuilder;

constexpr pictest::Rect kFrame{0, 0, 100, 120};

Picture Parse(const Bytes& bytes, InputKind kind = InputKind::kAuto, ParseLimits limits = {}) {
  Picture p;
  std::string error;
  EXPECT_EQ(ParsePicture(bytes.data(), bytes.size(), kind, limits, &p, &error), ParseStatus::kOk) << error;
  return p;
}

// The operations after VersionOp and, in version 2, HeaderOp.
std::vector<const Operation*> Drawn(const Picture& p) {
  std::vector<const Operation*> out;
  for (const Operation& op : p.ops) {
    if (op.opcode != 0x11 && op.opcode != 0x0C00 && op.opcode != 0xFF) out.push_back(&op);
  }
  return out;
}

template <typename T>
const T& As(const Operation& op) {
  const T* t = std::get_if<T>(&op.body);
  if (t == nullptr) {
    ADD_FAILURE() << "opcode " << std::hex << op.opcode << " is body " << op.body.index();
    static const T empty{};
    return empty;
  }
  return *t;
}

struct OpcodeCase {
  const char* name;
  bool version2Only;
  std::function<void(PictureBuilder&)> write;
  std::function<void(const Operation&)> check;
};

StateChange StateOf(const Operation& op, StateField field) {
  const StateChange& s = As<StateChange>(op);
  EXPECT_EQ(s.field, field);
  return s;
}

std::vector<OpcodeCase> OpcodeCases() {
  using F = StateField;
  return {
      {"clip_rect", false, [](PictureBuilder& b) { b.Op(0x01).RegionRecord({1, 2, 30, 40}); },
       [](const Operation& op) {
         const StateChange s = StateOf(op, F::kClipRgn);
         EXPECT_TRUE(s.region.IsRect());
         EXPECT_EQ(s.region.Bounds(), (Rect{1, 2, 30, 40}));
       }},
      {"clip_region", false,
       [](PictureBuilder& b) { b.Op(0x01).RegionRecord({0, 0, 10, 10}, {{0, 0, 5}, {10, 0, 5}}); },
       [](const Operation& op) {
         const StateChange s = StateOf(op, F::kClipRgn);
         EXPECT_TRUE(s.region.Contains(Point{3, 4}));
         EXPECT_FALSE(s.region.Contains(Point{3, 6}));
       }},
      {"bkpat", false, [](PictureBuilder& b) { b.Op(0x02).Raw({1, 2, 3, 4, 5, 6, 7, 8}); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kBkPat).pattern.bits, (Pattern8{1, 2, 3, 4, 5, 6, 7, 8})); }},
      {"pnpat", false, [](PictureBuilder& b) { b.Op(0x09).Raw({9, 9, 9, 9, 9, 9, 9, 1}); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kPnPat).pattern.bits[7], 1); }},
      {"fillpat", false, [](PictureBuilder& b) { b.Op(0x0A).Raw({0xAA, 0, 0, 0, 0, 0, 0, 0x55}); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kFillPat).pattern.bits[0], 0xAA); }},
      {"txfont", false, [](PictureBuilder& b) { b.Op(0x03).Word(21); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kTxFont).a, 21); }},
      {"txface", false, [](PictureBuilder& b) { b.Op(0x04).Byte(5); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kTxFace).a, 5); }},
      {"txmode", false, [](PictureBuilder& b) { b.Op(0x05).Word(3); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kTxMode).a, 3); }},
      {"spextra", false, [](PictureBuilder& b) { b.Op(0x06).Long(0xFFFF8000); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kSpExtra).a, -0x8000); }},
      {"pnsize", false, [](PictureBuilder& b) { b.Op(0x07).PointField({3, 4}); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kPnSize).point, (Point{3, 4})); }},
      {"pnmode", false, [](PictureBuilder& b) { b.Op(0x08).Word(10); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kPnMode).a, 10); }},
      {"ovsize", false, [](PictureBuilder& b) { b.Op(0x0B).PointField({6, 8}); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kOvSize).point, (Point{6, 8})); }},
      {"origin_dh_then_dv", false, [](PictureBuilder& b) { b.Op(0x0C).Word(5).Word(0xFFFA); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kOrigin).point, (Point{-6, 5})); }},
      {"txsize", false, [](PictureBuilder& b) { b.Op(0x0D).Word(12); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kTxSize).a, 12); }},
      {"fgcolor", false, [](PictureBuilder& b) { b.Op(0x0E).Long(205); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kFgColor).a, 205); }},
      {"bkcolor", false, [](PictureBuilder& b) { b.Op(0x0F).Long(30); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kBkColor).a, 30); }},
      {"txratio", false, [](PictureBuilder& b) { b.Op(0x10).PointField({1, 2}).PointField({3, 4}); },
       [](const Operation& op) {
         const StateChange s = StateOf(op, F::kTxRatio);
         EXPECT_EQ(s.point, (Point{1, 2}));
         EXPECT_EQ(s.point2, (Point{3, 4}));
       }},
      {"bkpixpat_rgb", true,
       [](PictureBuilder& b) { b.Op(0x12).Word(2).Raw({1, 1, 1, 1, 1, 1, 1, 1}).Word(0x1111).Word(0x2222).Word(0x3333); },
       [](const Operation& op) {
         const StateChange s = StateOf(op, F::kBkPixPat);
         EXPECT_EQ(s.pattern.pixPatType, 2);
         EXPECT_EQ(s.pattern.rgb, (Rgb48{0x1111, 0x2222, 0x3333}));
       }},
      {"fillpixpat_full", true,
       [](PictureBuilder& b) {
         PictureBuilder::PixMap pm;
         pm.rowBytes = 2;
         pm.bounds = {0, 0, 8, 8};
         pm.pixelSize = 2;
         pm.colors = pictest::TestPalette(4);
         b.Op(0x14).FullPixelPattern(pm, std::vector<Bytes>(8, Bytes{0x1B, 0xE4}));
       },
       [](const Operation& op) {
         const StateChange s = StateOf(op, F::kFillPixPat);
         EXPECT_EQ(s.pattern.pixPatType, 1);
         EXPECT_EQ(s.pattern.map.pixelSize, 2);
         EXPECT_EQ(s.pattern.map.colors.size(), 4u);
         EXPECT_FALSE(s.pattern.rows.packed);
         EXPECT_EQ(s.pattern.rows.rows, 8);
         EXPECT_EQ(s.pattern.rows.size, 16u);
       }},
      {"pnlochfrac", false, [](PictureBuilder& b) { b.Op(0x15).Word(0x8000); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kPnLocHFrac).a, 0x8000); }},
      {"chextra", false, [](PictureBuilder& b) { b.Op(0x16).Word(0xFFFE); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kChExtra).a, -2); }},
      {"rgbfgcol", true, [](PictureBuilder& b) { b.Op(0x1A).Word(1).Word(2).Word(3); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kRGBFgCol).rgb, (Rgb48{1, 2, 3})); }},
      {"rgbbkcol", true, [](PictureBuilder& b) { b.Op(0x1B).Word(0xFFFF).Word(0).Word(0x8000); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kRGBBkCol).rgb, (Rgb48{0xFFFF, 0, 0x8000})); }},
      {"hilitemode", true, [](PictureBuilder& b) { b.Op(0x1C); },
       [](const Operation& op) { StateOf(op, F::kHiliteMode); }},
      {"hilitecolor", true, [](PictureBuilder& b) { b.Op(0x1D).Word(4).Word(5).Word(6); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kHiliteColor).rgb, (Rgb48{4, 5, 6})); }},
      {"defhilite", true, [](PictureBuilder& b) { b.Op(0x1E); },
       [](const Operation& op) { StateOf(op, F::kDefHilite); }},
      {"opcolor", true, [](PictureBuilder& b) { b.Op(0x1F).Word(7).Word(8).Word(9); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kOpColor).rgb, (Rgb48{7, 8, 9})); }},
      {"fontname", true,
       [](PictureBuilder& b) { b.Op(0x2C).Word(9).Word(2001).Byte(6).Raw({'G', 'e', 'n', 'e', 'v', 'a'}); },
       [](const Operation& op) {
         const StateChange s = StateOf(op, F::kFontName);
         EXPECT_EQ(s.a, 2001);
         EXPECT_EQ(s.text, "Geneva");
       }},
      {"linejustify", true, [](PictureBuilder& b) { b.Op(0x2D).Word(4).Raw({1, 2, 3, 4}); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kLineJustify).text, std::string("\1\2\3\4")); }},
      {"glyphstate", true, [](PictureBuilder& b) { b.Op(0x2E).Word(2).Raw({7, 8}); },
       [](const Operation& op) { EXPECT_EQ(StateOf(op, F::kGlyphState).text, std::string("\7\10")); }},
      {"line", false, [](PictureBuilder& b) { b.Op(0x20).PointField({1, 2}).PointField({30, 40}); },
       [](const Operation& op) {
         const LineOp& l = As<LineOp>(op);
         EXPECT_FALSE(l.fromPen);
         EXPECT_FALSE(l.relative);
         EXPECT_EQ(l.from, (Point{1, 2}));
         EXPECT_EQ(l.to, (Point{30, 40}));
       }},
      {"linefrom", false, [](PictureBuilder& b) { b.Op(0x21).PointField({5, 6}); },
       [](const Operation& op) {
         const LineOp& l = As<LineOp>(op);
         EXPECT_TRUE(l.fromPen);
         EXPECT_FALSE(l.relative);
         EXPECT_EQ(l.to, (Point{5, 6}));
       }},
      {"shortline_dh_then_dv", false, [](PictureBuilder& b) { b.Op(0x22).PointField({10, 11}).Byte(0xFD).Byte(4); },
       [](const Operation& op) {
         const LineOp& l = As<LineOp>(op);
         EXPECT_TRUE(l.relative);
         EXPECT_EQ(l.from, (Point{10, 11}));
         EXPECT_EQ(l.to, (Point{4, -3}));
       }},
      {"shortlinefrom", false, [](PictureBuilder& b) { b.Op(0x23).Byte(2).Byte(0x80); },
       [](const Operation& op) {
         const LineOp& l = As<LineOp>(op);
         EXPECT_TRUE(l.fromPen && l.relative);
         EXPECT_EQ(l.to, (Point{-128, 2}));
       }},
      {"longtext", false, [](PictureBuilder& b) { b.LongText({50, 10}, "Hi"); },
       [](const Operation& op) {
         const TextOp& t = As<TextOp>(op);
         EXPECT_TRUE(t.absolute);
         EXPECT_EQ(t.location, (Point{50, 10}));
         EXPECT_EQ(t.bytes, "Hi");
       }},
      {"dhtext", false, [](PictureBuilder& b) { b.Op(0x29).Byte(200).Byte(1).Byte('a'); },
       [](const Operation& op) {
         const TextOp& t = As<TextOp>(op);
         EXPECT_FALSE(t.absolute);
         EXPECT_EQ(t.location, (Point{0, 200}));
         EXPECT_EQ(t.bytes, "a");
       }},
      {"dvtext", false, [](PictureBuilder& b) { b.Op(0x2A).Byte(12).Byte(0); },
       [](const Operation& op) { EXPECT_EQ(As<TextOp>(op).location, (Point{12, 0})); }},
      {"dhdvtext", false, [](PictureBuilder& b) { b.Op(0x2B).Byte(3).Byte(4).Byte(2).Raw({'o', 'k'}); },
       [](const Operation& op) {
         const TextOp& t = As<TextOp>(op);
         EXPECT_EQ(t.location, (Point{4, 3}));
         EXPECT_EQ(t.bytes, "ok");
       }},
      {"framerect", false, [](PictureBuilder& b) { b.RectOp(0x30, {1, 2, 3, 4}); },
       [](const Operation& op) {
         const ShapeOp& s = As<ShapeOp>(op);
         EXPECT_EQ(s.kind, ShapeKind::kRect);
         EXPECT_EQ(s.verb, Verb::kFrame);
         EXPECT_FALSE(s.same);
         EXPECT_EQ(s.rect, (Rect{1, 2, 3, 4}));
       }},
      {"eraserrect", false, [](PictureBuilder& b) { b.RectOp(0x42, {5, 6, 70, 80}); },
       [](const Operation& op) {
         const ShapeOp& s = As<ShapeOp>(op);
         EXPECT_EQ(s.kind, ShapeKind::kRRect);
         EXPECT_EQ(s.verb, Verb::kErase);
       }},
      {"paintoval", false, [](PictureBuilder& b) { b.RectOp(0x51, {-5, -6, 7, 8}); },
       [](const Operation& op) {
         const ShapeOp& s = As<ShapeOp>(op);
         EXPECT_EQ(s.kind, ShapeKind::kOval);
         EXPECT_EQ(s.verb, Verb::kPaint);
         EXPECT_EQ(s.rect, (Rect{-5, -6, 7, 8}));
       }},
      {"invertarc", false, [](PictureBuilder& b) { b.RectOp(0x63, {0, 0, 20, 20}).Word(45).Word(0xFFA6); },
       [](const Operation& op) {
         const ShapeOp& s = As<ShapeOp>(op);
         EXPECT_EQ(s.kind, ShapeKind::kArc);
         EXPECT_EQ(s.verb, Verb::kInvert);
         EXPECT_EQ(s.startAngle, 45);
         EXPECT_EQ(s.arcAngle, -90);
       }},
      {"fillpoly", false, [](PictureBuilder& b) { b.PolygonOp(0x74, {0, 0, 10, 10}, {{0, 0}, {10, 0}, {10, 10}}); },
       [](const Operation& op) {
         const ShapeOp& s = As<ShapeOp>(op);
         EXPECT_EQ(s.kind, ShapeKind::kPoly);
         EXPECT_EQ(s.verb, Verb::kFill);
         EXPECT_EQ(s.rect, (Rect{0, 0, 10, 10}));
         EXPECT_EQ(s.points, (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}}));
       }},
      {"framergn", false, [](PictureBuilder& b) { b.Op(0x80).RegionRecord({2, 3, 4, 5}); },
       [](const Operation& op) {
         const ShapeOp& s = As<ShapeOp>(op);
         EXPECT_EQ(s.kind, ShapeKind::kRgn);
         EXPECT_EQ(s.region.Bounds(), (Rect{2, 3, 4, 5}));
         EXPECT_EQ(s.rect, (Rect{2, 3, 4, 5}));
       }},
      {"shortcomment", false, [](PictureBuilder& b) { b.ShortComment(130); },
       [](const Operation& op) {
         const CommentOp& c = As<CommentOp>(op);
         EXPECT_EQ(c.kind, 130);
         EXPECT_EQ(c.size, 0u);
       }},
      {"longcomment", false, [](PictureBuilder& b) { b.LongComment(100, {'a', 'b', 'c'}); },
       [](const Operation& op) {
         const CommentOp& c = As<CommentOp>(op);
         EXPECT_EQ(c.kind, 100);
         ASSERT_EQ(c.size, 3u);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.data), 3), "abc");
       }},
      {"bitsrect_bitmap", false,
       [](PictureBuilder& b) { b.BitMapRecord(0x90, 2, {0, 0, 2, 16}).Raw({0xF0, 0x0F, 0x0F, 0xF0}); },
       [](const Operation& op) {
         const BitmapOp& m = As<BitmapOp>(op);
         EXPECT_FALSE(m.map.isPixMap);
         EXPECT_EQ(m.map.pixelSize, 1);
         EXPECT_EQ(m.map.rowBytes, 2);
         EXPECT_EQ(m.dstRect, (Rect{0, 0, 2, 16}));
         EXPECT_FALSE(m.rows.packed);
         EXPECT_EQ(m.rows.size, 4u);
       }},
      {"packbitsrgn_pixmap", true,
       [](PictureBuilder& b) {
         PictureBuilder::PixMap pm;
         pm.rowBytes = 10;
         pm.bounds = {0, 0, 1, 10};
         pm.dstRect = {5, 5, 15, 25};
         pm.mode = 36;
         pm.colors = pictest::TestPalette(2);
         pm.maskRegionSize = 10;
         b.IndexedPixMapRecord(0x99, pm).PackedRow(10, pictest::PackBits(Bytes(10, 1)));
       },
       [](const Operation& op) {
         const BitmapOp& m = As<BitmapOp>(op);
         EXPECT_EQ(m.opcode, 0x99);
         EXPECT_TRUE(m.map.isPixMap);
         EXPECT_EQ(m.map.pixelSize, 8);
         ASSERT_EQ(m.map.colors.size(), 256u);
         EXPECT_EQ(m.map.colors[1].red, pictest::TestPalette(2)[1].red);
         EXPECT_EQ(m.dstRect, (Rect{5, 5, 15, 25}));
         EXPECT_EQ(m.mode, 36);
         EXPECT_TRUE(m.hasMask);
         EXPECT_TRUE(m.rows.packed);
         EXPECT_EQ(m.rows.size, 3u);
       }},
  };
}

void PrintTo(const OpcodeCase& c, std::ostream* os) { *os << c.name; }

class Opcodes : public ::testing::TestWithParam<std::tuple<OpcodeCase, int>> {};

// Each opcode group in a picture of its own, followed by a frameRect that
// must still be read where it lies.
TEST_P(Opcodes, BecomeTheirOperation) {
  const auto& [c, version] = GetParam();
  PictureBuilder b(version);
  b.Start(kFrame, false);
  c.write(b);
  b.RectOp(0x31, {7, 7, 9, 9});
  b.EndPic();
  const Picture p = Parse(b.bytes());
  ASSERT_TRUE(p.reachedEnd) << p.stopReason << " at " << p.stoppedAt;
  EXPECT_EQ(p.version, version);
  const std::vector<const Operation*> ops = Drawn(p);
  ASSERT_EQ(ops.size(), 2u);
  c.check(*ops[0]);
  EXPECT_EQ(As<ShapeOp>(*ops[1]).rect, (Rect{7, 7, 9, 9}));
}

// Version 1 pictures for the opcodes both versions have, version 2 for all.
std::vector<std::tuple<OpcodeCase, int>> OpcodeCasesInBothVersions() {
  std::vector<std::tuple<OpcodeCase, int>> out;
  for (const OpcodeCase& c : OpcodeCases()) {
    if (!c.version2Only) out.emplace_back(c, 1);
    out.emplace_back(c, 2);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Groups, Opcodes, ::testing::ValuesIn(OpcodeCasesInBothVersions()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_v" +
                                  std::to_string(std::get<1>(info.param));
                         });

TEST(Picture, FrameVersionAndOffsets) {
  PictureBuilder b(2);
  b.Start({-2, -3, 40, 50}, false).Op(0x04).Byte(1).RectOp(0x30, {0, 0, 1, 1}).EndPic();
  const Picture p = Parse(b.bytes());
  EXPECT_EQ(p.frame, (Rect{-2, -3, 40, 50}));
  EXPECT_EQ(p.sourceFrame, p.frame) << "a version -1 header with an empty box keeps the frame";
  ASSERT_EQ(p.ops.size(), 5u);
  EXPECT_EQ(p.ops[0].offset, 10u);  // VersionOp's word
  EXPECT_EQ(p.ops[1].offset, 14u);  // HeaderOp
  EXPECT_EQ(p.ops[2].offset, 40u);
  EXPECT_EQ(p.ops[3].offset, 44u) << "the opcode after odd data is word-aligned";
  EXPECT_EQ(p.ops[4].opcode, 0xFF);
}

TEST(Picture, ExtendedVersion2HeaderGivesResolutionAndSourceRect) {
  PictureBuilder b(2);
  b.PicSizeAndFrame({0, 0, 72, 96}).ExtendedVersionOps(0x00900000, 0x012C0000, {10, 20, 154, 212}).EndPic();
  const Picture p = Parse(b.bytes());
  EXPECT_EQ(p.hRes, 144 << 16);
  EXPECT_EQ(p.vRes, 300 << 16);
  EXPECT_EQ(p.sourceFrame, (Rect{10, 20, 154, 212}));
}

TEST(Picture, Version2HeaderGivesItsFixedPointBox) {
  PictureBuilder b(2);
  b.PicSizeAndFrame({0, 0, 72, 96}).Word(0x0011).Word(0x02FF).Word(0x0C00).Long(0xFFFFFFFF);
  b.Long(0x00020000).Long(0x00030000).Long(0x006E8000).Long(0x00AA0000).Long(0);
  b.EndPic();
  const Picture p = Parse(b.bytes());
  EXPECT_EQ(p.sourceFrame, (Rect{2, 3, 110, 170}));
  EXPECT_EQ(p.hRes, 72 << 16);
}

// The same picture bare, behind the 512-byte header and behind a MacBinary
// header as well, found by kAuto and by the kind that names it.
TEST(Headers, AreFoundWhereTheFilterPassesThem) {
  struct Case {
    const char* name;
    bool fileHeader, macBinary;
    InputKind kind;
    std::size_t at;
  };
  const Case cases[] = {
      {"bare_auto", false, false, InputKind::kAuto, 0},
      {"bare", false, false, InputKind::kBare, 0},
      {"header_auto", true, false, InputKind::kAuto, 512},
      {"header", true, false, InputKind::kFileHeader, 512},
      {"macbinary_auto", true, true, InputKind::kAuto, 640},
      {"macbinary", true, true, InputKind::kFileHeader, 640},
      {"macbinary_alone_auto", false, true, InputKind::kAuto, 128},
  };
  for (const Case& c : cases) {
    for (int version : {1, 2}) {
      PictureBuilder b(version);
      b.Start(kFrame, c.fileHeader, c.macBinary).RectOp(0x30, {1, 1, 5, 5}).EndPic();
      const Picture p = Parse(b.bytes(), c.kind);
      EXPECT_EQ(p.bytes, b.bytes().data() + c.at) << c.name << " v" << version;
      EXPECT_TRUE(p.reachedEnd) << c.name << " v" << version;
      EXPECT_EQ(p.version, version) << c.name;
      EXPECT_EQ(p.frame, (Rect{0, 0, 100, 120})) << c.name;
    }
  }
}

TEST(Headers, NotAPicture) {
  Picture p;
  std::string error;
  const Bytes junk(700, 0x41);
  EXPECT_EQ(ParsePicture(junk.data(), junk.size(), InputKind::kAuto, {}, &p, &error), ParseStatus::kNotAPicture);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ParsePicture(junk.data(), junk.size(), InputKind::kBare, {}, &p, &error), ParseStatus::kNotAPicture);
  const Bytes tiny = {0, 0, 0, 0};
  EXPECT_EQ(ParsePicture(tiny.data(), tiny.size(), InputKind::kBare, {}, &p, &error), ParseStatus::kNotAPicture);
  // A first opcode that is not VersionOp.
  PictureBuilder b(1);
  b.PicSizeAndFrame(kFrame).Byte(0x30).RectField({0, 0, 1, 1});
  EXPECT_EQ(ParsePicture(b.bytes().data(), b.Size(), InputKind::kBare, {}, &p, &error), ParseStatus::kNotAPicture);
}

// QuickDraw keeps one last rectangle for the rectangle, rounded rectangle,
// oval and arc families, and a last polygon and a last region.
TEST(SameForms, ReuseTheLastShapeOfTheirKind) {
  for (int version : {1, 2}) {
    PictureBuilder b(version);
    b.Start(kFrame, false);
    b.Op(0x38);                                   // frameSameRect before any rectangle
    b.RectOp(0x31, {1, 2, 3, 4});                 // paintRect
    b.Op(0x5C);                                   // fillSameOval: the rect's rectangle
    b.PolygonOp(0x71, {0, 0, 5, 5}, {{0, 0}, {5, 5}});
    b.RectOp(0x50, {10, 20, 30, 40});             // frameOval
    b.Op(0x69).Word(90).Word(180);                // paintSameArc: the oval's rectangle
    b.Op(0x4B);                                   // invertSameRRect
    b.Op(0x7A);                                   // eraseSamePoly
    b.Op(0x81).RegionRecord({6, 6, 9, 9});
    b.Op(0x8C);                                   // fillSameRgn
    b.EndPic();
    const Picture p = Parse(b.bytes());
    ASSERT_TRUE(p.reachedEnd) << p.stopReason;
    const std::vector<const Operation*> ops = Drawn(p);
    ASSERT_EQ(ops.size(), 10u);
    EXPECT_EQ(As<ShapeOp>(*ops[0]).rect, Rect{});
    EXPECT_TRUE(As<ShapeOp>(*ops[0]).same);
    const ShapeOp& oval = As<ShapeOp>(*ops[2]);
    EXPECT_EQ(oval.kind, ShapeKind::kOval);
    EXPECT_EQ(oval.verb, Verb::kFill);
    EXPECT_TRUE(oval.same);
    EXPECT_EQ(oval.rect, (Rect{1, 2, 3, 4}));
    const ShapeOp& arc = As<ShapeOp>(*ops[5]);
    EXPECT_EQ(arc.rect, (Rect{10, 20, 30, 40}));
    EXPECT_EQ(arc.startAngle, 90);
    EXPECT_EQ(arc.arcAngle, 180);
    EXPECT_EQ(As<ShapeOp>(*ops[6]).rect, (Rect{10, 20, 30, 40}));
    EXPECT_EQ(As<ShapeOp>(*ops[6]).kind, ShapeKind::kRRect);
    const ShapeOp& poly = As<ShapeOp>(*ops[7]);
    EXPECT_EQ(poly.verb, Verb::kErase);
    EXPECT_EQ(poly.points, (std::vector<Point>{{0, 0}, {5, 5}}));
    EXPECT_EQ(poly.rect, (Rect{0, 0, 5, 5}));
    EXPECT_EQ(As<ShapeOp>(*ops[9]).region.Bounds(), (Rect{6, 6, 9, 9}));
  }
}

// Reserved and unknown opcodes pass by their table lengths, as the filter's
// walker passes them (the opcodes tm_8.pict uses among them).
TEST(UnknownOpcodes, AreSkippedByTheirTableLength) {
  PictureBuilder b(2);
  b.Start(kFrame, false);
  b.Op(0x0017);                                // reserved, no data
  b.Op(0x0024).Word(3).Raw({1, 2, 3});         // reserved, 16-bit length
  b.Op(0x0035).RectField({0, 0, 1, 1});        // a reserved verb of the rect family
  b.Op(0x0092).Word(0);                        // reserved, 16-bit length
  b.Op(0x00B5);                                // reserved, no data
  b.Op(0x00E0).Long(5).Raw({1, 2, 3, 4, 5});   // reserved, 32-bit length
  b.Op(0x0305).Zeros(6);                       // twice the high byte
  b.Op(0x7F00).Zeros(254);
  b.Op(0x8037);                                // reserved, no data
  b.Op(0x9876).Long(2).Raw({0, 0});            // reserved, 32-bit length
  b.RectOp(0x30, {3, 3, 4, 4});
  b.EndPic();
  const Picture p = Parse(b.bytes());
  ASSERT_TRUE(p.reachedEnd) << p.stopReason;
  const std::vector<const Operation*> ops = Drawn(p);
  ASSERT_EQ(ops.size(), 11u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_TRUE(std::holds_alternative<SkippedOp>(ops[i]->body)) << std::hex << ops[i]->opcode;
  }
  EXPECT_EQ(As<ShapeOp>(*ops[10]).rect, (Rect{3, 3, 4, 4}));

  PictureBuilder v1(1);
  v1.Start(kFrame, false).Op(0x19).Op(0x27).Word(1).Byte(9).Op(0xB0).Op(0xD0).Long(1).Byte(0);
  v1.RectOp(0x30, {3, 3, 4, 4}).EndPic();
  const Picture q = Parse(v1.bytes());
  ASSERT_TRUE(q.reachedEnd) << q.stopReason;
  ASSERT_EQ(Drawn(q).size(), 5u);
  EXPECT_EQ(As<ShapeOp>(*Drawn(q)[4]).rect, (Rect{3, 3, 4, 4}));
}

// Records that contradict themselves are passed over by their length; the
// picture goes on.
TEST(MalformedRecords, ArePassedOverByTheirLength) {
  PictureBuilder b(2);
  b.Start(kFrame, false);
  b.Op(0x01).Word(14).RectField({0, 0, 5, 5}).Word(9).Word(0x7FFF);  // rows without an end
  b.PolygonOp(0x70, {0, 0, 1, 1}, {}).Op(0x70).Word(6).Raw({0, 0, 0, 0});  // no box
  b.Op(0x80).RegionRecord({0, 0, 5, 5}, {{3, 4, 2}});  // inversion points out of order
  b.RectOp(0x30, {3, 3, 4, 4});
  b.EndPic();
  const Picture p = Parse(b.bytes());
  ASSERT_TRUE(p.reachedEnd) << p.stopReason;
  const std::vector<const Operation*> ops = Drawn(p);
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<SkippedOp>(ops[0]->body));
  EXPECT_TRUE(std::holds_alternative<ShapeOp>(ops[1]->body)) << "an empty polygon is one";
  EXPECT_TRUE(std::holds_alternative<SkippedOp>(ops[2]->body));
  EXPECT_TRUE(std::holds_alternative<SkippedOp>(ops[3]->body));
  EXPECT_EQ(As<ShapeOp>(*ops[4]).rect, (Rect{3, 3, 4, 4}));
}

Bytes EveryKindOfOpcode(int version) {
  PictureBuilder b(version);
  b.Start(kFrame, false);
  b.Op(0x01).RegionRecord({0, 0, 50, 50}, {{0, 0, 5}, {10, 0, 5}});
  b.Op(0x04).Byte(1).LongText({5, 5}, "text").Op(0x2A).Byte(3).Byte(1).Byte('x');
  b.PolygonOp(0x71, {0, 0, 9, 9}, {{0, 0}, {9, 9}, {0, 9}});
  b.Op(0x20).PointField({1, 1}).PointField({2, 2});
  b.LongComment(100, {1, 2, 3, 4, 5});
  b.BitMapRecord(0x98, 10, {0, 0, 3, 80});
  for (int y = 0; y < 3; ++y) b.PackedRow(10, pictest::PackBits(Bytes(10, static_cast<std::uint8_t>(y))));
  // Rows over 250 bytes, whose byte counts take two bytes: a cut between
  // them leaves a count that reads as far too large.
  b.BitMapRecord(0x98, 600, {0, 0, 2, 4800});
  for (int y = 0; y < 2; ++y) {
    Bytes row(600);
    for (std::size_t x = 0; x < row.size(); ++x) row[x] = static_cast<std::uint8_t>(x * 7 + static_cast<std::size_t>(y));
    b.PackedRow(600, pictest::PackBits(row));
  }
  b.RectOp(0x60, {0, 0, 9, 9}).Word(0).Word(90);
  b.EndPic();
  return b.Take();
}

// Cut at every length, a picture keeps the operations before the cut as the
// whole picture has them, and says where and why it stopped.
TEST(CutPictures, KeepWhatCameBeforeTheCut) {
  for (int version : {1, 2}) {
    const Bytes whole = EveryKindOfOpcode(version);
    const Picture full = Parse(whole);
    ASSERT_TRUE(full.reachedEnd) << full.stopReason;
    const std::size_t versionEnd = version == 1 ? 12 : 14;
    const std::size_t endOpcode = full.ops.back().offset + (version == 1 ? 1 : 2);
    for (std::size_t n = versionEnd; n < endOpcode; ++n) {
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      Picture p;
      std::string error;
      ASSERT_EQ(ParsePicture(cut.data(), cut.size(), InputKind::kBare, {}, &p, &error), ParseStatus::kOk)
          << n << ": " << error;
      EXPECT_FALSE(p.reachedEnd) << n;
      // The whole picture is sound: wherever it is cut, it is cut.
      EXPECT_EQ(p.stopReason.rfind("the data ends", 0), 0u) << n << ": " << p.stopReason;
      EXPECT_LE(p.stoppedAt, n);
      ASSERT_LE(p.ops.size(), full.ops.size());
      for (std::size_t i = 0; i < p.ops.size(); ++i) {
        EXPECT_EQ(p.ops[i].opcode, full.ops[i].opcode) << n << " op " << i;
        EXPECT_EQ(p.ops[i].offset, full.ops[i].offset) << n << " op " << i;
        EXPECT_LT(p.ops[i].offset, n);
      }
      // Everything that ends before the cut is there.
      std::size_t complete = 0;
      while (complete + 1 < full.ops.size() && full.ops[complete + 1].offset + 1 <= n &&
             full.ops[complete + 1].offset < p.stoppedAt) {
        ++complete;
      }
      EXPECT_GE(p.ops.size(), complete) << n;
    }
  }
}

// One large polygon repeated by one-byte Same opcodes: the copies stop at a
// few times the picture's size instead of growing with their product.
TEST(Limits, SameFormsCopyAtMostAFewTimesThePicture) {
  PictureBuilder b(1);
  b.Start(kFrame, false);
  std::vector<pictest::Point> points;
  for (std::int16_t i = 0; i < 2000; ++i) points.push_back({i, static_cast<std::int16_t>(i % 7)});
  b.PolygonOp(0x71, {0, 0, 2000, 7}, points);
  for (int i = 0; i < 50000; ++i) b.Op(0x79);  // paintSamePoly
  b.EndPic();
  const Picture p = Parse(b.bytes());
  EXPECT_FALSE(p.reachedEnd);
  EXPECT_NE(p.stopReason.find("Same"), std::string::npos) << p.stopReason;
  std::size_t copied = 0;
  for (const Operation& op : p.ops) {
    if (const auto* s = std::get_if<ShapeOp>(&op.body)) copied += s->points.size();
  }
  EXPECT_GT(copied, b.Size()) << "well-behaved repetition is not refused";
  EXPECT_LE(copied, 8 * b.Size() + 4096 + points.size());
}

TEST(Limits, TheOperationLimitStopsTheParse) {
  const Bytes bytes = EveryKindOfOpcode(2);
  ParseLimits limits;
  limits.maxOperations = 4;
  const Picture p = Parse(bytes, InputKind::kAuto, limits);
  EXPECT_EQ(p.ops.size(), 4u);
  EXPECT_FALSE(p.reachedEnd);
  EXPECT_FALSE(p.stopReason.empty());
}

// A bitmap record whose rows cannot be walked ends the parse there; one the
// rasterizer cannot draw is passed over by its rows.
TEST(Bitmaps, UnwalkableRowsStopAndUndrawableRecordsAreSkipped) {
  {
    PictureBuilder b(2);
    b.Start(kFrame, false);
    PictureBuilder::PixMap pm;
    pm.rowBytes = 400;
    pm.bounds = {0, 0, 1, 100};
    pm.pixelSize = 32;
    pm.packType = 4;
    pm.cmpCount = 3;
    b.DirectPixMapRecord(0x9A, pm).Word(401).Zeros(401);  // over 4 × the 100-pixel width
    b.EndPic();
    const Picture p = Parse(b.bytes());
    EXPECT_FALSE(p.reachedEnd);
    EXPECT_EQ(p.stoppedAt, 40u);
    EXPECT_EQ(Drawn(p).size(), 0u);
  }
  {
    PictureBuilder b(2);
    b.Start(kFrame, false);
    PictureBuilder::PixMap pm;
    pm.rowBytes = 16;
    pm.bounds = {0, 0, 2, 8};
    pm.pixelSize = 16;
    pm.packType = 7;
    b.DirectPixMapRecord(0x9A, pm).Zeros(40).EndPic();
    const Picture p = Parse(b.bytes());
    EXPECT_FALSE(p.reachedEnd);
    EXPECT_FALSE(p.stopReason.empty());
  }
  {
    PictureBuilder b(2);
    b.Start(kFrame, false);
    PictureBuilder::PixMap pm;
    pm.rowBytes = 8;
    pm.bounds = {0, 0, 2, 100};  // 100 pixels of 8 bits in 8 bytes
    pm.colors = pictest::TestPalette(2);
    b.IndexedPixMapRecord(0x98, pm);
    b.PackedRow(8, pictest::PackBits(Bytes(8, 1))).PackedRow(8, pictest::PackBits(Bytes(8, 2)));
    b.RectOp(0x30, {3, 3, 4, 4}).EndPic();
    const Picture p = Parse(b.bytes());
    ASSERT_TRUE(p.reachedEnd) << p.stopReason;
    ASSERT_EQ(Drawn(p).size(), 2u);
    EXPECT_TRUE(std::holds_alternative<SkippedOp>(Drawn(p)[0]->body));
    EXPECT_EQ(As<ShapeOp>(*Drawn(p)[1]).rect, (Rect{3, 3, 4, 4}));
  }
}

// A stop inside one opcode's data names the opcode, by the table's name or,
// for a reserved one, its number.
TEST(CutPictures, TheStopNamesTheOpcode) {
  const struct {
    const char* name;
    std::function<void(PictureBuilder&)> tail;
    const char* reason;
  } cases[] = {
      {"LongComment", [](PictureBuilder& b) { b.Op(0xA1).Word(100).Word(40).Zeros(10); },
       "the data ends inside an opcode's data (LongComment)"},
      {"reserved", [](PictureBuilder& b) { b.Op(0xA2).Word(16).Zeros(4); },
       "the data ends inside an opcode's data (reserved opcode 0x00A2)"},
      {"RGB pattern", [](PictureBuilder& b) { b.Op(0x14).Word(2).Zeros(10); },
       "the data ends inside a pixel pattern (FillPixPat)"},
      {"unknown pattern type", [](PictureBuilder& b) { b.Op(0x13).Word(3).Zeros(8); },
       "a pixel pattern of a type with no known length (PnPixPat)"},
      {"unknown pattern type, cut", [](PictureBuilder& b) { b.Op(0x13).Word(3).Zeros(4); },
       "the data ends inside a pixel pattern (PnPixPat)"},
      {"bitmap", [](PictureBuilder& b) { b.Op(0x90).Word(2).Zeros(6); },
       "the data ends inside a bitmap record (BitsRect)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureBuilder b(2);
    b.Start(kFrame, false);
    c.tail(b);
    const Picture p = Parse(b.bytes());
    EXPECT_FALSE(p.reachedEnd);
    EXPECT_EQ(p.stopReason, c.reason);
  }
}

// The player tells images it could not read from other opcodes passed over
// by what the parser says, not by their numbers.
TEST(SkippedRecords, SayWhetherTheyWereImages) {
  PictureBuilder b(2);
  b.Start(kFrame, false);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 8;
  pm.bounds = {0, 0, 1, 100};  // wider than its rows: not drawable
  pm.colors = pictest::TestPalette(2);
  b.IndexedPixMapRecord(0x98, pm).PackedRow(8, pictest::PackBits(Bytes(8, 1)));
  b.Op(0x8201).Long(4).Zeros(4);  // too short for a QuickTime record
  b.Op(0xA2).Word(0);
  b.EndPic();
  const Picture p = Parse(b.bytes());
  ASSERT_TRUE(p.reachedEnd) << p.stopReason;
  const std::vector<const Operation*> ops = Drawn(p);
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(As<SkippedOp>(*ops[0]).record, SkippedRecord::kBitmap);
  EXPECT_EQ(As<SkippedOp>(*ops[1]).record, SkippedRecord::kQuickTime);
  EXPECT_EQ(As<SkippedOp>(*ops[2]).record, SkippedRecord::kOther);
}

TEST(Bitmaps, Version1RecordsAreBitMapsWhateverBit15Says) {
  PictureBuilder b(1);
  b.Start(kFrame, false);
  b.Op(0x98).Word(0x8000 | 8).RectField({0, 0, 1, 64}).RectField({0, 0, 1, 64}).RectField({0, 0, 1, 64}).Word(0);
  b.PackedRow(8, pictest::PackBits(Bytes(8, 0xAA)));
  b.EndPic();
  const Picture p = Parse(b.bytes());
  ASSERT_TRUE(p.reachedEnd) << p.stopReason;
  const BitmapOp& m = As<BitmapOp>(*Drawn(p)[0]);
  EXPECT_FALSE(m.map.isPixMap);
  EXPECT_EQ(m.map.rowBytes, 8);
}

// State changes that a later one of their field replaces before anything
// is drawn are not kept: a picture of many state opcodes keeps one of each,
// and the drawing that follows sees the same state.
TEST(PictureModel, KeepsOnlyTheStateChangesThatCount) {
  PictureBuilder b;
  b.Start(pictest::Rect{0, 0, 20, 20});
  for (int i = 0; i < 5000; ++i) {
    b.Op(0x0003).Word(static_cast<std::uint16_t>(i));      // TxFont
    b.Op(0x000D).Word(static_cast<std::uint16_t>(9 + i % 5));  // TxSize
    b.Origin(1, 0);                                         // Origins add up: each kept
  }
  b.RectOp(0x0031, pictest::Rect{0, 0, 5, 5});
  b.Op(0x0003).Word(7).Op(0x0003).Word(8);
  const Picture p = Parse(b.EndPic().Take());
  ASSERT_TRUE(p.reachedEnd);
  std::size_t fonts = 0, sizes = 0, origins = 0;
  std::int32_t lastFont = -1, lastSize = -1;
  bool afterRect = false;
  for (const Operation& op : p.ops) {
    if (std::holds_alternative<ShapeOp>(op.body)) afterRect = true;
    const auto* c = std::get_if<StateChange>(&op.body);
    if (c == nullptr) continue;
    if (c->field == StateField::kTxFont) {
      ++fonts;
      if (!afterRect) lastFont = c->a;
    }
    if (c->field == StateField::kTxSize) {
      ++sizes;
      lastSize = c->a;
    }
    origins += c->field == StateField::kOrigin ? 1 : 0;
  }
  EXPECT_EQ(fonts, 2u);  // the last before the rectangle, the last after it
  EXPECT_EQ(lastFont, 4999);
  EXPECT_EQ(sizes, 1u);
  EXPECT_EQ(lastSize, 9 + 4999 % 5);
  EXPECT_EQ(origins, 5000u);
}

// The model's memory stops the reading where it is passed, with what came
// before kept.
TEST(PictureModel, StopsAtItsMemoryLimit) {
  PictureBuilder b;
  b.Start(pictest::Rect{0, 0, 20, 20});
  for (int i = 0; i < 2000; ++i) b.LongText(pictest::Point{10, 10}, std::string(200, 'x'));
  const Bytes file = b.EndPic().Take();
  ParseLimits limits;
  limits.maxModelBytes = 64 * 1024;
  const Picture p = Parse(file, InputKind::kAuto, limits);
  EXPECT_FALSE(p.reachedEnd);
  EXPECT_EQ(p.stopReason, "the picture model's memory limit");
  EXPECT_GT(p.ops.size(), 10u);
  EXPECT_LT(p.ops.size(), 2000u);
  EXPECT_TRUE(Parse(file).reachedEnd);
}


}  // namespace
}  // namespace pictrender
