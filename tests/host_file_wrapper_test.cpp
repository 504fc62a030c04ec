// The wrapper the filter puts around the host's file object, and block reads
// and seeks through the host's own procedures.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "common/filter_instance.h"
#include "common/host_file.h"
#include "platform/global_memory.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// A host file object that answers every read and seek as told and records
// exactly what the filter passed.
struct ScriptedFile {
  HOSTFILEPROCS procs;  // first, as in every host file object
  // What both procedures return. With setsCount false, a read leaves the caller's count variable
  // as it found it.
  IOERR result = 0;
  bool setsCount = true;
  std::uint32_t reportedCount = 0;

  // What the latest call passed in; the counters tell whether the filter called more than once.
  int reads = 0, seeks = 0;
  HIOFILE handle = nullptr;
  std::uint8_t* buffer = nullptr;
  std::uint32_t wanted = 0;
  std::uint16_t origin = 0;
  std::int32_t offset = 0;

  ScriptedFile();
};

// Writes nothing into the buffer: the cases using it look at the count and the result, and the
// byte contents are tested with MemoryFile instead.
IOERR ScriptedRead(HIOFILE h, std::uint8_t* buf, std::uint32_t want, std::uint32_t* got) {
  auto* f = static_cast<ScriptedFile*>(h);
  ++f->reads;
  f->handle = h;
  f->buffer = buf;
  f->wanted = want;
  if (f->setsCount) *got = f->reportedCount;
  return f->result;
}

// The host takes origin before offset, the reverse of VwBlockSeek's own order, so both are
// recorded separately to reveal a swap.
IOERR ScriptedSeek(HIOFILE h, std::uint16_t origin, std::int32_t offset) {
  auto* f = static_cast<ScriptedFile*>(h);
  ++f->seeks;
  f->handle = h;
  f->origin = origin;
  f->offset = offset;
  return f->result;
}

// Fills just the read and seek slots. The others are null, so a filter that called one of them
// here would not go unnoticed.
ScriptedFile::ScriptedFile() { procs = {nullptr, ScriptedRead, nullptr, ScriptedSeek, nullptr, nullptr, nullptr}; }

// The first fields script the host's answer to a request for wCount bytes; result and count are
// what VwBlockRead must then give its caller.
struct ReadCase {
  const char* what;
  IOERR hostResult;
  bool hostSetsCount;
  std::uint32_t hostCount;
  std::uint16_t wCount;
  std::int16_t result;
  std::uint16_t count;
};

TEST(BlockRead, PassesTheCountThroughClampedToWhatWasWanted) {
  // The count handed on is the smaller of the host's and the one wanted, and the result is -1 for
  // a nonzero code or too large a count. The order matters for 0x10005 against 100: cut to 16 bits
  // first, it would become 5 and look like a valid short read, while clamping gives 100 and an
  // error. A host that sets no count must yield 0.
  const ReadCase cases[] = {
      {"full read", 0, true, 100, 100, 0, 100},
      {"end of file comes short", 0, true, 100, 8192, 0, 100},
      {"nothing left", 0, true, 0, 8192, 0, 0},
      {"nothing wanted", 0, true, 0, 0, 0, 0},
      {"whole 16-bit count, not sign-extended", 0, true, 0xFFFF, 0xFFFF, 0, 0xFFFF},
      // A count beyond the ask is a host fault, reported like an error code.
      {"host reports more than wanted", 0, true, 9000, 8192, -1, 8192},
      {"host reports past 16 bits", 0, true, 0x10005, 100, -1, 100},
      {"failure with the count all ones", 1, true, 0xFFFFFFFF, 8192, -1, 8192},
      {"host reports one byte more than wanted", 0, true, 101, 100, -1, 100},
      {"failure with bytes read", 1, true, 30, 8192, -1, 30},
      {"failure with nothing read", 1, true, 0, 8192, -1, 0},
      {"failure leaving the count unset", 5, false, 0, 8192, -1, 0},
      {"success leaving the count unset", 0, false, 0, 8192, 0, 0},
      {"negative error code", -1, true, 0, 8192, -1, 0},
      {"most negative error code", INT32_MIN, true, 12, 8192, -1, 12},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedFile file;
    file.result = c.hostResult;
    file.setsCount = c.hostSetsCount;
    file.reportedCount = c.hostCount;
    // The extra byte keeps the buffer non-empty when nothing is wanted, so its address can still
    // be compared.
    std::vector<std::uint8_t> buf(c.wCount + 1u);
    // A starting value that no case expects, so the check also proves that the count was written,
    // on failures too.
    std::uint16_t count = 0xBEEF;
    EXPECT_EQ(VwBlockRead(&file, buf.data(), c.wCount, &count), c.result);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(file.reads, 1);
    EXPECT_EQ(file.handle, &file);
    EXPECT_EQ(file.buffer, buf.data());
    EXPECT_EQ(file.wanted, c.wCount);
    EXPECT_EQ(file.seeks, 0);
  }
}

