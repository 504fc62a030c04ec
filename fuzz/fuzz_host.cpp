#include "fuzz/fuzz_host.h"

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else  // mingw-w64 has no sanitizers
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/filter_instance.h"
#include "common/host_file.h"
#include "platform/global_memory.h"

namespace pictfuzz {
namespace {

constexpr std::uint32_t kMaxReadCalls = kMaxLines + 64;

// A small generator for the careless host's choices.
std::uint32_t Next(std::uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state >> 8;
}

// How a careless host's failing read misbehaves.
enum class BadRead : std::uint8_t { kNone, kErrorAllOnes, kOverReport, kErrorRandomCount };

struct HostFile {
  HOSTFILEPROCS procs;  // first: the filter finds the procedures here
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t pos = 0;
  int reads = 0;
  int failReadAt = -1;
  std::uint32_t failReadBytes = 0;
  bool failSeeks = false;
  // The careless host's faults.
  BadRead badRead = BadRead::kNone;
  int badReadAt = -1;
  bool shortReads = false;
  std::uint32_t rng = 0;
  int calls = 0;              // reads and seeks
  bool ended = false;         // since the latest seek a read gave nothing or failed
  bool readAfterEnd = false;  // ... and the filter read again all the same
};

IOERR FileClose(HIOFILE) { return 0; }

IOERR FileRead(HIOFILE h, std::uint8_t* buf, std::uint32_t want, std::uint32_t* got) {
  auto* f = static_cast<HostFile*>(h);
  ++f->calls;
  if (f->ended) f->readAfterEnd = true;
  const int index = f->reads++;
  const bool fail = index == f->failReadAt;
  std::uint32_t n = f->pos < f->size ? std::min(want, f->size - f->pos) : 0;
  if (fail) n = std::min(n, f->failReadBytes);
  if (f->shortReads && n > 1) n = 1 + Next(f->rng) % n;
  // Beyond the bytes this read delivered the buffer holds nothing of the
  // file, also when it delivered none: under AddressSanitizer any look at
  // them is reported.
  ASAN_UNPOISON_MEMORY_REGION(buf, want);
  if (index == f->badReadAt && f->badRead != BadRead::kNone) {
    // Nothing placed, whatever is reported: a stale byte handed out shows.
    ASAN_POISON_MEMORY_REGION(buf, want);
    f->ended = true;
    switch (f->badRead) {
      case BadRead::kErrorAllOnes: *got = 0xFFFFFFFFu; return 1;
      case BadRead::kOverReport: *got = want + 1 + Next(f->rng) % 0x10000u; return 0;
      default: *got = Next(f->rng) * 257u; return 1;
    }
  }
  if (n > 0) std::memcpy(buf, f->data + f->pos, n);
  ASAN_POISON_MEMORY_REGION(buf + n, want - n);
  f->pos += n;
  *got = n;
  if (fail || n == 0) f->ended = true;
  return fail ? 1 : 0;
}

IOERR FileSeek(HIOFILE h, std::uint16_t, std::int32_t offset) {
  auto* f = static_cast<HostFile*>(h);
  ++f->calls;
  f->ended = false;
  if (f->failSeeks) return 1;
  f->pos = static_cast<std::uint32_t>(offset);
  return 0;
}

IOERR FileTell(HIOFILE h, std::uint32_t* pos) {
  *pos = static_cast<HostFile*>(h)->pos;
  return 0;
}

struct Host {
  PROCtag* proc = nullptr;
  std::string fault;
  std::uint32_t stopEvery = 0;
  std::uint32_t scanLineBreaks = 0;
  std::uint32_t lineBytes = 0;
  std::uint32_t imageLength = 0;
  std::uint32_t expectLines = 0;  // lines the section end must follow, counted as `lines`
  std::uint32_t outputCalls = 0;  // every output routine call
  std::uint32_t lines = 0;       // since the open, or the restored position
  std::uint32_t totalLines = 0;  // every line received
  std::uint64_t totalBytes = 0;
  std::uint32_t paletteEntries = 0;
  bool inPalette = false;
  bool sectionInfo = false;
  bool header = false;
  bool stopped = false;
  bool capped = false;
  bool sectionEnded = false;
  bool bailedOut = false;
  std::uint32_t checksum = 0;

