// The one PackBits engine. Every packed decoder is this run rule over a sink
// that says how an item is read and where it is placed.
//
// A sink provides:
//   static constexpr std::uint16_t kItemSize;   // bytes per item in the file
//   void Literal(Source*, std::uint32_t n);     // read n items, place each
//   void Repeat(Source*, std::uint32_t n);      // read one item, place it n times
//
// The byte source is a template parameter: the filter's PROCtag read window,
// or any source of pict/byte_source.h (bytes in memory for the renderer).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pict/byte_source.h"

template <typename Source>
inline bool UnpackByteRowInWindow(Source* hProc, std::uint16_t cBytes, std::uint8_t* out, std::uint32_t cap,
                                  std::uint32_t& pos);

// Applies the run rule to one row whose byte count is cBytes. Every run is
// read whole; the count only decides whether another flag byte follows, and
// at least one is read even for a count of 0.
template <typename Source, typename Sink>
inline void UnpackRow(Source* hProc, std::uint16_t cBytes, Sink& sink) {
  if constexpr (requires { Sink::kPlacesBytesAsRead; }) {
    if (UnpackByteRowInWindow(hProc, cBytes, sink.out, sink.cap, sink.pos)) return;
  }
  do {
    --cBytes;
    const std::uint16_t f = GetByte(hProc);
    if (f > 0xFFu) {
      // The end of the data: every flag from here reads as a run of 258
      // items of 0xFF, so the rest of the row is one run, placed in one go.
      const auto rest = static_cast<std::int16_t>(cBytes - Sink::kItemSize);
      constexpr std::uint32_t kPerRun = 1u + Sink::kItemSize;
      const std::uint32_t runs = 1u + (rest > 0 ? (static_cast<std::uint32_t>(rest) + kPerRun - 1u) / kPerRun : 0u);
      sink.Repeat(hProc, 258u * runs);
      return;
    }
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

// Calls span(p, k) for the next n bytes in pieces straight from the window,
// and fill(0xFF, k) for what lies past the end of the data.
template <typename Source, typename Span, typename Fill>
inline void ForEachSpan(Source* hProc, std::uint32_t n, Span&& span, Fill&& fill) {
  while (n > 0) {
    const std::int32_t avail = BytesInWindow(hProc);
    if (avail > 0) {
      const std::uint32_t k = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(avail));
      span(TakeFromWindow(hProc, static_cast<std::int32_t>(k)), k);
      n -= k;
      continue;
    }
    const auto b = static_cast<std::uint8_t>(GetByte(hProc));
    span(&b, 1u);
    --n;
    if (AtEndOfData(hProc)) {
      if (n > 0) fill(std::uint8_t{0xFF}, n);
      return;
    }
  }
}

// Copies or fills exactly n bytes. Runs are short: two overlapping word
// moves, or sixteen bytes at a time with the last sixteen overlapping, beat
// both a library call and the string instructions a compiler picks for a
// size it knows to be small.
inline void CopyBytes(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t n) {
  if (n > 256) {
    std::memcpy(dst, src, n);
  } else if (n > 16) {
    for (std::uint32_t i = 0; i + 16 < n; i += 16) std::memcpy(dst + i, src + i, 16);
    std::memcpy(dst + n - 16, src + n - 16, 16);
  } else if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else if (n > 0) {
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
  }
}

inline void FillBytes(std::uint8_t* dst, std::uint8_t v, std::uint32_t n) {
  const std::uint64_t w = 0x0101010101010101ull * v;
  if (n > 256) {
    std::memset(dst, v, n);
  } else if (n > 16) {
    const std::uint64_t pattern[2] = {w, w};
    for (std::uint32_t i = 0; i + 16 < n; i += 16) std::memcpy(dst + i, pattern, 16);
    std::memcpy(dst + n - 16, pattern, 16);
  } else if (n >= 8) {
    std::memcpy(dst, &w, 8);
    std::memcpy(dst + n - 8, &w, 8);
  } else if (n >= 4) {
    const auto w4 = static_cast<std::uint32_t>(w);
    std::memcpy(dst, &w4, 4);
    std::memcpy(dst + n - 4, &w4, 4);
  } else if (n > 0) {
    dst[0] = v;
    dst[n / 2] = v;
    dst[n - 1] = v;
  }
}

// Reads n bytes; the first `keep` go to dst, the rest are consumed and dropped.
template <typename Source>
inline void ReadBytes(Source* hProc, std::uint8_t* dst, std::uint32_t n, std::uint32_t keep) {
  keep = std::min(keep, n);
  if (keep == n && static_cast<std::uint32_t>(BytesInWindow(hProc)) >= n) {
    CopyBytes(dst, TakeFromWindow(hProc, static_cast<std::int32_t>(n)), n);
    return;
  }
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
  if (n > keep) SkipBytes(hProc, n - keep);
}

// The run rule for byte items that are stored as read, over a row that lies
// wholly in the window: false, with nothing consumed, when it does not. A
// first pass over the flags finds where the row's bytes end in the window
// and in the line. Short runs then move as two words, literal or repeated by
// a select rather than a branch; the bytes a move writes past its run belong
// to the runs that follow, so no byte past the row's end changes.
template <typename Source>
inline bool UnpackByteRowInWindow(Source* hProc, std::uint16_t cBytes, std::uint8_t* out, std::uint32_t cap,
                                  std::uint32_t& pos) {
  constexpr std::uint32_t kMove = 16;  // bytes moved for a short run
  const std::int32_t avail = BytesInWindow(hProc);
  const std::uint8_t* const w = WindowBytes(hProc);
  std::uint32_t used = 0, placed = 0;
  std::uint16_t c = cBytes;
  do {
    if (static_cast<std::int32_t>(used) >= avail) return false;
    const std::uint32_t f = w[used];
    const bool lit = f < 0x80u;
    const std::uint32_t adv = lit ? f + 2u : 2u - (f == 0x80u);  // flag and data
    placed += lit ? f + 1u : (f == 0x80u ? 0u : 257u - f);
    used += adv;
    c = static_cast<std::uint16_t>(c - adv);
  } while (static_cast<std::int16_t>(c) > 0);
  // Short moves read up to kMove bytes past a flag.
  if (static_cast<std::int32_t>(used + kMove) > avail) return false;

  const std::uint32_t end = pos + placed;
  const std::uint32_t limit = end < cap ? end : cap;  // short moves stay below this
  std::uint32_t at = pos;
  for (std::uint32_t i = 0; i < used;) {
    const std::uint32_t f = w[i];
    const std::uint8_t* const data = w + i + 1;
    if (f == 0x80u) {  // places nothing
      ++i;
      continue;
    }
    const bool lit = f < 0x80u;
    const std::uint32_t n = lit ? f + 1u : 257u - f;
    i += lit ? f + 2u : 2u;
    if (n <= kMove && at + kMove <= limit) {
      std::uint64_t a, b;
      std::memcpy(&a, data, 8);
      std::memcpy(&b, data + 8, 8);
      const std::uint64_t run = 0x0101010101010101ull * data[0];
      a = lit ? a : run;
      b = lit ? b : run;
      std::memcpy(out + at, &a, 8);
      std::memcpy(out + at + 8, &b, 8);
    } else if (at < cap) {
      const std::uint32_t k = n < cap - at ? n : cap - at;
      if (lit) {
        CopyBytes(out + at, data, k);
      } else {
        FillBytes(out + at, data[0], k);
      }
    }
    at += n;
  }
  TakeFromWindow(hProc, static_cast<std::int32_t>(used));
  pos = end;
  return true;
}
