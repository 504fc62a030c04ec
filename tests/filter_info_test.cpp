// The information query: what each item writes, byte for byte, and that
// nothing past it is touched; and the table of file types.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/filter_info.h"
#include "common/filter_instance.h"

namespace pictest {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Fills an answer buffer before each query, so a byte that still holds it afterwards is taken as
// not written.
constexpr std::uint8_t kUntouched = 0xEE;
// Leaves room past the longest answer checked here, the 12 bytes of the build date, so that writes
// beyond an item's end land inside the buffer and show up.
constexpr std::size_t kBufferSize = 32;

// Low byte first, whatever the byte order of the machine running the test: 400 is 0x0190 and gives
// 90 01. Bits above the low 16 are dropped.
Bytes Le16(unsigned v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes Le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// The instances the query is asked with; it must not depend on them.
std::vector<PROCtag*> Instances(PROCtag* patterned) {
  // Overwrites the caller's record with bytes 3, 32, 61 and so on, so its fields, pointers
  // included, hold junk that a query using them would trip over. The returned list points at that
  // record, which must therefore outlive it.
  auto* raw = reinterpret_cast<std::uint8_t*>(patterned);
  for (std::size_t i = 0; i < sizeof *patterned; ++i) raw[i] = static_cast<std::uint8_t>(i * 29 + 3);
  return {nullptr, patterned};
}

// Keeps the whole buffer and not just the answer, so that a test can check the bytes after the
// item too.
struct Answer {
  std::int32_t result;
  Bytes buffer;
};

// Each call starts from a freshly filled buffer, so nothing from an earlier item can pass for part
// of this answer.
Answer Ask(std::uint16_t item, PROCtag* hProc) {
  Answer a{0, Bytes(kBufferSize, kUntouched)};
  a.result = VwGetInfo(a.buffer.data(), item, hProc);
  return a;
}

TEST(GetInfo, FixedItemsWriteExactlyTheirBytes) {
  // Item 2 is compared with sizeof because the record's size follows the pointer width of the
  // build. Item 7 lists the type numbers as 16-bit values, low byte first: 1510 is 0x05E6, hence
  // E6 05.
  const std::pair<std::uint16_t, Bytes> cases[] = {
      {1, Le16(12)},
      {2, Le16(sizeof(view_pict_data))},
      {3, Le16(0)},
      {4, Le16(400)},
      {5, Le16(440)},
      {6, Le16(3)},
      {7, {0xE6, 0x05, 0xE2, 0x05, 0x8C, 0x13}},  // 1510, 1506, 5004
      {10, Le16(0)},
      {11, Le16(0)},
      {12, Le32(kFilterCheckValue)},
      {13, Le32(0)},
  };
  PROCtag patterned;
  for (PROCtag* hProc : Instances(&patterned)) {
    for (const auto& [item, bytes] : cases) {
      SCOPED_TRACE(testing::Message() << "item " << item << (hProc ? " with an instance" : " without one"));
      Bytes expected = bytes;
      // Padding with the fill byte lets one comparison check both the value and the silence after
      // it: item 1 must give 0C 00 followed by thirty bytes of 0xEE.
      expected.resize(kBufferSize, kUntouched);
      const Answer a = Ask(item, hProc);
      EXPECT_EQ(a.result, 1);
      EXPECT_EQ(a.buffer, expected);
    }
  }
}

#if UINTPTR_MAX == 0xFFFFFFFFu
// The state record's size as hosts know it is that of the 32-bit layout.
TEST(GetInfo, StateRecordSizeIs120OnThe32BitLayout) {
  const Answer a = Ask(2, nullptr);
  EXPECT_EQ(a.buffer[0], 120);
  EXPECT_EQ(a.buffer[1], 0);
}
#endif

TEST(GetInfo, UnknownItemsAnswerZeroAndWriteNothing) {
  PROCtag patterned;
  for (PROCtag* hProc : Instances(&patterned)) {
    // 0 and 14 lie just outside the known range. The values from 0x8000 up are negative when read
    // as signed 16-bit numbers (0xFFF3 is -13), so they would slip under an upper limit compared
    // that way; 0x8001 would also turn into item 1 if its top bit were lost.
    for (unsigned item : {0u, 14u, 15u, 100u, 0x7FFFu, 0x8000u, 0x8001u, 0xFFF3u, 0xFFFFu}) {
      SCOPED_TRACE(item);
      const Answer a = Ask(static_cast<std::uint16_t>(item), hProc);
      EXPECT_EQ(a.result, 0);
      EXPECT_EQ(a.buffer, Bytes(kBufferSize, kUntouched));
    }
  }
}

// An empty string counts as no number, which lets callers pass the text to std::stoi after this
// check. The cast is needed because std::isdigit is undefined for negative char values.
bool IsDigits(const std::string& s) {
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return !s.empty();
}

TEST(GetInfo, BuildDateIsMonthDayYearInTwelveBytes) {
  const Answer a = Ask(8, nullptr);
  ASSERT_EQ(a.result, 1);
  // Eleven characters and a closing NUL make up the twelve bytes; the text is taken from the first
  // eleven.
  EXPECT_EQ(a.buffer[11], 0);
  for (std::size_t i = 12; i < kBufferSize; ++i) EXPECT_EQ(a.buffer[i], kUntouched) << i;
  const std::string date(a.buffer.begin(), a.buffer.begin() + 11);
  SCOPED_TRACE(date);
  const std::string months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
  const std::size_t month = months.find(date.substr(0, 3));
  ASSERT_NE(month, std::string::npos);
  // Names start at multiples of four in the list, "Mar" at 8 for instance. A match at any other
  // place, such as "n F" at 2, straddles two names and is no month.
  EXPECT_EQ(month % 4, 0u);
  EXPECT_EQ(date[3], ' ');
  EXPECT_EQ(date[6], ' ');
  // The day takes two characters, a leading blank for days below 10.
  const std::string day = date[4] == ' ' ? date.substr(5, 1) : date.substr(4, 2);
  // Must stop the test on failure, since std::stoi throws on text without a number.
  ASSERT_TRUE(IsDigits(day));
  EXPECT_GE(std::stoi(day), 1);
  EXPECT_LE(std::stoi(day), 31);
  EXPECT_TRUE(IsDigits(date.substr(7, 4)));
  EXPECT_EQ(Ask(8, nullptr).buffer, a.buffer);
}

TEST(GetInfo, BuildTimeIsHoursMinutesSecondsInNineBytes) {
  const Answer a = Ask(9, nullptr);
  ASSERT_EQ(a.result, 1);
  EXPECT_EQ(a.buffer[8], 0);
  for (std::size_t i = 9; i < kBufferSize; ++i) EXPECT_EQ(a.buffer[i], kUntouched) << i;
  const std::string time(a.buffer.begin(), a.buffer.begin() + 8);
  SCOPED_TRACE(time);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
  // Each pair is a field's offset in "hh:mm:ss" and the largest value it may hold.
  const std::pair<std::size_t, int> fields[] = {{0, 23}, {3, 59}, {6, 59}};
  for (const auto& [at, most] : fields) {
    const std::string f = time.substr(at, 2);
    ASSERT_TRUE(IsDigits(f)) << at;
    EXPECT_LE(std::stoi(f), most) << at;
  }
  EXPECT_EQ(Ask(9, nullptr).buffer, a.buffer);
}

TEST(FileTypes, RowsHoldTheTypeNumbersAndNulFilledNames) {
  // The sizes add up to 44 bytes a row, so any extra padding or a widened field stops the build.
  static_assert(sizeof(FILTER_DESC) == 2 + 1 + 40 + 1);
  const std::pair<std::int16_t, std::string> rows[] = {
      {1510, "Macintosh PICT"}, {1506, "Macintosh (PICT2)"}, {5004, "Macintosh (PICT)"}};
  // Has to end the test on a mismatch, because the loop indexes the three expected rows by this
  // count.
  ASSERT_EQ(kPictIdCount, 3);
  for (int i = 0; i < kPictIdCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(PictId[i].FilterId, rows[i].first);
    EXPECT_EQ(PictId[i].FilterType, 4);
    std::array<char, 40> expected{};
    // The array starts zeroed, so comparing all 40 bytes also demands NULs after the name:
    // "Macintosh PICT" has 14 characters and needs 26 of them.
    std::memcpy(expected.data(), rows[i].second.data(), rows[i].second.size());
    std::array<char, 40> got;
    std::memcpy(got.data(), PictId[i].FileDescription, got.size());
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace pictest
