// A host read that fails, or reports more bytes than were asked for, has
// delivered nothing: the data ends there, no byte left in the read window is
// handed out again, and the filter does not read on through the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support/decoder_pictures.h"
#include "support/test_host.h"

namespace pictest {
namespace {

constexpr std::uint8_t kScribble = 0xA5;  // never a byte of the test picture's rows

// How the host's failing read misbehaves: it scribbles over the whole
// buffer, then reports this.
struct BadRead {
  const char* name;
  IOERR result;
  std::uint32_t count;  // 0: the count asked for plus one
};

int g_badReadAt = -1;
const BadRead* g_bad = nullptr;
bool g_ended = false;         // the bad read came, and no seek since
bool g_readAfterEnd = false;  // ... and the filter read again all the same
IOSEEKPROC g_seek = nullptr;  // the memory file's own seek

IOERR SeekAfterTheEnd(HIOFILE h, std::uint16_t origin, std::int32_t offset) {
  g_ended = false;
  return g_seek(h, origin, offset);
}

IOERR ScribblingRead(HIOFILE h, std::uint8_t* buf, std::uint32_t want, std::uint32_t* got) {
  auto* f = static_cast<MemoryFile*>(h);
  const int index = f->reads++;
  g_readAfterEnd |= g_ended;
  if (index == g_badReadAt) {
    g_ended = true;
    std::memset(buf, kScribble, want);
    *got = g_bad->count != 0 ? g_bad->count : want + 1;
    return g_bad->result;
  }
  const std::uint32_t left = f->pos < f->data.size() ? static_cast<std::uint32_t>(f->data.size()) - f->pos : 0;
  const std::uint32_t n = std::min(want, left);
  std::memcpy(buf, f->data.data() + f->pos, n);
  f->pos += n;
  *got = n;
  return 0;
}

const BadRead kBadReads[] = {
    {"error with a count of all ones", 1, 0xFFFFFFFFu},
    {"error with a full block", 1, 8192},
    {"negative error with a short count", -5, 100},
    {"success reporting one byte more than asked", 0, 0},
    {"success reporting a count past 16 bits", 0, 0x10000u + 50},
};

// About 20 KB: 8-bit rows of noise that avoids the scribble value, 3 blocks.
BuiltPicture Picture() {
  IndexedPictureLayout l;
  l.rowBytes = 200;
  l.packed = false;
  l.op = 0x90;
  l.rows.assign(100, Bytes(200));
  for (std::size_t y = 0; y < l.rows.size(); ++y) {
    for (std::size_t x = 0; x < 200; ++x) l.rows[y][x] = static_cast<std::uint8_t>((x * 7 + y * 13) % 0x90);
  }
  return BuildIndexedPicture(l);
}

TEST(FailingHostRead, DeliversNothingAndEndsTheData) {
  const BuiltPicture pic = Picture();
  ASSERT_GT(pic.bytes.size(), 2u * kWindowSize);
  const std::vector<Bytes> reference = DecodeLines(pic.bytes, kFileIdPict2);
  ASSERT_EQ(reference.size(), 100u);
  for (const BadRead& bad : kBadReads) {
    for (int at : {0, 1, 2}) {
      SCOPED_TRACE(std::string(bad.name) + " at read " + std::to_string(at));
      g_badReadAt = at;
      g_bad = &bad;
      TestHost host(pic.bytes);
      host.file().procs.pRead = ScribblingRead;
      g_seek = host.file().procs.pSeek;
      host.file().procs.pSeek = SeekAfterTheEnd;
      g_ended = g_readAfterEnd = false;
      const TestHost::Result r = host.DecodeAll(kFileIdPict2);
      // Nothing is read after the bad read until a seek, and nothing walks
      // on through the file: a few reads for a file of three blocks.
      EXPECT_FALSE(g_readAfterEnd);
      EXPECT_LE(host.file().reads, 8);
      if (at == 0) {
        EXPECT_EQ(r.open, -7);  // no byte of the picture at all
        continue;
      }
      ASSERT_EQ(r.open, 0);
      ASSERT_EQ(r.lines.size(), 100u);
      // Rows wholly before the failing block come through; no line holds a
      // byte the host scribbled.
      const std::uint32_t cut = static_cast<std::uint32_t>(at) * kWindowSize;
      for (std::size_t y = 0; y < r.lines.size(); ++y) {
        SCOPED_TRACE("line " + std::to_string(y));
        EXPECT_EQ(std::count(r.lines[y].begin(), r.lines[y].end(), kScribble), 0);
        if (pic.rowOffsets[y] + 200 <= cut) {
          EXPECT_EQ(r.lines[y], reference[y]);
        }
      }
    }
  }
  g_badReadAt = -1;
}

// A restore after a failing read seeks and reads afresh, so a host whose
// read failed once gets the rest of the picture on the next try.
TEST(FailingHostRead, ASeekAfterItReadsAgain) {
  const BuiltPicture pic = Picture();
  const std::vector<Bytes> reference = DecodeLines(pic.bytes, kFileIdPict2);
  const BadRead bad = kBadReads[0];
  g_bad = &bad;
  g_badReadAt = 1;
  TestHost host(pic.bytes);
  host.file().procs.pRead = ScribblingRead;
  g_seek = host.file().procs.pSeek;
  host.file().procs.pSeek = SeekAfterTheEnd;
  g_ended = g_readAfterEnd = false;
  host.breakResult = [](int lines) { return std::uint16_t{lines == 1}; };
  ASSERT_EQ(host.Open(kFileIdPict2), 0);
  ASSERT_EQ(host.Section(), 0);
  ASSERT_EQ(host.Read(), 0);  // stops after the first line
  VwStreamTell(host.wrapper(), host.proc());
  view_pict_save rec{};
  VwGetData(&rec, host.proc());
  host.breakResult = [](int) { return std::uint16_t{0}; };
  ASSERT_EQ(host.Read(), 0);  // on through the failing read to the end
  host.events.clear();
  VwSetData(&rec, host.proc());
  VwStreamSeek(host.wrapper(), host.proc());
  ASSERT_EQ(host.Read(), 0);
  const std::vector<Bytes> lines = host.Lines();
  ASSERT_EQ(lines.size(), 99u);
  for (std::size_t y = 0; y < lines.size(); ++y) EXPECT_EQ(lines[y], reference[y + 1]) << "line " << y + 1;
  g_badReadAt = -1;
}

}  // namespace
}  // namespace pictest
