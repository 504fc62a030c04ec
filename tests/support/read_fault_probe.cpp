#include "support/read_fault_probe.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "pict/byte_reader.h"

#if defined(__SANITIZE_ADDRESS__)
#define PICTEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTEST_ASAN 1
#endif
#endif
#if defined(PICTEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace pictest {

namespace {

struct Guard {
  IOREADPROC read = nullptr;
  IOSEEKPROC seek = nullptr;
  std::vector<int> seeksAfterReads;
  std::vector<std::uint32_t> readOffsets;
};

std::map<const MemoryFile*, Guard>& Guards() {
  static std::map<const MemoryFile*, Guard> guards;
  return guards;
}

IOERR GuardedRead(HIOFILE h, std::uint8_t* buf, std::uint32_t want, std::uint32_t* got) {
  auto* f = static_cast<MemoryFile*>(h);
  Guard& g = Guards().at(f);
  g.readOffsets.push_back(f->pos);
#if defined(PICTEST_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(buf, want);
#endif
  const IOERR err = g.read(h, buf, want, got);
#if defined(PICTEST_ASAN)
  const std::uint32_t n = std::min(*got, want);
  ASAN_POISON_MEMORY_REGION(buf + n, want - n);
#endif
  return err;
}

IOERR GuardedSeek(HIOFILE h, std::uint16_t origin, std::int32_t offset) {
  auto* f = static_cast<MemoryFile*>(h);
  Guard& g = Guards().at(f);
  g.seeksAfterReads.push_back(f->reads);
  return g.seek(h, origin, offset);
}

// The scan-line routine the test host installed, and where its lines' row
// ends go while DecodeMapped runs.
SoRoutine<std::uint16_t, std::uint8_t*> g_hostScanLine = nullptr;
std::vector<std::uint32_t>* g_rowEnds = nullptr;
int g_linesSeen = 0;

std::uint16_t NotingScanLine(std::uint8_t* line, void* u1, void* u2) {
  auto* host = static_cast<TestHost*>(u1);
  if (g_rowEnds != nullptr) g_rowEnds->push_back(CurrentPosition(host->proc()));
  ++g_linesSeen;
  return g_hostScanLine(line, u1, u2);
}

// Records a break as the test host does, but counts the lines as they come
// instead of over all events at every break, which long pictures cannot afford.
std::uint16_t CountingBreak(std::uint16_t kind, std::uint32_t arg, void* u1, void*) {
  auto* host = static_cast<TestHost*>(u1);
  OutputEvent e;
  e.kind = OutputEvent::kBreak;
  e.a = kind;
  e.b = arg;
  host->events.push_back(std::move(e));
  return kind == kScanLineBreak ? host->breakResult(g_linesSeen) : std::uint16_t{0};
}

}  // namespace

void GuardReads(MemoryFile& file) {
  Guard& g = Guards()[&file];
  if (g.read == nullptr) {
    g.read = file.procs.pRead;
    g.seek = file.procs.pSeek;
  }
  g.seeksAfterReads.clear();
  g.readOffsets.clear();
  file.procs.pRead = GuardedRead;
  file.procs.pSeek = GuardedSeek;
}

const std::vector<int>& SeeksAfterReads(const MemoryFile& file) { return Guards().at(&file).seeksAfterReads; }
const std::vector<std::uint32_t>& ReadOffsets(const MemoryFile& file) { return Guards().at(&file).readOffsets; }

MappedDecode DecodeMapped(TestHost& host, std::int16_t fileId) {
  MappedDecode out;
  auto& slot = host.proc()->SoRtns.SOPutScanLineData;
  if (slot != NotingScanLine) {
    g_hostScanLine = slot;
    slot = NotingScanLine;
  }
  host.proc()->SoRtns.SOPutBreak = CountingBreak;
  g_rowEnds = &out.rowEnds;
  g_linesSeen = 0;
  out.result = host.DecodeAll(fileId);
  g_rowEnds = nullptr;
  out.header = host.data().HeaderInfo;
  out.rowBytes = host.data().rowBytes;
  return out;
}

MappedDecode DecodeWithRowEnds(const Bytes& file, std::int16_t fileId) {
  TestHost host(file);
  GuardReads(host.file());
  MappedDecode d = DecodeMapped(host, fileId);
  // The rowBytes of the first band, not of the last one read.
  TestHost first(file);
  first.Open(fileId);
  d.rowBytes = first.data().rowBytes;
  return d;
}

::testing::AssertionResult DeliversWhatTheCutLeaves(const MappedDecode& full, std::uint32_t cutAt,
                                                    const MappedDecode& cut) {
  const TestHost::Result& f = full.result;
  const TestHost::Result& c = cut.result;
  std::ostringstream why;
  why << "data cut at " << cutAt << ": ";
  if (f.open != 0) {
    if (c.open == f.open) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why.str() << "open " << c.open << ", uncut " << f.open;
  }
  const std::uint32_t firstRowEnd = full.rowEnds.empty() ? UINT32_MAX : full.rowEnds.front();
  if (c.open == -7 && cutAt < firstRowEnd) return ::testing::AssertionSuccess();
  if (c.open != 0) return ::testing::AssertionFailure() << why.str() << "open gave " << c.open;
  // The cut may end the image early: only bands the data reaches count.
  SOBITMAPHEADER cutHeader = cut.header;
  cutHeader.wImageLength = full.header.wImageLength;
  if (cutAt >= firstRowEnd && std::memcmp(&cutHeader, &full.header, sizeof full.header) != 0) {
    return ::testing::AssertionFailure() << why.str() << "the bitmap header changed";
  }
  if (cut.header.wImageLength > full.header.wImageLength) {
    return ::testing::AssertionFailure() << why.str() << cut.header.wImageLength << " lines, uncut "
                                         << full.header.wImageLength;
  }
  std::size_t intact = 0;
  while (intact < full.rowEnds.size() && full.rowEnds[intact] <= cutAt) ++intact;
  for (std::size_t i = 0; i < std::min(intact, c.lines.size()); ++i) {
    if (c.lines[i] != f.lines[i]) return ::testing::AssertionFailure() << why.str() << "line " << i << " differs";
  }
  if (c.bailedOut) {
    if (full.rowBytes <= 250) {
      return ::testing::AssertionFailure() << why.str() << "bail-out without 16-bit row counts";
    }
    if (c.lines.size() < intact) {
      return ::testing::AssertionFailure() << why.str() << "bail-out at intact line " << c.lines.size();
    }
    if (c.sectionEndBreaks != 0) return ::testing::AssertionFailure() << why.str() << "section end after bail-out";
  } else {
    if (c.lines.size() != cut.header.wImageLength) {
      return ::testing::AssertionFailure() << why.str() << c.lines.size() << " lines of "
                                           << cut.header.wImageLength;
    }
    if (c.sectionEndBreaks != 1) {
      return ::testing::AssertionFailure() << why.str() << c.sectionEndBreaks << " section ends";
    }
  }
  // From the row the cut falls in on, blank lines only: no line carries a
  // byte that was not in the file.
  for (std::size_t i = intact; i < c.lines.size(); ++i) {
    const Bytes& line = c.lines[i];
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (line[k] != 0) {
        return ::testing::AssertionFailure() << why.str() << "line " << i << " byte " << k << " is "
                                             << int{line[k]} << ", not from the data";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace pictest
