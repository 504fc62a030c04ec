// The one PackBits engine. Every packed decoder is this run rule over a sink
// that says how an item is read and where it is placed.
//
// A sink provides:
//   static constexpr std::uint16_t kItemSize;   // bytes per item in the file
//   void Literal(PROCtag*, std::uint32_t n);    // read n items, place each
//   void Repeat(PROCtag*, std::uint32_t n);     // read one item, place it n times
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pict/byte_reader.h"

// Applies the run rule to one row whose byte count is cBytes. Every run is
// read whole; the count only decides whether another flag byte follows, and
// at least one is read even for a count of 0.
template <typename Sink>
inline void UnpackRow(PROCtag* hProc, std::uint16_t cBytes, Sink& sink) {
  do {
    --cBytes;
    const std::uint16_t f = GetByte(hProc);
    if ((f & 0x80u) == 0) {
      cBytes = static_cast<std::uint16_t>(cBytes - (f + 1u) * Sink::kItemSize);
      sink.Literal(hProc, f + 1u);
    } else if (f != 0x80u) {
      // At the end of the data f is 0xFFFF: a run of 258 items.
      cBytes = static_cast<std::uint16_t>(cBytes - Sink::kItemSize);
      sink.Repeat(hProc, static_cast<std::uint16_t>(257u - f));
    }
  } while (static_cast<std::int16_t>(cBytes) > 0);
}

// Calls f(byte) for the next n bytes, straight from the window where it can.
// Past the end of the data every byte is 0xFF, as GetByte's 0xFFFF is.
template <typename F>
inline void ForEachByte(PROCtag* hProc, std::uint32_t n, F&& f) {
  while (n > 0) {
    const std::int32_t avail = BytesInWindow(hProc);
    if (avail > 0) {
      const std::uint32_t k = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(avail));
      const std::uint8_t* p = TakeFromWindow(hProc, static_cast<std::int32_t>(k));
      for (std::uint32_t i = 0; i < k; ++i) f(p[i]);
      n -= k;
      continue;
    }
    f(static_cast<std::uint8_t>(GetByte(hProc)));
    --n;
    if (AtEndOfData(hProc)) {
      for (; n > 0; --n) f(std::uint8_t{0xFF});
      return;
    }
  }
}

// Reads n bytes; the first `keep` go to dst, the rest are consumed and dropped.
inline void ReadBytes(PROCtag* hProc, std::uint8_t* dst, std::uint32_t n, std::uint32_t keep) {
  keep = std::min(keep, n);
  std::uint32_t done = 0;
  while (done < keep) {
    const std::int32_t avail = BytesInWindow(hProc);
    if (avail > 0) {
      const std::uint32_t k = std::min<std::uint32_t>(keep - done, static_cast<std::uint32_t>(avail));
      std::memcpy(dst + done, TakeFromWindow(hProc, static_cast<std::int32_t>(k)), k);
      done += k;
      continue;
    }
    dst[done++] = static_cast<std::uint8_t>(GetByte(hProc));
    if (AtEndOfData(hProc)) {
      std::memset(dst + done, 0xFF, keep - done);
      return;
    }
  }
  SkipBytes(hProc, n - keep);
}
