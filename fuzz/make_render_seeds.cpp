// Writes the renderer fuzzer's seeds into a directory: builder pictures of
// every bitmap form, with clip, origin, mask, colours, modes, shapes, text
// with its comments and a QuickTime record, every shape, line, pattern and
// polygon comment opcode, each a whole picture file.
#include <cstdio>
#include <string>
#include <vector>

#include "support/picture_builder.h"

using pictest::Bytes;
using pictest::PictureBuilder;
using pictest::Point;
using pictest::Rect;

namespace {

void Indexed(PictureBuilder& b, std::uint16_t op, int bits, const Rect& dst, std::uint16_t mode, bool mask) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = 8;
  pm.bounds = Rect{0, 0, 4, static_cast<std::int16_t>(64 / bits)};
  pm.pixelSize = static_cast<std::uint16_t>(bits);
  pm.cmpSize = static_cast<std::uint16_t>(bits);
  pm.colors = pictest::TestPalette(1 << bits);
  pm.dstRect = dst;
  pm.mode = mode;
  if (mask) pm.maskRegion = PictureBuilder().RegionRecord(dst, {{dst.top, dst.left, dst.right}, {static_cast<std::int16_t>(dst.top + 2), dst.left, static_cast<std::int16_t>(dst.left + 2)}, {dst.bottom, dst.left, static_cast<std::int16_t>(dst.left + 2)}}).Take();
  b.IndexedPixMapRecord(op, pm);
  for (int y = 0; y < 4; ++y) b.PackedRow(8, pictest::PackBits(Bytes{1, 2, 3, 4, 5, 6, 7, static_cast<std::uint8_t>(y)}));
}

void Direct(PictureBuilder& b, int pixelSize, int packType, int cmpCount) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = static_cast<std::uint16_t>(4 * pixelSize / 8 * 4);
  pm.bounds = Rect{0, 0, 3, 16};
  pm.packType = static_cast<std::uint16_t>(packType);
  pm.pixelType = 16;
  pm.pixelSize = static_cast<std::uint16_t>(pixelSize);
  pm.cmpCount = static_cast<std::uint16_t>(cmpCount);
  pm.cmpSize = pixelSize == 16 ? 5 : 8;
  pm.srcRect = Rect{0, 0, 3, 16};
  pm.dstRect = Rect{1, 1, 7, 9};
  b.DirectPixMapRecord(0x9A, pm);
  for (int y = 0; y < 3; ++y) {
    if (pixelSize == 16) {
      b.PackedRow(pm.rowBytes, pictest::PackBits16(std::vector<std::uint16_t>(16, static_cast<std::uint16_t>(0x1234 + y))));
    } else {
      Bytes planes(static_cast<std::size_t>(16 * cmpCount), static_cast<std::uint8_t>(40 * y));
      b.PackedRow(pm.rowBytes, pictest::PackBits(planes));
    }
  }
}

void QuickTimeRaw(PictureBuilder& b) {
  PictureBuilder rec;
  rec.Word(0);
  const std::int32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 2 << 16, 3 << 16, 0x40000000};
  for (const std::int32_t m : matrix) rec.Long(static_cast<std::uint32_t>(m));
  rec.Long(0).RectField(Rect{0, 0, 0, 0}).Word(0).RectField(Rect{0, 0, 2, 2}).Long(0).Long(0);
  rec.Long(86).Raw({'r', 'a', 'w', ' '}).Zeros(6).Word(0).Word(0).Word(0).Long(0).Long(0).Long(0);
  rec.Word(2).Word(2).Long(0x00480000).Long(0x00480000).Long(16).Word(1).Zeros(32).Word(32).Word(0xFFFF);
  rec.Raw({0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 9, 9, 9});
  b.Op(0x8200).Long(static_cast<std::uint32_t>(rec.Size())).Raw(rec.bytes());
}

