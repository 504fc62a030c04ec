#include "pict/byte_reader.h"

#include "common/host_file.h"
#include "platform/global_memory.h"

namespace {

HIOFILE HostFile(PROCtag* hProc) {
  return static_cast<VXIO*>(hProc->VwData.hFile)->hFile;
}

// Fills the window, asking again after a short read: a pipe or a network
// stream hands over what it has. Only a read that delivers nothing, fails or
// claims more than was asked ends the data; those deliver nothing themselves.
void ReadBlock(PROCtag* hProc) {
  FP& fp = hProc->VwData.fp;
  std::uint16_t filled = 0;
  while (filled < kWindowSize) {
    const auto want = static_cast<std::uint16_t>(kWindowSize - filled);
    std::uint16_t got = 0;
    if (VwBlockRead(HostFile(hProc), fp.lpMemory + filled, want, &got) != 0 || got == 0 || got > want) break;
    filled = static_cast<std::uint16_t>(filled + got);
  }
  fp.blocksize = static_cast<std::int16_t>(filled);
}

}  // namespace

std::int16_t PictFilBuf(PROCtag* hProc) {
  FP& fp = hProc->VwData.fp;
  // Keep count just below zero however often the end is asked for, so it can
  // never wrap back to a positive value.
  if (fp.count < -1) fp.count = -1;
  if (fp.blocksize < kWindowSize) return -1;
  // A window past 4 GiB would wrap the position: treat it as the end.
  if (fp.blockoffset > UINT32_MAX - kWindowSize) return -1;
  fp.blockoffset += kWindowSize;
  ReadBlock(hProc);
  if (fp.blocksize <= 0) return -1;
  fp.count = static_cast<std::int16_t>(fp.blocksize - 1);
  fp.chptr = fp.lpMemory + 1;
  return fp.lpMemory[0];
}

std::uint16_t GetInt(PROCtag* hProc) { return ReadWordOf(hProc); }

std::uint32_t GetLong(PROCtag* hProc) { return ReadLongOf(hProc); }

void SkipBytes(PROCtag* hProc, std::uint32_t n) {
  while (n > 0) {
    const std::int32_t avail = BytesInWindow(hProc);
    if (avail > 0) {
      const std::int32_t take = n < static_cast<std::uint32_t>(avail) ? static_cast<std::int32_t>(n) : avail;
      TakeFromWindow(hProc, take);
      n -= static_cast<std::uint32_t>(take);
      continue;
    }
    GetByte(hProc);
    if (AtEndOfData(hProc)) return;
    --n;
  }
}

void SkipAhead(PROCtag* hProc, std::uint32_t n) {
  const FP& fp = hProc->VwData.fp;
  const std::uint32_t here = CurrentPosition(hProc);
  if (fp.blocksize == kWindowSize && n >= static_cast<std::uint32_t>(BytesInWindow(hProc)) + kWindowSize &&
      here <= UINT32_MAX - n) {
    PictSeek(here + n, 0, hProc);
    return;
  }
  SkipBytes(hProc, n);
}

std::int16_t PictSeek(std::uint32_t Offset, std::uint16_t Origin, PROCtag* hProc) {
  FP& fp = hProc->VwData.fp;
  if (fp.blocksize <= 0) return -1;
  if (Origin == 1) Offset += CurrentPosition(hProc);
  std::uint32_t start = fp.blockoffset - static_cast<std::uint32_t>(kWindowSize);
  const auto size = static_cast<std::uint32_t>(fp.blocksize);
  if (start <= Offset && Offset < start + size) {
    const std::uint32_t into = Offset - start;
    fp.count = static_cast<std::int16_t>(size - into);
    fp.chptr = fp.lpMemory + into;
    VwBlockSeek(HostFile(hProc), static_cast<std::int32_t>(fp.blockoffset), kSeekFromStart);
    return 0;
  }
  fp.blockoffset = Offset & ~static_cast<std::uint32_t>(kWindowSize - 1);
  fp.blocksize = kWindowSize;
  VwBlockSeek(HostFile(hProc), static_cast<std::int32_t>(fp.blockoffset), kSeekFromStart);
  fp.blockoffset += kWindowSize;
  ReadBlock(hProc);
  if (fp.blocksize <= 0) {
    // The window now holds nothing: bytes left from the old one must not be
    // handed out as if they lay at the new position.
    fp.count = -1;
    return -1;
  }
  start = fp.blockoffset - static_cast<std::uint32_t>(kWindowSize);
  const std::uint32_t into = Offset - start;  // below 8192
  fp.count = static_cast<std::int16_t>(fp.blocksize - static_cast<std::int32_t>(into));
  // Past the delivered bytes count is negative and chptr is never read.
  fp.chptr = fp.lpMemory + into;
  return 0;
}

bool PlaceInWindow(std::uint32_t Offset, PROCtag* hProc) {
  FP& fp = hProc->VwData.fp;
  if (fp.blocksize <= 0) return false;
  const std::uint32_t start = fp.blockoffset - static_cast<std::uint32_t>(kWindowSize);
  const auto size = static_cast<std::uint32_t>(fp.blocksize);
  if (Offset < start || Offset - start >= size) return false;
  const std::uint32_t into = Offset - start;
  fp.count = static_cast<std::int16_t>(size - into);
  fp.chptr = fp.lpMemory + into;
  return true;
}

std::uint32_t AllocateMemory(void** h, std::uint8_t** lp, std::uint32_t Size, std::uint16_t* Ok,
                             PROCtag*) {
  *h = platform::GlobalAlloc(platform::GMEM_MOVEABLE, Size);
  if (*h == nullptr) return 0xFFFFFFFFu;
  *lp = static_cast<std::uint8_t*>(platform::GlobalLock(*h));
  if (*lp == nullptr) {
    platform::GlobalFree(*h);
    return 0xFFFFFFFFu;
  }
  *Ok = 1;
  return 0;
}

void ReleaseMemory(void** h, std::uint16_t* Ok) {
  if (*Ok != 1) return;
  platform::GlobalUnlock(*h);
  platform::GlobalFree(*h);
  *Ok = 0;
}

std::int16_t PictReturnTo(std::uint32_t Offset, PROCtag* hProc) {
  FP& fp = hProc->VwData.fp;
  if (fp.blocksize <= 0) {
    // A read that found no bytes at all (a file whose length is a multiple
    // of the window, read to its end) leaves a window PictSeek will not move.
    // A saved position must stay reachable: start from a fresh window, which
    // makes PictSeek read the block that holds it.
    fp.blocksize = kWindowSize;
    fp.blockoffset = 0;
    fp.count = 0;
    fp.chptr = fp.lpMemory;
  }
  return PictSeek(Offset, 0, hProc);
}

// Copying the record out is part of saving a place, which a host may do
// inside its break routine; copying one in mid-read is not.
VW_ENTRY void VW_CALL VwGetData(view_pict_save* pSaveData, PROCtag* hProc) {
  if (pSaveData == nullptr || (InsideHostCall(hProc) && hProc->wHostCall != kInBreak)) return;
  std::memcpy(pSaveData, &hProc->VwData.PictSave, sizeof(view_pict_save));
}

VW_ENTRY void VW_CALL VwSetData(view_pict_save* pSaveData, PROCtag* hProc) {
  if (pSaveData == nullptr || InsideHostCall(hProc)) return;
  std::memcpy(&hProc->VwData.PictSave, pSaveData, sizeof(view_pict_save));
}
