// The global-memory services the filter allocates every record and buffer
// from, and the fault seam the other tests rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/global_memory.h"

namespace pictest {
namespace {

using platform::HGLOBAL;

// The last size is 196615, which needs more than 16 bits; cut to 16 bits it would be 7, and the
// size checks would catch that.
constexpr std::size_t kSizes[] = {1, 12, 556, 2072, 8202, 3 * 65535 + 10};

TEST(GlobalMemory, FixedZeroInitialisedBlocksComeZeroAndKeepTheirSize) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    HGLOBAL h = platform::GlobalAlloc(platform::GMEM_FIXED | platform::GMEM_ZEROINIT, size);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(platform::GlobalSize(h), size);
    auto* p = static_cast<std::uint8_t*>(platform::GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // Counting first gives one failure with a total, not one for each bad byte of a large block.
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < size; ++i) nonZero += p[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    std::memset(p, 0xAB, size);  // the whole block is ours to write
    EXPECT_EQ(platform::GlobalUnlock(h), 0);
    EXPECT_EQ(platform::GlobalFree(h), nullptr);
  }
}

TEST(GlobalMemory, MovableBlockLocksToOneStableAddress) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    HGLOBAL h = platform::GlobalAlloc(platform::GMEM_MOVEABLE, size);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(platform::GlobalSize(h), size);
    auto* p = static_cast<std::uint8_t*>(platform::GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // Each byte holds the low eight bits of its index, so the second lock can be checked at the
    // far end: the largest block's last index is 196614, whose low byte is 6.
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(i);
    // A second lock finds the same bytes at the same place.
    auto* q = static_cast<std::uint8_t*>(platform::GlobalLock(h));
    EXPECT_EQ(q, p);
    EXPECT_EQ(q[size - 1], static_cast<std::uint8_t>(size - 1));
    // Two locks need two unlocks: the first leaves one lock and answers nonzero, the second brings
    // the count to zero and answers 0.
    EXPECT_NE(platform::GlobalUnlock(h), 0) << "still locked once";
    EXPECT_EQ(platform::GlobalUnlock(h), 0);
    EXPECT_EQ(platform::GlobalSize(h), size);
    EXPECT_EQ(platform::GlobalFree(h), nullptr);
  }
}

TEST(GlobalMemory, NullHandleLocksToNullAndHasNoSize) {
  // The null handle is what a failed allocation returns, so both calls must cope with it without
  // reading through it.
  EXPECT_EQ(platform::GlobalLock(nullptr), nullptr);
  EXPECT_EQ(platform::GlobalSize(nullptr), 0u);
}

TEST(GlobalMemory, LiveAllocationsCountsBlocksUntilFreed) {
  // Counts are compared with this starting value, since blocks held elsewhere in the program may
  // be included.
  const int live = platform::LiveAllocations();
  HGLOBAL a = platform::GlobalAlloc(platform::GPTR, 10);
  HGLOBAL b = platform::GlobalAlloc(platform::GMEM_MOVEABLE, 10);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(platform::LiveAllocations(), live + 2);
  platform::GlobalLock(b);  // a locked block counts the same
  platform::GlobalFree(a);
  EXPECT_EQ(platform::LiveAllocations(), live + 1);
  platform::GlobalUnlock(b);
  platform::GlobalFree(b);
  EXPECT_EQ(platform::LiveAllocations(), live);
}

// Allocates `count` blocks in a row; true for each that was had. Frees them.
std::vector<bool> AllocateInARow(int count) {
  // Blocks are held until the whole run is over, so every request is made while the earlier ones
  // are still live.
  std::vector<HGLOBAL> handles;
  std::vector<bool> had;
  for (int i = 0; i < count; ++i) {
    // Alternates fixed and movable blocks, so the tests show that the fault counts both kinds in a
    // single sequence.
    HGLOBAL h = platform::GlobalAlloc(i % 2 ? platform::GMEM_MOVEABLE : platform::GPTR, 64);
    had.push_back(h != nullptr);
    if (h != nullptr) handles.push_back(h);
  }
  for (HGLOBAL h : handles) platform::GlobalFree(h);
  return had;
}

TEST(FailAllocation, HitsExactlyTheNthAllocationOnce) {
  for (int nth : {1, 2, 5}) {
    SCOPED_TRACE(nth);
    const int live = platform::LiveAllocations();
    platform::FailAllocation(nth);
    // The run goes past twice nth, which would expose a fault that repeats. For nth 2 it makes six
    // requests and the second alone may fail; a repeating fault would also hit the fourth.
    std::vector<bool> expected(2 * nth + 2, true);
    expected[nth - 1] = false;
    EXPECT_EQ(AllocateInARow(2 * nth + 2), expected);
    EXPECT_EQ(platform::LiveAllocations(), live);
  }
  // The arming is global state, so it is cleared here to keep it from reaching the tests that
  // follow.
  platform::FailAllocation(0);
}

TEST(FailAllocation, ZeroOrLessDisarms) {
  for (int off : {0, -1}) {
    SCOPED_TRACE(off);
    // Armed to hit the second of the four requests below, so a disarming call that did nothing
    // would be noticed.
    platform::FailAllocation(2);
    platform::FailAllocation(off);
    EXPECT_EQ(AllocateInARow(4), std::vector<bool>(4, true));
  }
}

TEST(FailAllocation, ANewArmingReplacesTheOldOne) {
  platform::FailAllocation(1);
  platform::FailAllocation(3);
  // The first request would fail if the old arming survived. Counting starts afresh at the later
  // call, so the third one fails.
  EXPECT_EQ(AllocateInARow(4), (std::vector<bool>{true, true, false, true}));
  platform::FailAllocation(0);
}

}  // namespace
}  // namespace pictest
