// The filter's walker and the model's parser read the opcode table the one
// way: over every real picture and crafted ones, the walker meets each
// opcode at the offset the parser reads it from, and reads each bitmap
// record up to where the parser finds its rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "render/model/picture_parser.h"
#include "support/corpus_index.h"
#include "support/decoder_pictures.h"
#include "support/walker_offsets.h"

namespace pictrender {
namespace {

struct Seen {
  std::uint16_t op;
  std::size_t offset;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) { *os << "0x" << std::hex << s.op << " at " << std::dec << s.offset; }

// From just after the version opcode on: before it the walker reads the
// leading bytes one at a time until the version settles the opcode width.
std::vector<Seen> AfterVersion(std::vector<Seen> all) {
  const auto v = std::find_if(all.begin(), all.end(), [](const Seen& s) { return s.op == 0x11; });
  EXPECT_NE(v, all.end()) << "no version opcode";
  if (v != all.end()) all.erase(all.begin(), v + 1);
  return all;
}

void ExpectWalkerMeetsTheParsersOffsets(const pictest::Bytes& file, std::int16_t fileId) {
  std::vector<Seen> parsed;
  const OpcodeSeen seen{[](void* c, std::uint16_t op, std::size_t offset) {
                          static_cast<std::vector<Seen>*>(c)->push_back({op, offset});
                        },
                        &parsed};
  Picture p;
  std::string error;
  ASSERT_EQ(ParsePicture(file.data(), file.size(), InputKind::kAuto, ParseLimits{}, &p, &error, &seen),
            ParseStatus::kOk)
      << error;
  const std::size_t pictureAt = static_cast<std::size_t>(p.bytes - file.data());

  // A bitmap record ends where the parser reads its next opcode.
  const auto recordEnd = [&](std::size_t offset) -> std::optional<std::size_t> {
    const auto at = std::find_if(parsed.begin(), parsed.end(), [&](const Seen& s) { return s.offset == offset; });
    if (at == parsed.end() || at + 1 == parsed.end()) return std::nullopt;
    return (at + 1)->offset;
  };
  const std::vector<pictest::WalkedOpcode> walked = pictest::WalkOpcodes(file, fileId, pictureAt, recordEnd);
  std::vector<Seen> byWalker;
  for (const pictest::WalkedOpcode& w : walked) byWalker.push_back({w.op, w.offset});
  EXPECT_EQ(AfterVersion(byWalker), AfterVersion(parsed));

  std::size_t bitmaps = 0;
  for (const pictest::WalkedOpcode& w : walked) {
    if (!w.rowsAt) continue;
    for (const Operation& op : p.ops) {
      const auto* b = std::get_if<BitmapOp>(&op.body);
      if (b == nullptr || op.offset != w.offset) continue;
      EXPECT_EQ(b->rows.offset, *w.rowsAt) << "rows of the bitmap at " << w.offset;
      ++bitmaps;
    }
  }
  const auto drawn = std::count_if(p.ops.begin(), p.ops.end(),
                                   [](const Operation& op) { return std::holds_alternative<BitmapOp>(op.body); });
  EXPECT_EQ(bitmaps, static_cast<std::size_t>(drawn)) << "every bitmap the parser hands on was walked to";
}

class CorpusWalkerOffsets : public ::testing::TestWithParam<pictest::CorpusPicture> {};

TEST_P(CorpusWalkerOffsets, WalkerMeetsEveryOpcodeWhereTheParserReadsIt) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  const pictest::Bytes bytes = pictest::ReadFile(pictest::CorpusPicturePath(GetParam()));
  ASSERT_FALSE(bytes.empty());
  ExpectWalkerMeetsTheParsersOffsets(bytes, GetParam().fileId);
}

INSTANTIATE_TEST_SUITE_P(Real, CorpusWalkerOffsets,
                         ::testing::ValuesIn(pictest::OrStandIn(pictest::RealCorpusPictures())),
                         [](const auto& info) { return pictest::CorpusTestName(info.param.file); });

TEST(WalkerOffsets, DecoderPicturesAgree) {
  for (const pictest::NamedPicture& n : pictest::DecoderPictureCatalogue()) {
    SCOPED_TRACE(n.name);
    ExpectWalkerMeetsTheParsersOffsets(n.picture.bytes, n.picture.fileId);
  }
}

// One opcode of every length rule of the table, in both versions, and the
// same cut off inside each of its last opcodes' data.
pictest::PictureBuilder EveryLengthRule(int version) {
  pictest::PictureBuilder b(version);
  b.Start({0, 0, 20, 20});
  b.Op(0x00);                                         // NOP
  b.Op(0x01).RegionRecord({0, 0, 20, 20});            // region
  b.PenSize(2, 2).PenMode(8);                         // fixed
  b.PolygonOp(0x70, {0, 0, 9, 9}, {{0, 0}, {9, 9}, {0, 9}});
  b.LongText({10, 2}, "ab").DHText(3, "c").DVText(4, "d").DHDVText(1, 2, "e");
  b.Op(0x24).Word(3).Raw({1, 2, 3});                  // reserved, 16-bit length
  b.Op(0x75).Zeros(10);                               // reserved, fixed 10, no size word
  b.Op(0xD0).Long(5).Zeros(5);                        // reserved, 32-bit length
  b.ShortComment(100).LongComment(101, {1, 2, 3});
  b.RgbPixelPattern(0x12, 0xFFFF, 0, 0);
  pictest::PictureBuilder::PixMap pm;
  pm.rowBytes = 8;
  pm.bounds = {0, 0, 2, 8};
  pm.colors = {{0, 0, 0, 0}, {1, 0xFFFF, 0xFFFF, 0xFFFF}};
  b.Op(0x13).FullPixelPattern(pm, pictest::PatternRows(2, 8, 1));
  b.RectOp(0x30, {1, 1, 5, 5}).SameOp(0x38);
  b.RegionOp(0x81, {2, 2, 6, 6});
  if (version == 2) {
    b.Op(0x0100).Zeros(2);                            // two bytes per unit of the high byte
    b.Op(0x8000);                                     // none
    b.Op(0x8100).Long(4).Zeros(4);                    // 32-bit length
  }
  return b;
}

TEST(WalkerOffsets, EveryLengthRuleAgreesWholeAndCut) {
  for (const int version : {1, 2}) {
    pictest::PictureBuilder whole = EveryLengthRule(version);
    whole.EndPic();
    SCOPED_TRACE("version " + std::to_string(version));
    const std::int16_t fileId = version == 1 ? 1510 : 1506;
    ExpectWalkerMeetsTheParsersOffsets(whole.bytes(), fileId);
    // Cut inside a LongComment's data, inside a pixel pattern's rows.
    pictest::PictureBuilder comment = EveryLengthRule(version);
    comment.LongComment(102, pictest::Bytes(40, 7));
    pictest::Bytes cut = comment.Take();
    cut.resize(cut.size() - 20);
    ExpectWalkerMeetsTheParsersOffsets(cut, fileId);
    pictest::PictureBuilder pattern = EveryLengthRule(version);
    pictest::PictureBuilder::PixMap pm;
    pm.rowBytes = 12;
    pm.bounds = {0, 0, 4, 12};
    pm.colors = {{0, 0, 0, 0}, {1, 0xFFFF, 0xFFFF, 0xFFFF}};
    pattern.Op(0x14).FullPixelPattern(pm, pictest::PatternRows(4, 12, 2));
    cut = pattern.Take();
    cut.resize(cut.size() - 5);
    ExpectWalkerMeetsTheParsersOffsets(cut, fileId);
  }
}

}  // namespace
}  // namespace pictrender