  void Fault(const char* what) {
    if (fault.empty()) fault = what;
  }
};

int g_user2;  // the second user value; only its address matters

Host* HostOf(void* u1, void* u2) {
  // Without the right user values the host cannot even record the fault.
  if (u1 == nullptr || u2 != &g_user2) std::abort();
  return static_cast<Host*>(u1);
}

void OnSectionInfo(std::uint32_t, std::uint32_t, std::uint32_t, void* u1, void* u2) {
  Host* h = HostOf(u1, u2);
  ++h->outputCalls;
  if (h->sectionInfo) h->Fault("second section announcement");
  h->sectionInfo = true;
}

void OnBitmapHeader(SOBITMAPHEADER* hdr, void* u1, void* u2) {
  Host* h = HostOf(u1, u2);
  ++h->outputCalls;
  if (!h->sectionInfo) h->Fault("bitmap header before the section announcement");
  const std::uint32_t bpp = hdr->wBitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) h->Fault("bitmap header with odd depth");
  if (hdr->wStructSize != sizeof(SOBITMAPHEADER)) h->Fault("bitmap header size");
  h->lineBytes = static_cast<std::uint32_t>((static_cast<std::uint64_t>(hdr->wImageWidth) * bpp + 7) / 8);
  h->imageLength = hdr->wImageLength;
  h->expectLines = hdr->wImageLength;
  h->header = true;
}

void OnStartPalette(void* u1, void* u2) {
  Host* h = HostOf(u1, u2);
  ++h->outputCalls;
  if (!h->header || h->inPalette) h->Fault("palette out of order");
  h->inPalette = true;
}

void OnPaletteEntry(char, char, char, void* u1, void* u2) {
  Host* h = HostOf(u1, u2);
  ++h->outputCalls;
  if (!h->inPalette) h->Fault("palette entry outside a palette");
  ++h->paletteEntries;
}

void OnEndPalette(void* u1, void* u2) {
  Host* h = HostOf(u1, u2);
  ++h->outputCalls;
  if (!h->inPalette) h->Fault("palette end without a start");
  h->inPalette = false;
}

std::uint16_t OnScanLine(std::uint8_t* line, void* u1, void* u2) {
  Host* h = HostOf(u1, u2);
  ++h->outputCalls;
  if (!h->header || h->inPalette) h->Fault("scan line before the bitmap header");
  if (h->sectionEnded) h->Fault("scan line after the section end");
  if (line != h->proc->VwData.lpData) h->Fault("scan line not in the scan-line buffer");
  // Read the whole line as a host would, so a short buffer shows.
  std::uint32_t sum = h->checksum;
  for (std::uint32_t i = 0; i < h->lineBytes; ++i) sum = sum * 31u + line[i];
  h->checksum = sum;
  ++h->lines;
  ++h->totalLines;
  h->totalBytes += h->lineBytes;
  return 0;
}

std::uint16_t OnBreak(std::uint16_t kind, std::uint32_t arg, void* u1, void* u2) {
  Host* h = HostOf(u1, u2);
  ++h->outputCalls;
  if (arg != 0) h->Fault("break with a nonzero argument");
  if (h->sectionEnded) h->Fault("break after the section end");
  if (kind == kSectionEndBreak) {
    if (h->lines != h->expectLines) h->Fault("section ended after a line count other than the header's");
    h->sectionEnded = true;
    return 0;
  }
  if (kind != kScanLineBreak) {
    h->Fault("unknown break kind");
    return 0;
  }
  if (h->lines > h->expectLines) h->Fault("more lines than the header announced");
  if (h->totalLines >= kMaxLines || h->totalBytes >= kMaxLineBytes) {
    h->capped = true;
    return 1;
  }
  ++h->scanLineBreaks;
  if (h->stopEvery != 0 && h->scanLineBreaks % h->stopEvery == 0) {
    h->stopped = true;
    return 1;
  }
  return 0;
}

void OnBailOut(std::uint16_t code, void* u1, void* u2) {
  Host* h = HostOf(u1, u2);
  ++h->outputCalls;
  if (code != 1) h->Fault("bail-out with a code other than 1");
  if (h->bailedOut) h->Fault("second bail-out");
  h->bailedOut = true;
}

template <typename F>
VWPROC AsProc(F* f) {
  return reinterpret_cast<VWPROC>(f);
}

std::int16_t FileIdOf(std::uint8_t control) {
  switch (control & 3u) {
    case 0: return 1510;
    case 1: return 1506;
    default: return 5004;
  }
}

// What a careless host does beyond the plain life cycle.
struct Careless {
  bool on = false;
  bool misuse = false;      // stream entries where no stream is open
  bool reopen = false;      // a second open without a close
  std::uint32_t extraReads = 0;
  std::uint8_t restore = 0;  // 0: the saved record; 1 random, 2 moved, 3 foreign
  std::uint32_t rng = 0;
};

// Every stream entry without an open stream fails and calls no host routine.
// The eight output routines the filter calls, installed by number.
void InstallRoutines(const VWRTNS& rtns, PROCtag* p) {
  rtns.SetSoRtn(18, AsProc(OnSectionInfo), p);
  rtns.SetSoRtn(26, AsProc(OnBitmapHeader), p);
  rtns.SetSoRtn(27, AsProc(OnStartPalette), p);
  rtns.SetSoRtn(28, AsProc(OnPaletteEntry), p);
  rtns.SetSoRtn(29, AsProc(OnEndPalette), p);
  rtns.SetSoRtn(30, AsProc(OnScanLine), p);
  rtns.SetSoRtn(5, AsProc(OnBreak), p);
  rtns.SetSoRtn(20, AsProc(OnBailOut), p);
}

void ExpectRefused(const VWRTNS& rtns, void* wrapper, Host& host, HostFile& file, const char* fault) {
  PROCtag* p = host.proc;
  const int calls = file.calls;
  const std::uint32_t outputs = host.outputCalls;
  bool refused = rtns.StreamRead(wrapper, p) == -1;
  refused &= rtns.StreamSection(wrapper, p) == -1;
  refused &= rtns.StreamTell(wrapper, p) == -1;
  view_pict_save rec{};
  rtns.GetData(&rec, p);
  rtns.SetData(&rec, p);
  refused &= rtns.StreamSeek(wrapper, p) == -1;
  refused &= rtns.StreamRead(wrapper, p) == -1;
  rtns.StreamClose(wrapper, p);
  if (!refused || file.calls != calls || host.outputCalls != outputs) host.Fault(fault);
}

// The lines a restored record says are left, as the filter bounds them by
// the header's height.
std::uint32_t LinesLeftIn(const view_pict_save& rec, std::uint32_t imageLength) {
  const std::uint32_t left = std::min<std::uint32_t>(rec.cLinesLeft, imageLength);
  return rec.fPrematureEndulation != 0 ? std::min<std::uint32_t>(rec.blankedImageLength, left) : left;
}

void RunForeignInstance(HostFile& main, std::int16_t fileId, Host& host, view_pict_save* rec);

// Reads until the section ends, the host bails out or the cap is reached,
// saving and later restoring the position where the control bytes say.
void ReadSection(const VWRTNS& rtns, void* wrapper, Host& host, FuzzOutcome& out,
                 std::uint32_t saveAtStop, std::uint32_t readOn, Careless& careless, HostFile& file,
                 std::int16_t fileId) {
  PROCtag* p = host.proc;
  view_pict_save saved{};
  std::uint32_t savedLines = 0;
  bool pending = false;
  std::uint32_t stops = 0;
  for (std::uint32_t call = 0; call < kMaxReadCalls; ++call) {
    host.stopped = false;
    const bool bailedBefore = host.bailedOut;
    const std::int16_t r = rtns.StreamRead(wrapper, p);
    const bool bailedNow = host.bailedOut && !bailedBefore;
    if (r != 0 && r != -1) host.Fault("read result other than 0 and -1");
    if ((r == -1) != bailedNow) host.Fault("read result disagrees with the bail-out");
    if (host.capped || !host.fault.empty()) return;
    const bool ended = host.sectionEnded || host.bailedOut;
    if (!ended && !host.stopped) {
      host.Fault("read returned without a stop, a section end or a bail-out");
      return;
    }
    if (pending && (ended || readOn-- == 0)) {
      rtns.SetData(&saved, p);
      rtns.StreamSeek(wrapper, p);
      if (careless.restore == 0) {
        host.lines = savedLines;
      } else {
        host.lines = 0;
        host.expectLines = LinesLeftIn(saved, host.imageLength);
      }
      host.sectionEnded = false;
      host.bailedOut = false;
      pending = false;
      out.restored = true;
      continue;
    }
    if (ended) return;
    if (++stops == saveAtStop && !out.restored) {
      rtns.StreamTell(wrapper, p);
      rtns.GetData(&saved, p);
      savedLines = host.lines;
      pending = true;
      switch (careless.restore) {
        case 1:
          for (std::size_t i = 0; i < sizeof saved; ++i) {
            reinterpret_cast<std::uint8_t*>(&saved)[i] = static_cast<std::uint8_t>(Next(careless.rng));
          }
          break;
        case 2:
          saved.SeekSpot = (Next(careless.rng) & 1) != 0 ? Next(careless.rng) % (file.size + 16u)
                                                         : Next(careless.rng) * 4099u;
          break;
        case 3:
          RunForeignInstance(file, fileId == 5004 ? 1506 : 5004, host, &saved);
          break;
        default:
          break;
      }
    }
  }
  host.Fault("no end after the most reads a host makes");
}

// After the section end every further read, also from a position saved
// there, sends one section-end break and nothing else.
void ReadPastTheEnd(const VWRTNS& rtns, void* wrapper, Host& host, std::uint32_t extraReads) {
  PROCtag* p = host.proc;
  rtns.StreamTell(wrapper, p);
  view_pict_save atEnd{};
  rtns.GetData(&atEnd, p);
  for (std::uint32_t i = 0; i <= extraReads && host.fault.empty(); ++i) {
    if (i == extraReads) {
      rtns.SetData(&atEnd, p);
      rtns.StreamSeek(wrapper, p);
    }
    const std::uint32_t lines = host.totalLines;
    const std::uint32_t breaks = host.scanLineBreaks;
    host.sectionEnded = false;
    if (rtns.StreamRead(wrapper, p) != 0) host.Fault("read after the end did not return 0");
    if (host.totalLines != lines || host.scanLineBreaks != breaks) host.Fault("read after the end sent lines");
    if (!host.sectionEnded) host.Fault("read after the end sent no section end");
  }
}

// A second instance over the same bytes read as another file type, stopped
// after its first line: its save record is foreign to the first instance.
void RunForeignInstance(HostFile& main, std::int16_t fileId, Host& host, view_pict_save* rec) {
  HostFile file;
  file.procs = main.procs;
  file.data = main.data;
  file.size = main.size;
  Host other;
  other.stopEvery = 1;
  VWRTNS rtns{};
  VwGetRtns(&rtns, 22);
  PROCtag* p = rtns.AllocProc();
  if (p == nullptr) return;
  other.proc = p;
  rtns.SetUser(&other, &g_user2, p);
  void* wrapper = nullptr;
  rtns.LocalUp(&file, &wrapper, p);
  if (wrapper != nullptr) {
    InstallRoutines(rtns, p);
    SOFILTERINFOtag info{};
    if (rtns.StreamOpen(wrapper, fileId, nullptr, &info, p) == 0) {
      rtns.StreamSection(wrapper, p);
      rtns.StreamRead(wrapper, p);
      rtns.StreamTell(wrapper, p);
      rtns.GetData(rec, p);
    }
    rtns.StreamClose(wrapper, p);
    void* back = nullptr;
    rtns.LocalDown(wrapper, &back, p);
  }
  rtns.FreeProc(p);
  if (!other.fault.empty()) host.Fault("the second instance saw a fault");
}

}  // namespace