// The step of 7 is odd, so the values repeat only after 256 bytes and data delivered from a wrong
// offset is likely to differ.
Bytes Numbered(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return b;
}

TEST(BlockRead, DeliversTheHostFilesBytesAndEndsWithZero) {
  const Bytes data = Numbered(300);
  MemoryFile file(data);
  std::vector<std::uint8_t> buf(8192, 0);
  std::uint16_t count = 0xBEEF;
  EXPECT_EQ(VwBlockRead(&file, buf.data(), 8192, &count), 0);
  ASSERT_EQ(count, 300);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buf.begin()));
  // The end of the file is no error: the result stays 0 and the zero count alone tells the caller.
  EXPECT_EQ(VwBlockRead(&file, buf.data(), 8192, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST(BlockRead, FailedHostReadStillPassesOnItsBytes) {
  const Bytes data = Numbered(300);
  MemoryFile file(data);
  file.failReadAt = 0;
  file.shortReadBytes = 40;
  std::vector<std::uint8_t> buf(8192, 0);
  std::uint16_t count = 0;
  EXPECT_EQ(VwBlockRead(&file, buf.data(), 8192, &count), -1);
  ASSERT_EQ(count, 40);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 40, buf.begin()));
  // The failed read delivered bytes 0 to 39 and no more. Had it gone on, this byte would hold 40 *
  // 7 + 1 = 281, cut to 25.
  EXPECT_EQ(buf[40], 0);
}

