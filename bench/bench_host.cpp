#include "bench_host.h"

#include <algorithm>
#include <cstring>

#include "platform/global_memory.h"

namespace pictbench {

namespace {

IOERR MemClose(HIOFILE) { return 0; }

IOERR MemRead(HIOFILE h, std::uint8_t* buf, std::uint32_t want, std::uint32_t* got) {
  auto* f = static_cast<MemoryHostFile*>(h);
  const std::uint32_t left = f->pos < f->size ? f->size - f->pos : 0;
  const std::uint32_t n = std::min(want, left);
  if (n > 0) std::memcpy(buf, f->data + f->pos, n);
  f->pos += n;
  *got = n;
  return 0;
}

IOERR MemSeek(HIOFILE h, std::uint16_t origin, std::int32_t offset) {
  auto* f = static_cast<MemoryHostFile*>(h);
  const std::int64_t base = origin == 1 ? f->pos : origin == 2 ? f->size : 0;
  const std::int64_t to = base + offset;
  if (to < 0) return 1;
  f->pos = static_cast<std::uint32_t>(to);
  return 0;
}

IOERR MemTell(HIOFILE h, std::uint32_t* pos) {
  *pos = static_cast<MemoryHostFile*>(h)->pos;
  return 0;
}

struct Callbacks {
  static void SectionInfo(std::uint32_t, std::uint32_t, std::uint32_t, void*, void*) {}
  static void BitmapHeader(SOBITMAPHEADER*, void*, void*) {}
  static std::uint16_t ScanLine(std::uint8_t* line, void* u1, void*) {
    static_cast<BenchHost*>(u1)->TakeLine(line);
    return 0;
  }
  static std::uint16_t Break(std::uint16_t kind, std::uint32_t, void* u1, void* u2) {
    if (kind == kSectionEndBreak) static_cast<DecodeStats*>(u2)->sectionEnded = true;
    return kind == kScanLineBreak ? static_cast<BenchHost*>(u1)->ScanLineBreak() : 0;
  }
  static void BailOut(std::uint16_t, void*, void* u2) { static_cast<DecodeStats*>(u2)->bailedOut = true; }
};

template <typename F>
VWPROC AsProc(F* f) {
  return reinterpret_cast<VWPROC>(f);
}

}  // namespace

std::uint32_t TouchLine(const std::uint8_t* line, std::size_t n) {
  // Eight bytes at a time, so the host's share stays small next to the
  // filter's; every byte still reaches the sum.
  std::uint64_t sum = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, line + i, 8);
    sum += w;
  }
  for (; i < n; ++i) sum += line[i];
  return static_cast<std::uint32_t>(sum ^ (sum >> 32));
}

BenchHost::BenchHost() {
  file_.procs = {MemClose, MemRead, nullptr, MemSeek, MemTell, nullptr, nullptr};
  proc_ = VwAllocProc();
  VwLocalUp(&file_, &wrapper_, proc_);
  VwSetSoRtn(18, AsProc(Callbacks::SectionInfo), proc_);
  VwSetSoRtn(26, AsProc(Callbacks::BitmapHeader), proc_);
  VwSetSoRtn(30, AsProc(Callbacks::ScanLine), proc_);
  VwSetSoRtn(5, AsProc(Callbacks::Break), proc_);
  VwSetSoRtn(20, AsProc(Callbacks::BailOut), proc_);
}

BenchHost::~BenchHost() {
  void* back = nullptr;
  VwLocalDown(wrapper_, &back, proc_);
  VwFreeProc(proc_);
}

void BenchHost::TakeLine(const std::uint8_t* line) {
  stats_.checksum += TouchLine(line, lineLength_);
  stats_.lineBytes += lineLength_;
  if (stats_.lines++ == 0) {
    const view_pict_data& d = proc_->VwData;
    stats_.streamBlocks = platform::LiveAllocations() - baseBlocks_;
    stats_.streamBytes = platform::GlobalSize(d.fp.hMemory) + platform::GlobalSize(d.hData);
  } else {
    // Nothing may be allocated while decoding.
    stats_.streamBlocks = std::max(stats_.streamBlocks, platform::LiveAllocations() - baseBlocks_);
  }
}

std::uint16_t BenchHost::ScanLineBreak() {
  return stopEvery_ != 0 && ++breaks_ % stopEvery_ == 0 ? 1 : 0;
}

DecodeStats BenchHost::DecodeStopping(const std::vector<std::uint8_t>& picture, std::int16_t fileId,
                                      std::uint32_t stopEvery) {
  stopEvery_ = stopEvery;
  breaks_ = 0;
  const DecodeStats s = Decode(picture, fileId);
  stopEvery_ = 0;
  return s;
}

DecodeStats BenchHost::Decode(const std::vector<std::uint8_t>& picture, std::int16_t fileId) {
  stats_ = DecodeStats{};
  file_.data = picture.data();
  file_.size = static_cast<std::uint32_t>(picture.size());
  file_.pos = 0;
  VwSetUser(this, &stats_, proc_);
  baseBlocks_ = platform::LiveAllocations();
  SOFILTERINFO info{};
  stats_.open = VwStreamOpen(wrapper_, fileId, nullptr, &info, proc_);
  if (stats_.open != 0) return stats_;
  const SOBITMAPHEADER& h = proc_->VwData.HeaderInfo;
  lineLength_ = (static_cast<std::size_t>(h.wImageWidth) * h.wBitsPerPixel + 7) / 8;
  VwStreamSection(wrapper_, proc_);
  // A host that never stops gets the image from one read; the bound only
  // guards against reads that return early, and is past the most lines a
  // picture can have.
  for (int guard = 0; guard < 1 << 17 && !stats_.sectionEnded && !stats_.bailedOut; ++guard) {
    VwStreamRead(wrapper_, proc_);
  }
  VwStreamClose(wrapper_, proc_);
  return stats_;
}

}  // namespace pictbench
