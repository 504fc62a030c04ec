// The entry table, the instance record's life, the load entry and the entries
// that do nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "common/filter_instance.h"
#include "platform/global_memory.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// Fills the table before the call; an entry made up of this byte throughout counts as not written,
// which keeps it apart from one written as null.
constexpr std::uint8_t kMarker = 0xA5;
constexpr std::size_t kPtr = sizeof(void*);
constexpr int kEntries = 22;

using EntryBytes = std::array<std::uint8_t, kPtr>;

// The entries have different function types, so they are compared as raw bytes, which fit in one
// vector. The assertion guards the copy, which takes exactly one pointer's worth.
template <typename F>
EntryBytes BytesOf(F fn) {
  EntryBytes b{};
  static_assert(sizeof(F) == kPtr);
  std::memcpy(b.data(), &fn, kPtr);
  return b;
}

// An entry written as null is expected as all zero bytes, unlike Marker(), which stands for an
// entry left alone.
EntryBytes Null() { return EntryBytes{}; }
EntryBytes Marker() {
  EntryBytes b;
  b.fill(kMarker);
  return b;
}

// What each of the 22 entries should hold after VwGetRtns(wLastRtn), worked
// out from the entry numbers rather than from the table's members.
std::vector<EntryBytes> ExpectedTable(unsigned wLastRtn) {
  // These first 18 entries are expected for every wLastRtn, even 0, so a caller's table needs room
  // for them whatever it asks for. Entries 16 and 17 are written too, as null.
  std::vector<EntryBytes> e = {
      BytesOf(&VwStreamOpen), BytesOf(&VwStreamSection), BytesOf(&VwStreamRead),
      BytesOf(&VwStreamTell), BytesOf(&VwStreamSeek),    BytesOf(&VwGetInfo),
      BytesOf(&VwGetData),    BytesOf(&VwSetData),       BytesOf(&VwLocalUp),
      BytesOf(&VwLocalDown),  BytesOf(&VwAllocProc),     BytesOf(&VwFreeProc),
      BytesOf(&VwSetUser),    BytesOf(&VwSetSoRtn),      BytesOf(&VwStreamClose),
      Null(),                 Null(),                    BytesOf(&VwStreamReadRecord),
  };
  // Entry 19 depends on its own number, but 20 to 22 come as a group once wLastRtn reaches 22.
  // With 21, entry 19 is filled and the last three keep the marker.
  e.push_back(wLastRtn >= 19 ? BytesOf(&VwDoSpecial) : Marker());
  for (int i = 20; i <= 22; ++i) e.push_back(wLastRtn >= 22 ? Null() : Marker());
  return e;
}

// The parameter is wLastRtn, held as unsigned and narrowed to 16 bits at the call.
class GetRtns : public ::testing::TestWithParam<unsigned> {};

TEST_P(GetRtns, WritesExactlyTheEntriesThatLastRtnCovers) {
  const unsigned wLastRtn = GetParam();
  // The bytes after the table catch a write that runs past its last entry.
  struct {
    VWRTNS table;
    std::uint8_t after[16];
  } buf;
  std::memset(&buf, kMarker, sizeof buf);
  VwGetRtns(&buf.table, static_cast<std::uint16_t>(wLastRtn));

  // Working on a byte copy lets unwritten entries be compared without reading marker bytes as
  // function pointers.
  std::uint8_t image[sizeof buf];
  std::memcpy(image, &buf, sizeof buf);
  const std::vector<EntryBytes> expected = ExpectedTable(wLastRtn);
  // The loop finds an entry at its index times the pointer size, which holds only for a table of
  // 22 pointers with no padding; any other layout must stop the test here.
  ASSERT_EQ(sizeof(VWRTNS), kEntries * kPtr);
  for (int entry = 0; entry < kEntries; ++entry) {
    EntryBytes got;
    std::memcpy(got.data(), image + entry * kPtr, kPtr);
    EXPECT_EQ(got, expected[entry]) << "entry " << entry + 1 << ", wLastRtn " << wLastRtn;
  }
  for (std::size_t i = sizeof(VWRTNS); i < sizeof buf; ++i) {
    EXPECT_EQ(image[i], kMarker) << "byte " << i << " past the table";
  }
}

// 0x8000 and 0xFFFF catch a signed comparison of wLastRtn.
INSTANTIATE_TEST_SUITE_P(LastRtn, GetRtns,
                         ::testing::Values(0u, 1u, 15u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 100u,
                                           0x7FFFu, 0x8000u, 0xFFFFu));

TEST(LoadEntry, OnlyProcessAttachSetsTheModuleHandle) {
  // The handle is global to the module, so it is kept here and put back by the last call below,
  // leaving later tests the value set at load.
  void* const before = hInst;
  int token = 0;
  const int live = platform::LiveAllocations();
  // 0, 2 and 3 are the other notifications Windows sends. 0x101 has 1 as its low byte and would
  // pass for an attach if the reason were cut to eight bits.
  for (std::uint32_t reason : {0u, 2u, 3u, 0x101u, 0xFFFFFFFFu}) {
    EXPECT_EQ(DllEntryPoint(&token, reason, nullptr), 1) << reason;
    EXPECT_EQ(hInst, before) << reason;
  }
  EXPECT_EQ(DllEntryPoint(&token, 1, nullptr), 1);
  EXPECT_EQ(hInst, &token);
  EXPECT_EQ(DllEntryPoint(before, 1, nullptr), 1);
  EXPECT_EQ(hInst, before);
  EXPECT_EQ(platform::LiveAllocations(), live);
}

