// Each transfer mode on known pixels, with the port colours it reads.
#include <gtest/gtest.h>

#include "render/raster/transfer_modes.h"

namespace pictrender {
namespace {

struct ModeRow {
  const char* name;
  std::uint16_t mode;
  Rgba8 src, dst;
  Rgba8 fore, back;
  Rgb48 op;
  Rgba8 hilite;
  Rgba8 want;
};

void PrintTo(const ModeRow& r, std::ostream* os) { *os << r.name; }

constexpr Rgba8 kBlack{0, 0, 0, 255};
constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};
constexpr Rgb48 kNoOp{0, 0, 0};

Rgba8 C(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Rgba8{r, g, b, 255}; }

class TransferModes : public ::testing::TestWithParam<ModeRow> {};

TEST_P(TransferModes, GiveTheColourQuickDrawGives) {
  const ModeRow& r = GetParam();
  ModeColors c;
  c.fore = r.fore;
  c.back = r.back;
  c.op = r.op;
  c.hilite = r.hilite;
  bool known = false;
  const TransferFn fn = TransferFor(r.mode, &known);
  EXPECT_TRUE(known);
  const Rgba8 got = fn(r.src, r.dst, c);
  EXPECT_EQ(int{got.r}, int{r.want.r});
  EXPECT_EQ(int{got.g}, int{r.want.g});
  EXPECT_EQ(int{got.b}, int{r.want.b});
  EXPECT_EQ(int{got.a}, 255);
}

// Colourizing: a source component's nearness to black takes that share of
// one colour, its nearness to white that share of the other, rounded.
INSTANTIATE_TEST_SUITE_P(
    Table, TransferModes,
    ::testing::Values(
        // srcCopy: black → foreground, white → background, grey between.
        ModeRow{"srcCopy_colourized", 0, C(0, 128, 255), C(9, 9, 9), C(40, 0, 0), C(200, 100, 255), kNoOp, kBlue,
                C(40, 50, 255)},
        ModeRow{"srcCopy_black_on_white_is_identity", 0, C(17, 130, 250), C(9, 9, 9), kBlack, kWhite, kNoOp, kBlue,
                C(17, 130, 250)},
        // srcOr: black → foreground, white leaves the destination.
        ModeRow{"srcOr", 1, C(0, 255, 128), C(100, 100, 100), C(10, 20, 30), kWhite, kNoOp, kBlue, C(10, 100, 65)},
        // srcXor: black complements the destination, white leaves it.
        ModeRow{"srcXor", 2, C(0, 255, 0), C(0x0F, 0x33, 0xF0), kBlack, kWhite, kNoOp, kBlue, C(0xF0, 0x33, 0x0F)},
        // srcBic: black → background, white leaves the destination.
        ModeRow{"srcBic", 3, C(0, 255, 0), C(100, 100, 100), kBlack, C(255, 250, 245), kNoOp, kBlue,
                C(255, 100, 245)},
        ModeRow{"notSrcCopy", 4, C(0, 255, 100), C(9, 9, 9), kBlack, kWhite, kNoOp, kBlue, C(255, 0, 155)},
        ModeRow{"notSrcOr", 5, C(255, 0, 200), C(100, 100, 100), kBlack, kWhite, kNoOp, kBlue, C(0, 100, 22)},
        ModeRow{"notSrcXor", 6, C(255, 0, 255), C(0x0F, 0x33, 0xF0), kBlack, kWhite, kNoOp, kBlue,
                C(0xF0, 0x33, 0x0F)},
        ModeRow{"notSrcBic", 7, C(255, 0, 255), C(100, 100, 100), kBlack, kWhite, kNoOp, kBlue, C(255, 100, 255)},
        // patCopy..notPatBic are the same eight with a pattern as source.
        ModeRow{"patCopy", 8, C(0, 128, 255), C(9, 9, 9), C(40, 0, 0), C(200, 100, 255), kNoOp, kBlue,
                C(40, 50, 255)},
        ModeRow{"notPatXor", 14, C(255, 0, 255), C(0x0F, 0x33, 0xF0), kBlack, kWhite, kNoOp, kBlue,
                C(0xF0, 0x33, 0x0F)},
        // blend: src × w + dst × (1 − w), w = OpColor / 65536 per component.
        ModeRow{"blend", 32, C(200, 0, 250), C(0, 200, 10), kBlack, kWhite, Rgb48{0x8000, 0x8000, 0}, kBlue,
                C(100, 100, 10)},
        // addPin: sum, no more than OpColor.
        ModeRow{"addPin", 33, C(100, 200, 10), C(100, 100, 10), kBlack, kWhite, Rgb48{0xFFFF, 0x8000, 0x1000}, kBlue,
                C(200, 128, 16)},
        // addOver: sum, wrapped.
        ModeRow{"addOver", 34, C(200, 10, 0), C(100, 10, 0), kBlack, kWhite, kNoOp, kBlue, C(44, 20, 0)},
        // subPin: destination − source, no less than OpColor.
        ModeRow{"subPin", 35, C(50, 200, 0), C(100, 100, 100), kBlack, kWhite, Rgb48{0x1000, 0x2000, 0}, kBlue,
                C(50, 32, 100)},
        // transparent: the background colour of the source leaves the destination.
        ModeRow{"transparent_background_pixel", 36, kWhite, C(7, 8, 9), kBlack, kWhite, kNoOp, kBlue, C(7, 8, 9)},
        ModeRow{"transparent_other_pixel", 36, C(1, 2, 3), C(7, 8, 9), kBlack, kWhite, kNoOp, kBlue, C(1, 2, 3)},
        // addMax / adMin: per component.
        ModeRow{"addMax", 37, C(10, 200, 30), C(20, 100, 30), kBlack, kWhite, kNoOp, kBlue, C(20, 200, 30)},
        // subOver: destination − source, wrapped.
        ModeRow{"subOver", 38, C(50, 200, 0), C(100, 100, 7), kBlack, kWhite, kNoOp, kBlue, C(50, 156, 7)},
        ModeRow{"adMin", 39, C(10, 200, 30), C(20, 100, 30), kBlack, kWhite, kNoOp, kBlue, C(10, 100, 30)},
        // ditherCopy draws as srcCopy; the dither bit on another mode is dropped.
        ModeRow{"ditherCopy", 64, C(1, 2, 3), C(9, 9, 9), kBlack, kWhite, kNoOp, kBlue, C(1, 2, 3)},
        ModeRow{"srcOr_with_dither_bit", 65, C(0, 255, 128), C(100, 100, 100), C(10, 20, 30), kWhite, kNoOp, kBlue,
                C(10, 100, 65)},
        // hilite: under a non-white source, background ↔ highlight colour.
        ModeRow{"hilite_background_to_highlight", 50, kBlack, kWhite, kBlack, kWhite, kNoOp, kBlue, kBlue},
        ModeRow{"hilite_highlight_to_background", 50, kBlack, kBlue, kBlack, kWhite, kNoOp, kBlue, kWhite},
        ModeRow{"hilite_other_colour_stays", 50, kBlack, C(5, 6, 7), kBlack, kWhite, kNoOp, kBlue, C(5, 6, 7)},
        ModeRow{"hilite_white_source_leaves", 50, kWhite, kWhite, kBlack, kWhite, kNoOp, kBlue, kWhite},
        // grayishTextOr: srcOr with the ink halfway from foreground to background.
        ModeRow{"grayishTextOr_dims_the_ink", 49, kBlack, C(9, 9, 9), C(10, 20, 30), C(250, 240, 231), kNoOp, kBlue,
                C(130, 130, 131)},
        ModeRow{"grayishTextOr_white_leaves", 49, kWhite, C(9, 9, 9), C(10, 20, 30), C(250, 240, 231), kNoOp, kBlue,
                C(9, 9, 9)},
        // Pattern mode 23 is srcCopy where it is drawn at all (a printer).
        ModeRow{"printer_pattern_mode_23", 23, C(0, 128, 255), C(9, 9, 9), C(40, 0, 0), C(200, 100, 255), kNoOp, kBlue,
                C(40, 50, 255)}),
    [](const ::testing::TestParamInfo<ModeRow>& info) { return std::string(info.param.name); });

TEST(TransferModeTable, AnUndefinedModeDrawsAsSrcCopyAndSaysSo) {
  bool known = true;
  const TransferFn fn = TransferFor(41, &known);
  EXPECT_FALSE(known);
  EXPECT_EQ(fn(C(1, 2, 3), C(9, 9, 9), ModeColors{}), C(1, 2, 3));
}

// What every drawer asks of a mode, one row per mode value.
struct TraitRow {
  std::uint16_t mode;
  bool known, arithmetic, colorizes, paintsBox, xorLike, copies, onScreen;
};

TEST(TransferModeTable, EachModeHasItsTraits) {
  constexpr bool T = true, F = false;
  const TraitRow rows[] = {
      //  mode known arith colour box  xor  copies screen
      {0, T, F, T, T, F, T, T},    // srcCopy
      {1, T, F, T, F, F, F, T},    // srcOr
      {2, T, F, T, F, T, F, T},    // srcXor
      {3, T, F, T, F, F, F, T},    // srcBic
      {4, T, F, T, T, F, T, T},    // notSrcCopy
      {5, T, F, T, T, F, F, T},    // notSrcOr
      {6, T, F, T, T, F, F, T},    // notSrcXor
      {7, T, F, T, T, F, F, T},    // notSrcBic
      {8, T, F, T, T, F, T, T},    // patCopy
      {9, T, F, T, F, F, F, T},    // patOr
      {10, T, F, T, F, T, F, T},   // patXor
      {11, T, F, T, F, F, F, T},   // patBic
      {12, T, F, T, T, F, T, T},   // notPatCopy
      {13, T, F, T, T, F, F, T},   // notPatOr
      {14, T, F, T, T, F, F, T},   // notPatXor
      {15, T, F, T, T, F, F, T},   // notPatBic
      {16, F, F, T, T, F, T, T},   // undefined: as srcCopy
      {23, T, F, T, T, F, T, F},   // the printers' pattern mode
      {32, T, T, F, F, F, F, T},   // blend
      {33, T, T, F, F, F, F, T},   // addPin
      {34, T, T, F, F, F, F, T},   // addOver
      {35, T, T, F, F, F, F, T},   // subPin
      {36, T, T, F, F, F, F, T},   // transparent
      {37, T, T, F, F, F, F, T},   // addMax
      {38, T, T, F, F, F, F, T},   // subOver
      {39, T, T, F, F, F, F, T},   // adMin
      {41, F, F, T, T, F, T, T},   // undefined: as srcCopy
      {49, T, F, F, F, F, F, T},   // grayishTextOr
      {50, T, F, F, F, F, F, T},   // hilite
      {64, T, F, T, T, F, T, T},   // ditherCopy
      {66, T, F, T, F, T, F, T},   // srcXor with the dither bit
      {100, T, T, F, F, F, F, T},  // transparent with the dither bit
  };
  for (const TraitRow& r : rows) {
    SCOPED_TRACE(r.mode);
    const ModeTraits t = ModeOf(r.mode);
    EXPECT_NE(t.fn, nullptr);
    EXPECT_EQ(t.known, r.known);
    EXPECT_EQ(t.arithmetic, r.arithmetic);
    EXPECT_EQ(t.colorizes, r.colorizes);
    EXPECT_EQ(t.paintsBox, r.paintsBox);
    EXPECT_EQ(t.xorLike, r.xorLike);
    EXPECT_EQ(t.copies, r.copies);
    EXPECT_EQ(t.onScreen, r.onScreen);
  }
}

}  // namespace
}  // namespace pictrender
