// What holds for every codec: the table finds it by code, cut data is
// corrupt, the pixel limit holds before anything is allocated.
#include <gtest/gtest.h>

#include "codec_fixtures.h"

namespace {

using pictrender::DecodeStatus;
using namespace qttest;

TEST(CodecTable, EveryFixtureDecodesWhole) {
  for (const Fixture& f : AllFixtures()) {
    const auto r = Decode(f.description, f.data);
    EXPECT_EQ(r.status, DecodeStatus::kOk) << f.name;
    EXPECT_EQ(r.image.rgba.size(), std::size_t(r.image.width) * std::size_t(r.image.height) * 4) << f.name;
  }
}

TEST(CodecTable, EveryCutIsCorrupt) {
  for (const Fixture& f : AllFixtures()) {
    Bytes needed(f.data.begin(), f.data.end() - static_cast<std::ptrdiff_t>(f.optionalTail));
    EXPECT_EQ(FirstPrefixNotCorrupt(f.description, needed), "") << f.name;
  }
}

TEST(CodecTable, PixelLimitGivesTooLarge) {
  pictrender::DecodeLimits limits;
  limits.maxPixels = 1;
  for (const Fixture& f : AllFixtures()) {
    const auto r = Decode(f.description, f.data, limits);
    EXPECT_EQ(r.status, DecodeStatus::kTooLarge) << f.name;
    EXPECT_TRUE(r.image.rgba.empty()) << f.name;
  }
}

// A code no decoder here knows (smc is libavcodec's where it is built in).
TEST(CodecTable, UnknownCodecAndNoData) {
  EXPECT_EQ(Decode(Description(Code("zzzz"), 4, 4, 8), Bytes(64, 0)).status, DecodeStatus::kUnsupportedCodec);
  pictrender::DecodedImage out;
  out.width = 5;
  EXPECT_EQ(pictrender::DecodeImage(Description(Code("raw "), 1, 1, 8), nullptr, 100, {}, &out),
            DecodeStatus::kCorrupt);
  EXPECT_EQ(out.width, 0);
}

TEST(CodecTable, WorkLimitIsCheckedBeforeTheImageIsAllocated) {
  for (const Fixture& f : AllFixtures()) {
    pictrender::DecodeLimits limits;
    limits.workUnits = 1;
    std::uint64_t decoded = 99;
    pictrender::DecodedImage out;
    EXPECT_EQ(pictrender::DecodeImage(f.description, f.data.data(), f.data.size(), limits, &out, &decoded),
              DecodeStatus::kOverWorkLimit)
        << f.name;
    EXPECT_EQ(decoded, 0u) << f.name;
    // Within the limit, the decode reports its pixels.
    limits.workUnits = std::uint64_t(f.description.width) * std::uint64_t(f.description.height);
    ASSERT_EQ(pictrender::DecodeImage(f.description, f.data.data(), f.data.size(), limits, &out, &decoded),
              DecodeStatus::kOk)
        << f.name;
    EXPECT_EQ(decoded, std::uint64_t(out.width) * std::uint64_t(out.height)) << f.name;
  }
}

// Each fixture's description claiming 8192 × 8192 (2^26 pixels, the
// default limit) over the fixture's own few bytes: every codec finds that
// the data cannot hold such an image from the format's least bytes per
// pixel, or that the header says otherwise, before anything is allocated;
// the header codecs decode their own size. Animation is the exception: a
// frame may name a few lines and leave the rest, so only the limits bound
// it (the renderer's cost tests hold it to the work limit).
TEST(CodecTable, ClaimsTheDataCannotHoldAreCorruptBeforeAllocating) {
  for (const Fixture& f : AllFixtures()) {
    if (f.name == "rle ") continue;
    pictrender::ImageDescription huge = f.description;
    huge.width = 8192;
    huge.height = 8192;
    std::uint64_t decoded = 99;
    pictrender::DecodedImage out;
    const DecodeStatus s = pictrender::DecodeImage(huge, f.data.data(), f.data.size(), {}, &out, &decoded);
    if (s == DecodeStatus::kOk) {
      EXPECT_EQ(out.width, f.description.width) << f.name;
      EXPECT_EQ(decoded, std::uint64_t(f.description.width) * std::uint64_t(f.description.height)) << f.name;
    } else {
      EXPECT_EQ(s, DecodeStatus::kCorrupt) << f.name;
      EXPECT_EQ(decoded, 0u) << f.name;
    }
  }
  // The codecs whose size is the description's alone, on little data.
  for (const std::uint32_t c : {Code("rle "), Code("rpza"), Code("cvid"), Code("raw "), Code("yuv2"), Code("8BPS")}) {
    const Bytes data = {0xE1, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto r = Decode(Description(c, 8192, 8192, 24), data);
    EXPECT_EQ(r.status, DecodeStatus::kCorrupt) << pictrender::CodecText(c);
  }
}

// A header that says more than the description is corrupt: the image is
// placed by the description before it is decoded.
TEST(CodecTable, AHeaderLargerThanTheDescriptionIsCorrupt) {
  for (const Fixture& f : AllFixtures()) {
    const std::string codec = pictrender::CodecText(f.description.codec);
    if (codec != "jpeg" && codec != "png " && codec != "tiff" && codec != "gif " && codec != "BMP " &&
        codec != "tga " && codec != "PNTG")
      continue;
    pictrender::ImageDescription narrow = f.description;
    narrow.width -= 1;
    EXPECT_EQ(Decode(narrow, f.data).status, DecodeStatus::kCorrupt) << f.name;
    pictrender::ImageDescription larger = f.description;
    larger.width += 7;
    larger.height += 3;
    EXPECT_EQ(Decode(larger, f.data).status, DecodeStatus::kOk) << f.name;
  }
}

}  // namespace

namespace {

// Every indexed codec of ours draws an index through the colour table (the
// description's own, or the Mac's standard one it names), never as a grey
// level: a 1×1 image of index 1 at each depth.
TEST(CodecTable, IndexedCodecsDrawThroughTheColourTable) {
  struct Case {
    const char* codec;
    int depth;
  };
  const Case cases[] = {{"raw ", 1}, {"raw ", 2}, {"raw ", 4}, {"raw ", 8}, {"rle ", 2},
                        {"rle ", 4}, {"rle ", 8}, {"8BPS", 8}, {"cvid", 8}};
  // Entry 1 of the standard table at each depth.
  const auto standard = [](int depth) {
    return depth == 1 ? Opaque(0, 0, 0) : depth == 2 ? Opaque(0xAC, 0xAC, 0xAC)
                      : depth == 4 ? Opaque(0xFC, 0xF3, 0x05) : Opaque(0xFF, 0xFF, 0xCC);
  };
  const Bytes table = pictest::PictureBuilder().Long(0).Word(0).Word(0).Word(1).Word(0x1212).Word(0x3434).Word(0x5656).Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + " at " + std::to_string(c.depth));
    const auto first = static_cast<std::uint8_t>(1u << (8 - c.depth));  // index 1 in the first pixel's bits
    Bytes data;
    const std::string codec = c.codec;
    if (codec == "raw ") {
      data = {first};
    } else if (codec == "rle ") {
      // One line: skip code 1, a literal of one 4-byte unit, end of line.
      data = pictest::PictureBuilder().Long(13).Word(0).Raw({1, 1, first, 0, 0, 0, 0xFF}).Take();
    } else if (codec == "8BPS") {
      const Bytes row = pictest::PackBits({1});
      data = pictest::PictureBuilder().Word(static_cast<std::uint16_t>(row.size())).Raw(row).Take();
    } else {
      // Cinepak: one strip, a luma-only V1 entry of index 1, one V1 block.
      data = pictest::PictureBuilder().Byte(0).Raw({0, 0, 35}).Word(1).Word(1).Word(1)
                 .Word(0x1000).Word(25).Word(0).Word(0).Word(4).Word(4)
                 .Word(0x2600).Word(8).Raw({1, 1, 1, 1}).Word(0x3200).Word(5).Byte(0).Take();
    }
    const std::uint32_t code = Code({c.codec[0], c.codec[1], c.codec[2], c.codec[3], 0});
    auto r = Decode(Description(code, 1, 1, c.depth, 8), data);
    ASSERT_EQ(r.status, DecodeStatus::kOk);
    EXPECT_EQ(r.At(0, 0), standard(c.depth));
    pictrender::ImageDescription own = Description(code, 1, 1, c.depth, 0);
    own.extra = table.data();
    own.extraSize = table.size();
    r = Decode(own, data);
    ASSERT_EQ(r.status, DecodeStatus::kOk);
    EXPECT_EQ(r.At(0, 0), Opaque(0x12, 0x34, 0x56));
  }
}

}  // namespace