// Windows notifies only a DLL of its load, never a program linking the filter
// statically; windows_dll_test.cpp checks the DLL's DllMain instead.
#if !defined(_WIN32)
TEST(LoadEntry, ProcessAttachHappenedAtLoad) { EXPECT_NE(hInst, nullptr); }
#endif

// Clears the handle in a copy, so the record itself can still be freed through it. The check runs
// over raw bytes and so covers padding as well as fields.
bool AllZeroExceptHThis(const PROCtag* p) {
  PROCtag copy;
  std::memcpy(&copy, p, sizeof copy);
  copy.hThis = nullptr;
  std::uint8_t bytes[sizeof copy];
  std::memcpy(bytes, &copy, sizeof copy);
  for (std::uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

TEST(Instance, AllocGivesDistinctZeroFilledRecordsThatFreeReleases) {
  const int live = platform::LiveAllocations();
  PROCtag* a = VwAllocProc();
  PROCtag* b = VwAllocProc();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a->hThis, nullptr);
  EXPECT_NE(b->hThis, nullptr);
  EXPECT_NE(a->hThis, b->hThis);
  EXPECT_TRUE(AllZeroExceptHThis(a));
  EXPECT_TRUE(AllZeroExceptHThis(b));
  // Each record costs exactly one block, and the frees below give them back one at a time.
  EXPECT_EQ(platform::LiveAllocations(), live + 2);
  VwFreeProc(a);
  EXPECT_EQ(platform::LiveAllocations(), live + 1);
  VwFreeProc(b);
  EXPECT_EQ(platform::LiveAllocations(), live);
}

TEST(Instance, FailedAllocationGivesNullAndLeavesNothingAllocated) {
  const int live = platform::LiveAllocations();
  // Makes the very next allocation fail. The call with 0 afterwards disarms the fault, so it
  // cannot strike a later test if the entry allocated nothing.
  platform::FailAllocation(1);
  EXPECT_EQ(VwAllocProc(), nullptr);
  platform::FailAllocation(0);
  EXPECT_EQ(platform::LiveAllocations(), live);
  // The fault was one-shot: the next allocation works again.
  PROCtag* p = VwAllocProc();
  ASSERT_NE(p, nullptr);
  VwFreeProc(p);
}

TEST(Instance, FreeWithoutOwnHandleReleasesNothing) {
  PROCtag* real = VwAllocProc();
  ASSERT_NE(real, nullptr);
  const int live = platform::LiveAllocations();
  // Value initialisation leaves hThis null. The free must go by that handle and not by the address
  // it is given, which here is on the stack and belongs to no allocation.
  PROCtag local{};
  VwFreeProc(&local);
  EXPECT_EQ(platform::LiveAllocations(), live);
  VwFreeProc(real);
  EXPECT_EQ(platform::LiveAllocations(), live - 1);
}

TEST(Instance, SetUserReplacesBothValuesAndTouchesNothingElse) {
  PROCtag p;
  // Filling every byte, padding included, gives the memcmp at the end a known background for both
  // records.
  std::memset(&p, 0x5C, sizeof p);
  int one = 0, two = 0;
  VwSetUser(&one, &two, &p);
  EXPECT_EQ(p.User1, &one);
  EXPECT_EQ(p.User2, &two);
  // A null must replace the earlier value and not be taken as "leave unchanged". Moving &one to
  // the second place also shows that the two values are not mixed up.
  VwSetUser(nullptr, &one, &p);
  EXPECT_EQ(p.User1, nullptr);
  EXPECT_EQ(p.User2, &one);

  PROCtag expected;
  std::memset(&expected, 0x5C, sizeof expected);
  expected.User1 = nullptr;
  expected.User2 = &one;
  EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0);
}

TEST(Instance, DoNothingEntriesLeaveRecordArgumentsAndFileAlone) {
  PROCtag p;
  std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(&p);
  // Neighbouring bytes differ, so a field that was cleared, set or moved would show in the
  // comparison with the copy taken next.
  for (std::size_t i = 0; i < sizeof p; ++i) raw[i] = static_cast<std::uint8_t>(i * 31 + 7);
  std::vector<std::uint8_t> before(raw, raw + sizeof p);

  MemoryFile file(Bytes(64, 0x42));
  // Five separate buffers, one for each pointer VwDoSpecial takes between the file and the
  // instance; the section-data calls reuse the first two.
  std::uint8_t args[5][16];
  std::memset(args, 0x3E, sizeof args);
  VwStreamReadRecord(&file, 0xFFFFFFFFu, &p);
  VwDoSpecial(&file, args[0], args[1], args[2], args[3], args[4], &p);
  VwGetSectionData(args[0], &p);
  VwSetSectionData(args[1], &p);

  EXPECT_EQ(std::vector<std::uint8_t>(raw, raw + sizeof p), before);
  for (const auto& a : args) {
    for (std::uint8_t b : a) EXPECT_EQ(b, 0x3E);
  }
  // No read, no seek and an unmoved position together show that the host's file was left alone.
  EXPECT_EQ(file.reads, 0);
  EXPECT_TRUE(file.seeks.empty());
  EXPECT_EQ(file.pos, 0u);
}

}  // namespace
}  // namespace pictest
