// The big-endian byte reader over the 8192-byte read window: the filter's
// byte source (pict/byte_source.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "common/filter_instance.h"
#include "pict/byte_source.h"

// Refills the window; the first byte of the new window, or 0xFFFF (-1).
std::int16_t PictFilBuf(PROCtag* hProc);

// The next byte (0..255), or 0xFFFF at the end of the data. Cheap enough for
// every pixel byte; the refill stays out of line.
inline std::uint16_t GetByte(PROCtag* hProc) {
  FP& fp = hProc->VwData.fp;
  if (--fp.count >= 0) return *fp.chptr++;
  return static_cast<std::uint16_t>(PictFilBuf(hProc));
}

std::uint16_t GetInt(PROCtag* hProc);
std::uint32_t GetLong(PROCtag* hProc);

// True between a successful stream open and the close, while the read
// window is held. Entries refuse every other state without calling the host.
inline bool StreamIsOpen(const PROCtag* hProc) { return hProc->VwData.fp.hMemoryOK == 1; }

// True once a read has found the end of the data.
inline bool AtEndOfData(const PROCtag* hProc) { return hProc->VwData.fp.count < 0; }

// File offset of the next byte GetByte delivers (modulo 2^32).
inline std::uint32_t CurrentPosition(const PROCtag* hProc) {
  const FP& fp = hProc->VwData.fp;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(fp.blocksize) - fp.count) +
         (fp.blockoffset - static_cast<std::uint32_t>(kWindowSize));
}

// Bytes that can be taken from the window without a refill.
inline std::int32_t BytesInWindow(const PROCtag* hProc) {
  const std::int16_t c = hProc->VwData.fp.count;
  return c > 0 ? c : 0;
}

// The next byte of the window.
inline const std::uint8_t* WindowBytes(const PROCtag* hProc) { return hProc->VwData.fp.chptr; }

// Takes n bytes known to be in the window (n <= BytesInWindow).
inline const std::uint8_t* TakeFromWindow(PROCtag* hProc, std::int32_t n) {
  FP& fp = hProc->VwData.fp;
  const std::uint8_t* p = fp.chptr;
  fp.chptr += n;
  fp.count = static_cast<std::int16_t>(fp.count - n);
  return p;
}

// Consumes n bytes, or up to the end of the data. Sequential reads only.
void SkipBytes(PROCtag* hProc, std::uint32_t n);

// Moves n bytes on, as SkipBytes does, except that blocks lying wholly
// between here and there are not read: the window is placed at the target.
void SkipAhead(PROCtag* hProc, std::uint32_t n);

// Places the window so the next byte is the file's byte Offset (Origin 1:
// relative to the current position). 0 when it stands there, -1 when not.
std::int16_t PictSeek(std::uint32_t Offset, std::uint16_t Origin, PROCtag* hProc);

// Places the next byte at file offset Offset when the window holds it, with
// no host call; false, changing nothing, when it does not.
bool PlaceInWindow(std::uint32_t Offset, PROCtag* hProc);

// PictSeek from any window state, also after a read that found no bytes at
// all, so that a position taken earlier stays reachable.
std::int16_t PictReturnTo(std::uint32_t Offset, PROCtag* hProc);

// Movable memory, locked at once. 0 on success, 0xFFFFFFFF on failure, in
// which case nothing stays allocated and *Ok is not written.
std::uint32_t AllocateMemory(void** h, std::uint8_t** lp, std::uint32_t Size, std::uint16_t* Ok,
                             PROCtag* hProc);
// Unlocks and frees a block taken with AllocateMemory while *Ok is 1.
void ReleaseMemory(void** h, std::uint16_t* Ok);
