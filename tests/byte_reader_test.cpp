// The read window: bytes and big-endian values, the end of the data, seeks,
// and saving and restoring a position through the host's entries.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/global_memory.h"
#include "support/reader_harness.h"

namespace pictest {
namespace {

TEST(ByteReader, ShortFileYieldsItsBytesThenEndOfDataForever) {
  const Bytes bytes = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  ReaderHarness r(bytes);
  for (std::uint8_t b : bytes) EXPECT_EQ(r.Byte(), b);
  EXPECT_FALSE(AtEndOfData(r.proc()));
  VwStreamTell(r.wrapper(), r.proc());
  EXPECT_EQ(r.data().PictSave.SeekSpot, 10u);

  // Far more calls than a 16-bit count could take without wrapping.
  for (int i = 0; i < 70000; ++i) {
    ASSERT_EQ(r.Byte(), kEndOfData) << "call " << i;
    ASSERT_LT(r.fp().count, 0) << "call " << i;
  }
  EXPECT_EQ(r.fp().count, -1);
  EXPECT_EQ(r.file().reads, 2);  // the second, delivering nothing, ends the data
}

TEST(ByteReader, LastByteOfSecondBlockThenNoFurtherRead) {
  const Bytes bytes = CountingBytes(8193);
  ReaderHarness r(bytes);
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(r.Byte(), bytes[i]);
  EXPECT_EQ(r.file().reads, 1);
  EXPECT_EQ(r.Byte(), bytes[8192]);
  EXPECT_EQ(r.file().reads, 3);  // 1 byte, then nothing: the end
  EXPECT_EQ(r.fp().blocksize, 1);
  EXPECT_EQ(r.Byte(), kEndOfData);
  EXPECT_EQ(r.Byte(), kEndOfData);
  EXPECT_EQ(r.file().reads, 3);
}

// A host that hands over what it has (a pipe, a network stream) is asked
// again until the window is full; only a read that delivers nothing, fails
// or claims more than asked ends the data, and delivers nothing itself.
TEST(ByteReader, ShortReadsAreAskedAgainUntilTheWindowIsFull) {
  const Bytes bytes = CountingBytes(20000);
  for (const std::uint32_t piece : {1u, 4096u, 5000u}) {
    SCOPED_TRACE(piece);
    ReaderHarness r(bytes);
    r.file().maxReadBytes = piece;
    for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(r.Byte(), bytes[i]) << i;
    EXPECT_EQ(r.Byte(), kEndOfData);
    PictSeek(10000, 0, r.proc());
    EXPECT_EQ(r.Byte(), bytes[10000]);
    EXPECT_EQ(r.fp().blocksize, 8192);
  }
  ReaderHarness failing(bytes);
  failing.file().failReadAt = 1;
  failing.file().shortReadBytes = 100;
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(failing.Byte(), bytes[static_cast<std::size_t>(i)]);
  EXPECT_EQ(failing.Byte(), kEndOfData);
  EXPECT_EQ(failing.fp().blocksize, 0);
}

TEST(ByteReader, FileOfExactlyOneBlockEndsWithAnEmptyReadAfterWhichSeeksAreRefused) {
  const Bytes bytes = CountingBytes(8192);
  ReaderHarness r(bytes);
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(r.Byte(), bytes[i]);
  EXPECT_EQ(r.file().reads, 1);
  EXPECT_FALSE(AtEndOfData(r.proc()));
  EXPECT_EQ(r.Byte(), kEndOfData);
  EXPECT_EQ(r.file().reads, 2);
  EXPECT_EQ(r.fp().blocksize, 0);
  EXPECT_EQ(r.Byte(), kEndOfData);
  EXPECT_EQ(r.file().reads, 2);

  const std::size_t seeksBefore = r.file().seeks.size();
  EXPECT_EQ(PictSeek(0, 0, r.proc()), -1);
  EXPECT_EQ(PictSeek(100, 0, r.proc()), -1);
  EXPECT_EQ(r.file().seeks.size(), seeksBefore);
  EXPECT_EQ(r.file().reads, 2);
  EXPECT_EQ(r.Byte(), kEndOfData);
}

TEST(ByteReader, IntAndLongAreBigEndianAndFoldTheEndOfDataInAsMinusOne) {
  enum Kind { kInt, kLong };
  struct Case {
    const char* name;
    Bytes bytes;
    int skip;  // bytes taken before the value
    Kind kind;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"int", {0x12, 0x34}, 0, kInt, 0x1234},
      {"int high bit", {0xFE, 0xDC}, 0, kInt, 0xFEDC},
      {"long small", {0x00, 0x00, 0x12, 0x34}, 0, kLong, 0x1234},
      {"long 72.0", {0x00, 0x48, 0x00, 0x00}, 0, kLong, 0x480000},
      {"long all bytes", {0x89, 0xAB, 0xCD, 0xEF}, 0, kLong, 0x89ABCDEF},
      {"int wholly past the end", {0x01}, 1, kInt, 0xFEFF},
      {"long wholly past the end", {0x01}, 1, kLong, 0xFEFEFEFF},
      {"int with one byte left", {0x7F}, 0, kInt, 0x7F * 256 - 1},
      {"int with a zero byte left", {0x00}, 0, kInt, 0xFFFF},
      {"long with two bytes left", {0x12, 0x34}, 0, kLong, 0x12340000u - 257u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderHarness r(c.bytes);
    for (int i = 0; i < c.skip; ++i) r.Byte();
    const std::uint32_t got = c.kind == kInt ? GetInt(r.proc()) : GetLong(r.proc());
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ByteReader, SeekReadsTheBlockHoldingTheTargetOrNothingWhenItIsInTheWindow) {
  const Bytes bytes = CountingBytes(20000);
  ReaderHarness r(bytes);

  ASSERT_EQ(PictSeek(10000, 0, r.proc()), 0);
  EXPECT_EQ(r.file().reads, 1);
  ASSERT_EQ(r.file().seeks.size(), 1u);
  EXPECT_EQ(r.file().seeks.back(), 8192u);
  EXPECT_EQ(r.fp().count, 6384);
  EXPECT_EQ(r.WindowOffset(), 1808);
  EXPECT_EQ(r.Position(), 10000u);
  EXPECT_EQ(r.Byte(), bytes[10000]);

  // Inside the window: no read, and the host file goes to the window's end,
  // where the next refill must continue.
  ASSERT_EQ(PictSeek(8200, 0, r.proc()), 0);
  EXPECT_EQ(r.file().reads, 1);
  EXPECT_EQ(r.file().seeks.back(), 16384u);
  EXPECT_EQ(r.file().pos, 16384u);
  EXPECT_EQ(r.Byte(), bytes[8200]);

  // Relative to the current position; offset 0 leaves the next byte alone.
  ASSERT_EQ(PictSeek(0, 1, r.proc()), 0);
  EXPECT_EQ(r.Position(), 8201u);
  ASSERT_EQ(PictSeek(99, 1, r.proc()), 0);
  EXPECT_EQ(r.Byte(), bytes[8300]);

  // Back to an earlier block, then reading on across the next refill.
  ASSERT_EQ(PictSeek(8190, 0, r.proc()), 0);
  EXPECT_EQ(r.file().reads, 2);
  for (std::size_t i = 8190; i < bytes.size(); ++i) ASSERT_EQ(r.Byte(), bytes[i]) << i;
  EXPECT_EQ(r.Byte(), kEndOfData);
}

TEST(ByteReader, SeekToTheEndOrPastItWithinTheLastBlockSucceedsAndFindsTheEnd) {
  const Bytes bytes = CountingBytes(20000);  // last block: 16384 .. 19999
  for (std::uint32_t target : {20000u, 20005u, 24575u}) {
    SCOPED_TRACE(target);
    ReaderHarness r(bytes);
    ASSERT_EQ(PictSeek(target, 0, r.proc()), 0);
    EXPECT_EQ(r.Byte(), kEndOfData);
    EXPECT_LT(r.fp().count, 0);
    // The window still holds the last block: a seek back into it works.
    ASSERT_EQ(PictSeek(19999, 0, r.proc()), 0);
    EXPECT_EQ(r.Byte(), bytes[19999]);
    EXPECT_EQ(r.Byte(), kEndOfData);
  }
}

TEST(ByteReader, SeekToABlockWhollyPastTheEndFailsAndRefusesEveryLaterSeek) {
  const Bytes bytes = CountingBytes(20000);
  ReaderHarness r(bytes);
  EXPECT_EQ(PictSeek(24576, 0, r.proc()), -1);
  EXPECT_EQ(r.Byte(), kEndOfData);
  const int reads = r.file().reads;
  EXPECT_EQ(PictSeek(0, 0, r.proc()), -1);
  EXPECT_EQ(r.file().reads, reads);
  EXPECT_EQ(r.Byte(), kEndOfData);
}

TEST(ByteReader, SkipsOfAnyAnnouncedLengthStopAtTheEndOfTheData) {
  for (std::size_t size : {std::size_t{20000}, std::size_t{16384}}) {
    SCOPED_TRACE(size);
    ReaderHarness r(CountingBytes(size));
    r.Byte();
    SkipBytes(r.proc(), 0xFFFFFFFFu);
    EXPECT_TRUE(AtEndOfData(r.proc()));
    EXPECT_LE(r.file().reads, 4);
    EXPECT_EQ(r.Byte(), kEndOfData);
    EXPECT_LE(r.Position(), size + 1);
  }
}

TEST(ByteReader, NoRefillMovesTheWindowPastFourGibibytes) {
  ReaderHarness r(CountingBytes(100));
  // The window covering 0xFFFFC000 .. 0xFFFFDFFF, used up: the next window
  // would end past 2^32 and wrap the position.
  r.fp().blockoffset = 0xFFFFE000u;
  r.fp().count = 0;
  EXPECT_EQ(r.Byte(), kEndOfData);
  SkipBytes(r.proc(), 0xFFFFFFFFu);
  EXPECT_EQ(r.file().reads, 0);
  EXPECT_GE(r.Position(), 0xFFFFC000u);
}

TEST(ByteReader, SavedPositionComesBackThroughGetDataSetDataAndSeek) {
  const Bytes bytes = CountingBytes(30000);
  ReaderHarness r(bytes);
  for (int i = 0; i < 9000; ++i) r.Byte();
  r.data().PictSave.cLinesLeft = 7;
  r.data().PictSave.cLines = 0x1234;
  VwStreamTell(r.wrapper(), r.proc());
  view_pict_save saved{};
  VwGetData(&saved, r.proc());
  EXPECT_EQ(saved.SeekSpot, 9000u);
  std::uint8_t raw[12];
  std::memcpy(raw, &saved, sizeof raw);
  const std::uint8_t expected[12] = {0x28, 0x23, 0, 0, 7, 0, 0x34, 0x12, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(raw, expected, sizeof raw));

  // Read on into another block and change the record, then restore.
  for (int i = 0; i < 12000; ++i) r.Byte();
  r.data().PictSave.cLinesLeft = 1;
  VwSetData(&saved, r.proc());
  EXPECT_EQ(r.data().PictSave.cLinesLeft, 7);
  EXPECT_EQ(r.Position(), 21000u);  // setting the record does not move the window

  // The host may hand over a different wrapper handle for the same file.
  VXIO* other = VwBlockToChar(&r.file());
  ASSERT_NE(other, nullptr);
  VwStreamSeek(other, r.proc());
  EXPECT_EQ(r.data().hFile, other);
  EXPECT_EQ(r.Byte(), bytes[9000]);
  for (int i = 9001; i < 30000; ++i) ASSERT_EQ(r.Byte(), bytes[i]) << i;
  EXPECT_EQ(r.Byte(), kEndOfData);
  r.data().hFile = r.wrapper();
  VwCharToBlock(other);
}

TEST(ByteReader, TellGetSetSeekWithNoReadsBetweenLeavesTheStateAsItWas) {
  const Bytes bytes = CountingBytes(10000);
  for (int taken : {0, 1, 5000, 8192, 10000}) {
    SCOPED_TRACE(taken);
    ReaderHarness r(bytes);
    for (int i = 0; i < taken; ++i) r.Byte();
    VwStreamTell(r.wrapper(), r.proc());
    view_pict_data before;
    std::memcpy(&before, &r.data(), sizeof before);
    view_pict_save saved{};
    VwGetData(&saved, r.proc());
    VwSetData(&saved, r.proc());
    VwStreamSeek(r.wrapper(), r.proc());
    if (taken > 0 && taken < 8192) {
      // Inside the window nothing is read and the record is unchanged.
      EXPECT_EQ(0, std::memcmp(&before, &r.data(), sizeof before));
    }
    EXPECT_EQ(r.Position(), static_cast<std::uint32_t>(taken));
    EXPECT_EQ(r.Byte(), taken < 10000 ? bytes[taken] : kEndOfData);
  }
}

TEST(ByteReader, FailedAllocationLeavesNothingAndDoesNotSetTheFlag) {
  void* h = nullptr;
  std::uint8_t* lp = nullptr;
  std::uint16_t ok = 0;
  const int live = platform::LiveAllocations();
  platform::FailAllocation(1);
  EXPECT_EQ(AllocateMemory(&h, &lp, 100, &ok, nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(platform::LiveAllocations(), live);

  // Sizes beyond 16 bits are taken whole.
  ASSERT_EQ(AllocateMemory(&h, &lp, 3u * 30000u + 10u, &ok, nullptr), 0u);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(platform::GlobalSize(h), 90010u);
  lp[90009] = 1;
  ReleaseMemory(&h, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(platform::LiveAllocations(), live);
}

}  // namespace
}  // namespace pictest