FuzzOutcome RunFuzzInput(const std::uint8_t* data, std::size_t size) {
  FuzzOutcome out;
  if (size < kControlBytes || size - kControlBytes > UINT32_MAX) return out;
  const std::uint8_t c0 = data[0], c1 = data[1], c2 = data[2], c3 = data[3];
  std::size_t header = kControlBytes;
  Careless careless;
  HostFile file;
  if ((c0 & kCarelessHost) != 0) {
    if (size < kControlBytes + kCarelessControlBytes) return out;
    const std::uint8_t h0 = data[4], h1 = data[5], h2 = data[6], h3 = data[7];
    header += kCarelessControlBytes;
    careless.on = true;
    file.badRead = static_cast<BadRead>(h0 & 3u);
    file.badReadAt = h1 - 1;
    file.shortReads = (h0 & 0x04u) != 0;
    file.rng = h2 * 2654435761u + 1u;
    careless.misuse = (h0 & 0x08u) != 0;
    careless.reopen = (h0 & 0x10u) != 0;
    careless.extraReads = (h0 & 0x20u) != 0 ? 1u + (h3 >> 6) : 0u;
    careless.restore = h3 & 3u;
    careless.rng = h2 * 40503u + 7u;
  }

  file.procs = {FileClose, FileRead, nullptr, FileSeek, FileTell, nullptr, nullptr};
  file.data = data + header;
  file.size = static_cast<std::uint32_t>(size - header);
  file.failSeeks = (c0 & 0x20u) != 0;
  if ((c3 & 0x0Fu) != 0) {
    file.failReadAt = (c3 & 0x0F) - 1;
    file.failReadBytes = (c3 >> 4) * 512u;
  }

  const int liveBefore = platform::LiveAllocations();
  platform::FailAllocation((c0 >> 2) & 7);

  Host host;
  host.stopEvery = c1;
  VWRTNS rtns{};
  VwGetRtns(&rtns, 22);
  PROCtag* p = rtns.AllocProc();
  if (p != nullptr) {
    host.proc = p;
    rtns.SetUser(&host, &g_user2, p);
    void* wrapper = nullptr;
    rtns.LocalUp(&file, &wrapper, p);
    if (wrapper != nullptr) {
      InstallRoutines(rtns, p);
      if (careless.misuse) ExpectRefused(rtns, wrapper, host, file, "a stream entry before the open was not refused");
      SOFILTERINFOtag info{};
      const std::int16_t fileId = FileIdOf(c0);
      if (careless.reopen) {
        rtns.StreamOpen(wrapper, fileId, nullptr, &info, p);
        file.pos = 0;  // the host rewinds before it opens, as for the first
        file.ended = false;
      }
      out.openResult = rtns.StreamOpen(wrapper, fileId, nullptr, &info, p);
      if (out.openResult == 0) {
        if (rtns.StreamSection(wrapper, p) != 0) host.Fault("section start failed on an open stream");
        if (!host.header) host.Fault("no bitmap header at the section start");
        if (host.inPalette) host.Fault("palette not ended");
        if (host.fault.empty()) {
          ReadSection(rtns, wrapper, host, out, c2 & 0x0Fu, c2 >> 4, careless, file, fileId);
        }
        if (careless.extraReads != 0 && host.fault.empty() && host.sectionEnded && !host.bailedOut &&
            !host.capped) {
          ReadPastTheEnd(rtns, wrapper, host, careless.extraReads);
        }
      } else if (out.openResult != -6 && out.openResult != -7) {
        host.Fault("open result other than 0, -6 and -7");
      } else if (careless.misuse) {
        ExpectRefused(rtns, wrapper, host, file, "a stream entry after a failed open was not refused");
      }
      rtns.StreamClose(wrapper, p);
      if (careless.misuse) ExpectRefused(rtns, wrapper, host, file, "a stream entry after the close was not refused");
      void* back = nullptr;
      rtns.LocalDown(wrapper, &back, p);
      if (back != &file) host.Fault("unwrapping gave back another file object");
    }
    rtns.FreeProc(p);
  }
  platform::FailAllocation(0);
  if (platform::LiveAllocations() != liveBefore) host.Fault("global memory left allocated");
  if (file.readAfterEnd) host.Fault("the filter read on after a read that ended the data, without a seek");

  out.fault = host.fault;
  out.lines = host.totalLines;
  out.sectionEnded = host.sectionEnded;
  return out;
}

}  // namespace pictfuzz