// A CompressedQuickTime record at identity scale, translated by (dh, dv):
// its description claims width × height whatever the data holds.
void QuickTimeClaim(PictureBuilder& b, const char (&codec)[5], int width, int height, int depth, const Bytes& data,
                    std::int16_t dh = 0, std::int16_t dv = 0) {
  PictureBuilder rec;
  rec.Word(0);
  const std::int32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, dh * 0x10000, dv * 0x10000, 0x40000000};
  for (const std::int32_t m : matrix) rec.Long(static_cast<std::uint32_t>(m));
  rec.Long(0).RectField(Rect{0, 0, 0, 0}).Word(0).RectField(Rect{0, 0, 0, 0}).Long(0).Long(0);
  rec.Long(86).Raw({static_cast<std::uint8_t>(codec[0]), static_cast<std::uint8_t>(codec[1]),
                    static_cast<std::uint8_t>(codec[2]), static_cast<std::uint8_t>(codec[3])});
  rec.Zeros(6).Word(0).Word(0).Word(0).Long(0).Long(0).Long(0);
  rec.Word(static_cast<std::uint16_t>(width)).Word(static_cast<std::uint16_t>(height)).Long(0x00480000).Long(0x00480000);
  rec.Long(static_cast<std::uint32_t>(data.size())).Word(1).Zeros(32).Word(static_cast<std::uint16_t>(depth)).Word(0xFFFF);
  rec.Raw(data);
  b.Op(0x8200).Long(static_cast<std::uint32_t>(rec.Size())).Raw(rec.bytes());
  if (rec.Size() % 2 != 0) b.Byte(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const Rect frame{0, 0, 12, 16};
  std::vector<std::pair<std::string, Bytes>> seeds;
  auto add = [&](const char* name, auto&& body, int version = 2) {
    PictureBuilder b(version);
    b.Start(frame);
    body(b);
    seeds.emplace_back(name, b.EndPic().Take());
  };
  add("indexed_modes", [](PictureBuilder& b) {
    for (std::uint16_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 32, 33, 34, 35, 36, 37, 38, 39, 50, 64}) {
      Indexed(b, 0x98, 8, Rect{0, 0, 4, 8}, mode, false);
    }
  });
  add("indexed_depths_scaled", [](PictureBuilder& b) {
    Indexed(b, 0x98, 1, Rect{0, 0, 12, 16}, 0, false);
    Indexed(b, 0x98, 2, Rect{2, 2, 4, 40}, 0, false);
    Indexed(b, 0x98, 4, Rect{0, 0, 1, 1}, 0, false);
  });
  add("masked_clipped_origin", [](PictureBuilder& b) {
    b.Op(0x0001).RegionRecord(Rect{0, 0, 10, 10}, {{0, 0, 10}, {5, 0, 5}, {10, 5, 10}});
    b.Op(0x000C).Word(0xFFFE).Word(0xFFFF);
    b.Op(0x001A).Word(0x1234).Word(0x5678).Word(0x9ABC);
    b.Op(0x001F).Word(0x8000).Word(0x4000).Word(0x2000);
    Indexed(b, 0x99, 8, Rect{1, 1, 9, 9}, 32, true);
  });
  add("direct", [](PictureBuilder& b) {
    Direct(b, 16, 3, 3);
    Direct(b, 32, 4, 3);
    Direct(b, 32, 4, 4);
  });
  add("bitmap_colours", [](PictureBuilder& b) {
    b.Op(0x000E).Long(205).Op(0x000F).Long(69);
    b.BitMapRecord(0x90, 2, Rect{0, 0, 3, 16});
    b.Raw({0xF0, 0x0F, 0xAA, 0x55, 0x00, 0xFF});
  });
  add("version1_bitmap", [](PictureBuilder& b) {
    b.BitMapRecord(0x90, 2, Rect{0, 0, 2, 16});
    b.Raw({0xF0, 0x0F, 0x0F, 0xF0});
  }, 1);
  add("shapes_and_quicktime", [](PictureBuilder& b) {
    b.RectOp(0x31, Rect{1, 1, 5, 5});
    QuickTimeRaw(b);
    Indexed(b, 0x98, 8, Rect{3, 2, 5, 4}, 0, false);
  });
  // Every shape family with each verb and its Same form, the four line
  // opcodes, the pen, pattern and colour state, in both versions.
  const auto shapes = [](PictureBuilder& b) {
    b.PenSize(2, 1).PenMode(10).OvalSize(4, 3);
    b.PatternOp(0x09, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
    b.PatternOp(0x0A, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01});
    b.PatternOp(0x02, {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F});
    for (std::uint16_t verb = 0; verb < 5; ++verb) {
      b.RectOp(static_cast<std::uint16_t>(0x30 + verb), Rect{1, 1, 6, 9}).SameOp(static_cast<std::uint16_t>(0x38 + verb));
      b.RectOp(static_cast<std::uint16_t>(0x40 + verb), Rect{2, 3, 11, 15}).SameOp(static_cast<std::uint16_t>(0x48 + verb));
      b.RectOp(static_cast<std::uint16_t>(0x50 + verb), Rect{0, 0, 12, 16}).SameOp(static_cast<std::uint16_t>(0x58 + verb));
      b.ArcOp(static_cast<std::uint16_t>(0x60 + verb), Rect{0, 0, 12, 16}, 45, -100);
      b.SameArcOp(static_cast<std::uint16_t>(0x68 + verb), 200, 90);
      b.PolygonOp(static_cast<std::uint16_t>(0x70 + verb), Rect{0, 0, 12, 16}, {{0, 0}, {11, 3}, {2, 15}, {0, 0}});
      b.SameOp(static_cast<std::uint16_t>(0x78 + verb));
      b.RegionOp(static_cast<std::uint16_t>(0x80 + verb), Rect{1, 1, 9, 9}, {{1, 1, 5}, {5, 5, 9}, {9, 1, 9}});
      b.SameOp(static_cast<std::uint16_t>(0x88 + verb));
    }
    b.Line(pictest::Point{0, 0}, pictest::Point{11, 15}).LineFrom(pictest::Point{5, 2});
    b.ShortLine(pictest::Point{3, 3}, 7, -2).ShortLineFrom(-4, 6);
  };
  add("shapes_every_verb", shapes);
  add("shapes_every_verb_v1", shapes, 1);
  add("pixel_patterns_modes", [](PictureBuilder& b) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = 8;
    pm.bounds = Rect{0, 0, 8, 8};
    pm.colors = pictest::TestPalette(16);
    std::vector<Bytes> rows;
    for (int y = 0; y < 8; ++y) rows.push_back(Bytes{1, 2, 3, 4, 5, 6, 7, static_cast<std::uint8_t>(y)});
    b.Op(0x0014);
    b.FullPixelPattern(pm, rows);
    b.RectOp(0x34, Rect{0, 0, 12, 16});
    b.RgbPixelPattern(0x0013, 0x8000, 0x4000, 0x2000).RgbPixelPattern(0x0012, 0x1000, 0x2000, 0x3000);
    b.RgbColorOp(0x001F, 0x8000, 0x8000, 0x8000).RgbColorOp(0x001D, 0xFFFF, 0, 0);
    for (std::uint16_t mode : {8, 9, 10, 11, 12, 13, 14, 15, 32, 33, 34, 35, 36, 37, 38, 39, 50}) {
      b.PenMode(mode).RectOp(0x51, Rect{2, 2, 10, 14});
    }
    b.Op(0x001C).RectOp(0x33, Rect{0, 0, 6, 6}).Op(0x001E).RectOp(0x32, Rect{6, 6, 12, 16});
    b.Origin(3, -2).PenSize(3, 3).RectOp(0x50, Rect{0, 0, 8, 8});
  });
  add("smoothed_polygon_comments", [](PictureBuilder& b) {
    b.ShortComment(160).ShortComment(165).LongComment(164, {0x07});
    b.Op(0x0001).RegionRecord(Rect{0, 0, 0, 0});
    b.Line(pictest::Point{1, 1}, pictest::Point{1, 14}).LineFrom(pictest::Point{10, 14}).LineFrom(pictest::Point{10, 1});
    b.LineFrom(pictest::Point{1, 1});
    b.Op(0x0001).RegionRecord(Rect{0, 0, 12, 16});
    b.ShortComment(163);
    b.PolygonOp(0x71, Rect{1, 1, 10, 14}, {{1, 1}, {1, 14}, {10, 14}, {10, 1}, {1, 1}});
    b.SameOp(0x78);
    b.ShortComment(161);
  });
  add("text_and_comments", [](PictureBuilder& b) {
    b.FontName(20, "Times").Op(0x0003).Word(20).Op(0x000D).Word(9).Op(0x0004).Byte(0x1F);
    b.Op(0x0005).Word(0).Op(0x0006).Long(0x18000).Op(0x0016).Word(1).TxRatio({1, 2}, {1, 1});
    b.LongText({9, 1}, "Ab\xA5").DHText(3, "c").DVText(2, "d").DHDVText(1, 1, "e");
    b.TextBegin(45).TextCenter(0x10000, -0x20000).ShortComment(152);
    b.Op(0x0001).RegionRecord(Rect{0, 0, 0, 0}).LongText({8, 2}, "Rot").ShortComment(153);
    b.Op(0x0001).RegionRecord(Rect{0, 0, 12, 16}).BitMapRecord(0x90, 2, Rect{0, 0, 1, 16}).Raw({0xFF, 0xFF});
    b.ShortComment(151).TextBegin(90, false).Op(0x0005).Word(36).LongText({6, 6}, "x").ShortComment(151);
  });
  // Descriptions claiming huge images over a few bytes: Animation frames of
  // one line (the larger ones past the work limit), one placed off the
  // canvas, Apple Video, Cinepak, raw and PNG claims the data cannot hold,
  // then a fallback bitmap.
  add("quicktime_huge_claims", [](PictureBuilder& b) {
    const Bytes oneLine = {0, 0, 0, 21, 0, 8, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0x01, 1, 2, 3, 4, 0xFF};
    for (int i = 0; i < 4; ++i) QuickTimeClaim(b, "rle ", 256, 256, 8, oneLine);
    QuickTimeClaim(b, "rle ", 8192, 8192, 8, oneLine, 100, 100);
    QuickTimeClaim(b, "rpza", 16384, 16384, 16, {0xE1, 0, 0, 8, 0x9F, 0x9F, 0x9F, 0x9F});
    QuickTimeClaim(b, "cvid", 4096, 4096, 24, {0, 0, 0, 10, 0x10, 0, 0x10, 0, 0, 0});
    QuickTimeClaim(b, "raw ", 8192, 8192, 32, Bytes(64, 0x80));
    QuickTimeClaim(b, "png ", 8192, 8192, 32, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    for (int i = 0; i < 4; ++i) QuickTimeClaim(b, "rle ", 1024, 1024, 8, oneLine);
    b.BitMapRecord(0x90, 2, Rect{0, 0, 2, 16});
    b.Raw({0xF0, 0x0F, 0x0F, 0xF0});
  });
  // Text far larger than the frame, outlined and shadowed, widened, and a
  // bitmap that squeezes many rows into a point: the costs a glyph's size
  // and a fine image ratio would bring.
  add("large_text", [](PictureBuilder& b) {
    b.Op(0x0003).Word(21).Op(0x000D).Word(2000);
    b.Op(0x0004).Byte(0x18).Byte(0);
    for (int i = 0; i < 6; ++i) b.LongText(Point{static_cast<std::int16_t>(40 + i * 30), 4}, std::string(60, 'W'));
    b.TxRatio(Point{1, 40}, Point{1, 1});
    b.LongText(Point{90, 0}, "wide and tall");
    b.Op(0x000D).Word(32000).LongText(Point{60, 10}, "MW");
    b.Op(0x0090).Word(2).RectField(Rect{0, 0, 96, 16}).RectField(Rect{0, 0, 96, 16}).RectField(Rect{0, 0, 2, 16}).Word(0);
    for (int y = 0; y < 96; ++y) b.Word(y % 2 != 0 ? 0xAAAA : 0x5555);
  });
  // Lines across the whole coordinate space with a large pen.
  add("full_range_lines", [](PictureBuilder& b) {
    b.PenSize(40, 24);
    b.Line(Point{-32768, -32768}, Point{32767, 32767});
    b.Line(Point{32767, -32768}, Point{-32768, 32767});
    b.LineFrom(Point{-32768, 0});
    b.ShortLineFrom(127, -128);
  });
  for (const auto& [name, bytes] : seeds) {
    const std::string path = std::string(argv[1]) + "/" + name + ".pict";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
