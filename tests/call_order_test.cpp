// Stream entries called in every state a careless host can leave an
// instance in. Without an open stream every entry fails and calls nothing of
// the host's; a further open first gives back what the previous one held.
#include <gtest/gtest.h>

#include "platform/global_memory.h"
#include "support/decoder_pictures.h"
#include "support/test_host.h"

namespace pictest {
namespace {

enum class State { kNeverOpened, kOpenFailedNoBitmap, kOpenFailedNoMemory, kOpen, kSectionSent, kEnded, kClosed };

const char* Name(State s) {
  switch (s) {
    case State::kNeverOpened: return "never opened";
    case State::kOpenFailedNoBitmap: return "open failed with -7";
    case State::kOpenFailedNoMemory: return "open failed with -6";
    case State::kOpen: return "open";
    case State::kSectionSent: return "section sent";
    case State::kEnded: return "ended";
    case State::kClosed: return "closed";
  }
  return "?";
}

// Two 8-bit bands of three rows, 16 bytes wide, with a palette: every entry
// has something to read, seek and send.
Bytes Picture() {
  IndexedPictureLayout l;
  l.rowBytes = 16;
  l.rows = PatternRows(6, 16, 3);
  l.bands = {3, 3};
  return BuildIndexedPicture(l).bytes;
}

Bytes NoBitmap() {
  PictureBuilder b(2);
  b.Start({0, 0, 4, 4});
  return b.EndPic().Take();
}

bool SectionEnded(const TestHost& host) {
  for (const OutputEvent& e : host.events) {
    if (e.kind == OutputEvent::kBreak && e.a == kSectionEndBreak) return true;
  }
  return false;
}

void Enter(TestHost& host, State s) {
  switch (s) {
    case State::kNeverOpened:
      return;
    case State::kOpenFailedNoBitmap: {
      Bytes keep = host.file().data;
      host.file().data = NoBitmap();
      ASSERT_EQ(host.Open(kFileIdPict2), -7);
      host.file().data = std::move(keep);
      return;
    }
    case State::kOpenFailedNoMemory:
      platform::FailAllocation(2);  // the scan-line buffer, after the read window
      ASSERT_EQ(host.Open(kFileIdPict2), -6);
      platform::FailAllocation(0);
      return;
    case State::kOpen:
      ASSERT_EQ(host.Open(kFileIdPict2), 0);
      return;
    case State::kSectionSent:
      ASSERT_EQ(host.Open(kFileIdPict2), 0);
      ASSERT_EQ(host.Section(), 0);
      return;
    case State::kEnded:
      ASSERT_EQ(host.Open(kFileIdPict2), 0);
      ASSERT_EQ(host.Section(), 0);
      ASSERT_EQ(host.Read(), 0);
      ASSERT_TRUE(SectionEnded(host));
      return;
    case State::kClosed:
      host.breakResult = [](int) { return std::uint16_t{1}; };
      ASSERT_EQ(host.Open(kFileIdPict2), 0);
      ASSERT_EQ(host.Section(), 0);
      ASSERT_EQ(host.Read(), 0);
      host.Close();
      host.breakResult = [](int) { return std::uint16_t{0}; };
      return;
  }
}

bool HasStream(State s) { return s == State::kOpen || s == State::kSectionSent || s == State::kEnded; }

enum class Entry { kSection, kRead, kTell, kSeek, kClose, kOpen };

struct Call {
  std::int16_t result = 0;
  int hostCalls = 0;  // file reads and seeks, and output routine calls
};

Call Make(TestHost& host, Entry e) {
  const int before = host.file().reads + static_cast<int>(host.file().seeks.size()) +
                     static_cast<int>(host.events.size());
  Call c;
  switch (e) {
    case Entry::kSection: c.result = host.Section(); break;
    case Entry::kRead: c.result = host.Read(); break;
    case Entry::kTell: c.result = VwStreamTell(host.wrapper(), host.proc()); break;
    case Entry::kSeek: c.result = VwStreamSeek(host.wrapper(), host.proc()); break;
    case Entry::kClose: host.Close(); break;
    case Entry::kOpen: {
      const std::vector<OutputEvent> keep = host.events;  // Open clears them
      c.result = host.Open(kFileIdPict2);
      host.events.insert(host.events.begin(), keep.begin(), keep.end());
      break;
    }
  }
  c.hostCalls = host.file().reads + static_cast<int>(host.file().seeks.size()) +
                static_cast<int>(host.events.size()) - before;
  return c;
}

struct Expected {
  std::int16_t result;
  bool callsHost;  // false: no host routine may be called; true: whatever the entry needs
};

// Without a stream: -1 and no host call, a close does nothing, an open works.
Expected ExpectedFor(State s, Entry e) {
  if (!HasStream(s)) {
    if (e == Entry::kClose) return {0, false};
    if (e == Entry::kOpen) return {0, true};
    return {-1, false};
  }
  if (e == Entry::kTell || e == Entry::kClose) return {0, false};
  return {0, true};
}

TEST(CallOrder, EveryEntryInEveryStateAnswersAsTheStateAllows) {
  const State states[] = {State::kNeverOpened, State::kOpenFailedNoBitmap, State::kOpenFailedNoMemory,
                          State::kOpen,        State::kSectionSent,        State::kEnded,
                          State::kClosed};
  const Entry entries[] = {Entry::kSection, Entry::kRead, Entry::kTell, Entry::kSeek, Entry::kClose, Entry::kOpen};
  const char* entryNames[] = {"VwStreamSection", "VwStreamRead", "VwStreamTell", "VwStreamSeek", "VwStreamClose",
                              "VwStreamOpen"};
  const int live = platform::LiveAllocations();
  for (State s : states) {
    for (Entry e : entries) {
      SCOPED_TRACE(std::string(entryNames[static_cast<int>(e)]) + " when " + Name(s));
      {
        TestHost host(Picture());
        Enter(host, s);
        if (HasFatalFailure()) return;
        const Expected want = ExpectedFor(s, e);
        const Call got = Make(host, e);
        EXPECT_EQ(got.result, want.result);
        if (!want.callsHost) {
          EXPECT_EQ(got.hostCalls, 0);
        }
        // Whatever came before, the stream entries still work after a fresh
        // open: nothing of an earlier state lingers.
        ASSERT_EQ(host.Open(kFileIdPict2), 0);
        EXPECT_EQ(host.DecodeAll(kFileIdPict2).lines.size(), 6u);
      }
      EXPECT_EQ(platform::LiveAllocations(), live) << "blocks left after the host's last close";
    }
  }
}

TEST(CallOrder, CloseAndAFailedOpenLeaveNoBufferBehind) {
  for (State s : {State::kOpenFailedNoBitmap, State::kOpenFailedNoMemory, State::kClosed}) {
    SCOPED_TRACE(Name(s));
    TestHost host(Picture());
    Enter(host, s);
    const view_pict_data& d = host.data();
    EXPECT_EQ(d.fp.hMemoryOK, 0);
    EXPECT_EQ(d.hDataOK, 0);
    EXPECT_EQ(d.fp.hMemory, nullptr);
    EXPECT_EQ(d.fp.lpMemory, nullptr);
    EXPECT_EQ(d.fp.chptr, nullptr);
    EXPECT_EQ(d.hData, nullptr);
    EXPECT_EQ(d.lpData, nullptr);
  }
}

TEST(CallOrder, ASecondOpenWithoutACloseReleasesTheFirstStreamsBuffers) {
  const int live = platform::LiveAllocations();
  {
    TestHost host(Picture());
    const int wrapped = platform::LiveAllocations();
    ASSERT_EQ(host.Open(kFileIdPict2), 0);
    const int open = platform::LiveAllocations();
    EXPECT_EQ(open - wrapped, 2);  // the read window and the scan-line buffer
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(host.Open(kFileIdPict2), 0);
      EXPECT_EQ(platform::LiveAllocations(), open);
    }
    // A failing reopen gives back the first stream's buffers as well.
    host.file().data = NoBitmap();
    EXPECT_EQ(host.Open(kFileIdPict2), -7);
    EXPECT_EQ(platform::LiveAllocations(), wrapped);
  }
  EXPECT_EQ(platform::LiveAllocations(), live);
}

// A seek before any open used to read through a null window.
TEST(CallOrder, SeekingARestoredRecordWithoutAStreamReadsNothing) {
  TestHost host(Picture());
  view_pict_save rec{};
  rec.SeekSpot = 600;
  rec.cLinesLeft = 3;
  VwSetData(&rec, host.proc());
  EXPECT_EQ(VwStreamSeek(host.wrapper(), host.proc()), -1);
  EXPECT_EQ(host.Read(), -1);
  EXPECT_EQ(host.file().reads, 0);
  EXPECT_TRUE(host.file().seeks.empty());
  EXPECT_TRUE(host.events.empty());
}

}  // namespace
}  // namespace pictest
