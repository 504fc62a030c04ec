// The byte count in front of every packed row.
#pragma once

#include <cstdint>

#include "pict/byte_source.h"

// The format gives rows over 250 bytes a 16-bit count and others one byte,
// but common writers switch above 200 bytes, or by the unpacked width. Two
// patterns that valid data cannot produce under the format's rule tell them
// apart; counts read that way are not checked against the limit.
// Returns false when a 16-bit count exceeds hiJackBailOut.
// Any byte source of the PackBits engine (pict/packbits_engine.h) will do.
template <typename Source>
inline bool ReadRowByteCount(Source* hProc, std::uint16_t rowBytes, std::uint32_t hiJackBailOut,
                             std::uint16_t* cBytes) {
  if (rowBytes > 250) {
    const std::uint16_t hi = GetByte(hProc);
    if (rowBytes <= 500 && hi >= 2 && hi <= 0xFF) {
      *cBytes = hi;  // a one-byte count: no row under 500 bytes needs 512
      return true;
    }
    const std::uint16_t lo = GetByte(hProc);
    *cBytes = static_cast<std::uint16_t>(hi * 256u + lo);
    return *cBytes <= hiJackBailOut;
  }
  const std::uint16_t c = GetByte(hProc);
  if (rowBytes > 200 && c == 0) {
    // No row of 201 bytes or more packs into none: this is a 16-bit count.
    *cBytes = GetByte(hProc);
    return true;
  }
  *cBytes = c;
  return true;
}

// Passes over one packed row whose byte count is cBytes, as the decoders
// consume it: a well-formed row fills its count exactly, and a row whose
// count is 0 still has one flag byte and its run (items of itemSize bytes).
template <typename Source>
inline void SkipPackedRow(Source* hProc, std::uint16_t cBytes, std::uint32_t itemSize) {
  if (cBytes != 0) {
    if (std::int32_t{cBytes} <= BytesInWindow(hProc)) {
      TakeFromWindow(hProc, cBytes);
    } else {
      SkipAhead(hProc, cBytes);
    }
    return;
  }
  const std::uint16_t f = GetByte(hProc);
  if ((f & 0x80u) == 0) {
    SkipBytes(hProc, (f + 1u) * itemSize);
  } else if (f != 0x80u) {
    SkipBytes(hProc, itemSize);
  }
}
