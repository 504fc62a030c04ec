// Installing the host's output routines by number, and the do-nothing
// routines that VwLocalUp puts in every slot.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#include "common/filter_instance.h"
#include "common/output_routines.h"
#include "platform/global_memory.h"
#include "support/test_host.h"

namespace pictest {
namespace {

constexpr std::size_t kPtr = sizeof(void*);
static_assert(sizeof(SORTNS) == kOutputRoutineCount * kPtr, "slots are packed routine pointers");

// The slot a routine number names: numbers run with the slots except 104,
// which sits between 35 and 36, and 105, the last slot. -1 for no slot.
int ExpectedSlot(int number) {
  if (number >= 1 && number <= 35) return number - 1;
  if (number == 104) return 35;
  if (number >= 36 && number <= 103) return number;
  if (number == 105) return 104;
  return -1;
}

void HostRoutineA() {}
void HostRoutineB() {}

using Image = std::vector<std::uint8_t>;

Image ImageOf(const PROCtag& p) {
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&p);
  return Image(raw, raw + sizeof p);
}

std::size_t SlotOffset(int slot) { return offsetof(PROCtag, SoRtns) + static_cast<std::size_t>(slot) * kPtr; }

// The instance as it should look with `routine` stored in `slot`.
Image WithSlot(Image image, int slot, VWPROC routine) {
  std::memcpy(image.data() + SlotOffset(slot), &routine, kPtr);
  return image;
}

// A record whose every byte is known, so any stray write shows.
void FillPattern(PROCtag* p) {
  auto* raw = reinterpret_cast<std::uint8_t*>(p);
  for (std::size_t i = 0; i < sizeof *p; ++i) raw[i] = static_cast<std::uint8_t>(i * 13 + 5);
}

TEST(SetSoRtn, EachNumberFillsExactlyItsOwnSlot) {
  for (int number = 1; number <= kOutputRoutineCount; ++number) {
    SCOPED_TRACE(number);
    PROCtag p;
    FillPattern(&p);
    const Image before = ImageOf(p);
    VwSetSoRtn(static_cast<std::int16_t>(number), HostRoutineA, &p);
    EXPECT_EQ(ImageOf(p), WithSlot(before, ExpectedSlot(number), HostRoutineA));
  }
}

TEST(SetSoRtn, NumbersOutsideOneTo105ChangeNothing) {
  for (int number : {0, 106, 107, 200, 0x7FFF, -1, -104, -105, -32768}) {
    SCOPED_TRACE(number);
    PROCtag p;
    FillPattern(&p);
    const Image before = ImageOf(p);
    VwSetSoRtn(static_cast<std::int16_t>(number), HostRoutineA, &p);
    VwSetSoRtn(static_cast<std::int16_t>(number), nullptr, &p);
    EXPECT_EQ(ImageOf(p), before);
  }
}

// The filter calls these members by name, so their numbers must agree.
TEST(SetSoRtn, NumbersReachTheNamedMembers) {
  const std::pair<int, std::size_t> cases[] = {
      {5, offsetof(SORTNS, SOPutBreak)},           {18, offsetof(SORTNS, SOPutSectionInfo)},
      {20, offsetof(SORTNS, SOBailOut)},           {26, offsetof(SORTNS, SOPutBitmapHeader)},
      {27, offsetof(SORTNS, SOStartPalette)},      {28, offsetof(SORTNS, SOPutPaletteEntry)},
      {29, offsetof(SORTNS, SOEndPalette)},        {30, offsetof(SORTNS, SOPutScanLineData)},
      {35, offsetof(SORTNS, SOPutFontTableEntry)}, {104, offsetof(SORTNS, SOPutFontTableEntryEx)},
      {36, offsetof(SORTNS, SOEndFontTable)},      {105, offsetof(SORTNS, SOPutCharSetEx)},
  };
  for (const auto& [number, offset] : cases) {
    SCOPED_TRACE(number);
    EXPECT_EQ(offset, static_cast<std::size_t>(ExpectedSlot(number)) * kPtr);
  }
}

TEST(SetSoRtn, LastInstallationWinsAndNullPutsTheDoNothingRoutineBack) {
  PROCtag p{};
  FillSoRtnsWithDummies(&p.SoRtns);
  for (int number : {5, 30, 104, 105}) {
    SCOPED_TRACE(number);
    const int slot = ExpectedSlot(number);
    const auto n = static_cast<std::int16_t>(number);
    VwSetSoRtn(n, HostRoutineA, &p);
    VwSetSoRtn(n, HostRoutineB, &p);
    EXPECT_EQ(WithSlot(ImageOf(p), slot, HostRoutineB), ImageOf(p));
    EXPECT_FALSE(SoRtnIsDummy(&p.SoRtns, slot));
    VwSetSoRtn(n, nullptr, &p);
    EXPECT_TRUE(SoRtnIsDummy(&p.SoRtns, slot));
  }
  for (int slot = 0; slot < kOutputRoutineCount; ++slot) EXPECT_TRUE(SoRtnIsDummy(&p.SoRtns, slot)) << slot;
}

TEST(LocalUp, ResetsEverySlotAndTouchesNothingElseInTheInstance) {
  MemoryFile file(Bytes(16, 0));
  PROCtag p;
  FillPattern(&p);
  VwSetSoRtn(5, HostRoutineA, &p);
  VwSetSoRtn(104, HostRoutineA, &p);
  Image before = ImageOf(p);

  void* wrapper = nullptr;
  VwLocalUp(&file, &wrapper, &p);
  ASSERT_NE(wrapper, nullptr);
  for (int slot = 0; slot < kOutputRoutineCount; ++slot) EXPECT_TRUE(SoRtnIsDummy(&p.SoRtns, slot)) << slot;
  // Only the slots changed: the wrapper is the host's to keep, not the instance's.
  Image after = ImageOf(p);
  std::memset(before.data() + SlotOffset(0), 0, sizeof(SORTNS));
  std::memset(after.data() + SlotOffset(0), 0, sizeof(SORTNS));
  EXPECT_EQ(after, before);

  void* back = nullptr;
  VwLocalDown(wrapper, &back, &p);
  EXPECT_EQ(back, &file);
}

TEST(LocalUp, RoutinesInstalledAfterItStayUntilTheNextLocalUp) {
  MemoryFile file(Bytes(16, 0));
  PROCtag p{};
  void* wrapper = nullptr;
  void* back = nullptr;
  VwLocalUp(&file, &wrapper, &p);
  VwSetSoRtn(30, HostRoutineA, &p);
  VwSetSoRtn(105, HostRoutineB, &p);
  const Image installed = ImageOf(p);

  VwLocalDown(wrapper, &back, &p);
  EXPECT_EQ(ImageOf(p), installed) << "VwLocalDown must leave the slots alone";

  VwLocalUp(&file, &wrapper, &p);
  EXPECT_TRUE(SoRtnIsDummy(&p.SoRtns, ExpectedSlot(30)));
  EXPECT_TRUE(SoRtnIsDummy(&p.SoRtns, ExpectedSlot(105)));
  VwLocalDown(wrapper, &back, &p);
}

TEST(LocalUp, FailedWrapperAllocationStillResetsTheSlots) {
  MemoryFile file(Bytes(16, 0));
  PROCtag p;
  FillPattern(&p);
  const int live = platform::LiveAllocations();
  int sentinel = 0;
  void* wrapper = &sentinel;
  platform::FailAllocation(1);
  VwLocalUp(&file, &wrapper, &p);
  platform::FailAllocation(0);
  EXPECT_EQ(wrapper, nullptr);
  EXPECT_EQ(platform::LiveAllocations(), live);
  for (int slot = 0; slot < kOutputRoutineCount; ++slot) EXPECT_TRUE(SoRtnIsDummy(&p.SoRtns, slot)) << slot;
}

// Calls a slot with zero or null for each of its own parameters; the result
// as an int, 0 for routines without one.
template <typename Result, typename... Params>
struct ZeroArgumentCall {
  static int Call(SoRoutine<Result, Params...> routine) {
    if constexpr (std::is_void_v<Result>) {
      routine(std::remove_cv_t<Params>{}..., nullptr, nullptr);
      return 0;
    } else {
      return static_cast<int>(routine(std::remove_cv_t<Params>{}..., nullptr, nullptr));
    }
  }
};

// The filter may call any slot the host left unfilled; those with a result
// must answer 0 so that an unhonoured break lets decoding go on.
TEST(LocalUp, EveryUnfilledSlotIsCallableAndAnswersZero) {
  MemoryFile file(Bytes(16, 0));
  PROCtag p{};
  void* wrapper = nullptr;
  VwLocalUp(&file, &wrapper, &p);
  SORTNS& rtns = p.SoRtns;
  std::vector<int> nonZero;
#define CALL_SLOT(member, number, result, ...) \
  if (ZeroArgumentCall<result __VA_OPT__(,) __VA_ARGS__>::Call(rtns.member) != 0) nonZero.push_back(number);
  SO_ROUTINE_SLOTS(CALL_SLOT)
#undef CALL_SLOT
  EXPECT_TRUE(nonZero.empty());
  EXPECT_EQ(rtns.SOPutBreak(kScanLineBreak, 0, nullptr, nullptr), 0);
  void* back = nullptr;
  VwLocalDown(wrapper, &back, &p);
}

}  // namespace
}  // namespace pictest