TEST(BlockSeek, HandsTheHostOriginBeforeOffset) {
  // Offsets cover the whole signed 32-bit range, so one narrowed to 16 bits would be caught.
  // Origins 1 and 0xFFFF must arrive unchanged as well, with no check or mapping on the way.
  struct {
    std::int32_t offset;
    std::uint16_t origin;
  } const cases[] = {{1000, 0}, {0, 0}, {-1, 0}, {0x12345678, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}, {5, 1},
                     {7, 0xFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    ScriptedFile file;
    EXPECT_EQ(VwBlockSeek(&file, c.offset, c.origin), 0);
    EXPECT_EQ(file.seeks, 1);
    EXPECT_EQ(file.handle, &file);
    EXPECT_EQ(file.origin, c.origin);
    EXPECT_EQ(file.offset, c.offset);
    EXPECT_EQ(file.reads, 0);
  }
}

TEST(BlockSeek, AnyNonzeroHostCodeIsAFailure) {
  // INT32_MIN has zeros in its low 16 bits and would look like success if the code were narrowed
  // before the test; the negative codes catch a check for positive values alone.
  for (IOERR err : {1, 2, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(err);
    ScriptedFile file;
    file.result = err;
    EXPECT_EQ(VwBlockSeek(&file, 1000, 0), -1);
    EXPECT_EQ(file.seeks, 1);
    EXPECT_EQ(file.offset, 1000);
  }
}

TEST(BlockSeek, MovesTheHostFileForTheNextRead) {
  const Bytes data = Numbered(2000);
  MemoryFile file(data);
  EXPECT_EQ(VwBlockSeek(&file, 1000, kSeekFromStart), 0);
  EXPECT_EQ(file.seeks, std::vector<std::uint32_t>{1000});
  EXPECT_EQ(file.seekOrigins, std::vector<std::uint16_t>{0});
  std::uint8_t buf[4] = {};
  std::uint16_t count = 0;
  EXPECT_EQ(VwBlockRead(&file, buf, 4, &count), 0);
  ASSERT_EQ(count, 4);
  // The byte at 1000 is 7001 cut to 89, while the file starts with 1, so a read from an unmoved
  // position would fail here.
  EXPECT_TRUE(std::equal(buf, buf + 4, data.begin() + 1000));

  file.failSeeks = true;
  EXPECT_EQ(VwBlockSeek(&file, 10, kSeekFromStart), -1);
}

TEST(Wrapper, NewWrapperIsEmptyAndHoldsTheHostFile) {
  MemoryFile file(Bytes(16, 0));
  const int live = platform::LiveAllocations();
  VXIO* w = VwBlockToChar(&file);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(platform::LiveAllocations(), live + 1);
  // With no bytes counted and no read pointer, the wrapper holds no data yet; creating it must not
  // read ahead.
  EXPECT_EQ(w->count, 0);
  EXPECT_EQ(w->blocksize, 0u);
  EXPECT_EQ(w->blockoffset, 0u);
  EXPECT_EQ(w->chptr, nullptr);
  EXPECT_EQ(w->hFile, static_cast<HIOFILE>(&file));
  // ASSERT ends the test at the first nonzero byte, which avoids a failure for each byte of the
  // window.
  for (std::uint8_t b : w->buffer) ASSERT_EQ(b, 0);
  // The wrapper carries the handle of its own block, and that block is exactly one VXIO long.
  ASSERT_NE(w->hThis, nullptr);
  EXPECT_EQ(platform::GlobalSize(w->hThis), sizeof(VXIO));

  // Returns the host's file and releases the wrapper, so w must not be used after this.
  EXPECT_EQ(VwCharToBlock(w), static_cast<HIOFILE>(&file));
  EXPECT_EQ(platform::LiveAllocations(), live);
  // Wrapping and unwrapping never touches the host's file.
  EXPECT_EQ(file.reads, 0);
  EXPECT_TRUE(file.seeks.empty());
}

TEST(Wrapper, FailedAllocationGivesNullAndLeavesNothingAllocated) {
  MemoryFile file(Bytes(16, 0));
  const int live = platform::LiveAllocations();
  platform::FailAllocation(1);
  EXPECT_EQ(VwBlockToChar(&file), nullptr);
  // Disarms the fault in case the call made no allocation and left it waiting for a later test.
  platform::FailAllocation(0);
  EXPECT_EQ(platform::LiveAllocations(), live);
}

TEST(Wrapper, LocalDownGivesBackTheFileThatLocalUpWrapped) {
  MemoryFile first(Bytes(16, 0)), second(Bytes(16, 0));
  PROCtag* p = VwAllocProc();
  ASSERT_NE(p, nullptr);
  // Taken after the instance was allocated, so the two extra blocks counted below are the wrappers
  // alone.
  const int live = platform::LiveAllocations();
  // Each VwLocalUp makes a wrapper of its own.
  void* w1 = nullptr;
  void* w2 = nullptr;
  VwLocalUp(&first, &w1, p);
  VwLocalUp(&second, &w2, p);
  ASSERT_NE(w1, nullptr);
  ASSERT_NE(w2, nullptr);
  EXPECT_NE(w1, w2);
  // The host must get a handle to the wrapper, not its own file pointer handed back.
  EXPECT_NE(w1, static_cast<void*>(&first));
  EXPECT_EQ(platform::LiveAllocations(), live + 2);

  void* back = nullptr;
  VwLocalDown(w1, &back, p);
  EXPECT_EQ(back, &first);
  VwLocalDown(w2, &back, nullptr);  // the instance is not consulted
  EXPECT_EQ(back, &second);
  EXPECT_EQ(platform::LiveAllocations(), live);
  // Going up and down again leaves both host files unread and unmoved.
  for (const MemoryFile* f : {&first, &second}) {
    EXPECT_EQ(f->reads, 0);
    EXPECT_TRUE(f->seeks.empty());
  }
  VwFreeProc(p);
}

// After a failed VwLocalUp the host holds a null handle; unwrapping it must
// not read through it, nor through the instance, which it never consults.
TEST(Wrapper, LocalDownOfNullHandleGivesNull) {
  const int live = platform::LiveAllocations();
  int sentinel = 0;
  // Starts out non-null, so the null found afterwards must have been written by the call.
  void* back = &sentinel;
  VwLocalDown(nullptr, &back, nullptr);
  EXPECT_EQ(back, nullptr);
  EXPECT_EQ(platform::LiveAllocations(), live);
}

}  // namespace
}  // namespace pictest
