// How decoded items land in the scan-line buffer. Every placer keeps a
// logical write position that may run past the buffer on malformed rows;
// bytes beyond the buffer are dropped, never written, while the row's data is
// still consumed in full.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pict/packbits_engine.h"

// Bytes copied as they are (1-, 4- and 8-bit pixels).
struct BytePlacer {
  static constexpr std::uint16_t kItemSize = 1;
  std::uint8_t* out;
  std::uint32_t cap;
  std::uint32_t pos = 0;

  std::uint32_t Room() const { return pos < cap ? cap - pos : 0; }

  std::uint8_t* At() const { return pos < cap ? out + pos : out; }

  void Literal(PROCtag* hProc, std::uint32_t n) {
    ReadBytes(hProc, At(), n, Room());
    pos += n;
  }
  void Repeat(PROCtag* hProc, std::uint32_t n) {
    const auto v = static_cast<std::uint8_t>(GetByte(hProc));
    std::memset(At(), v, std::min(n, Room()));
    pos += n;
  }
};

// 2-bit pixels widened to 4 bits: one byte becomes two.
struct TwoBitPlacer {
  static constexpr std::uint16_t kItemSize = 1;
  std::uint8_t* out;
  std::uint32_t cap;
  std::uint32_t pos = 0;

  static std::uint8_t High(std::uint8_t b) {
    return static_cast<std::uint8_t>(((b & 0xC0u) >> 2) | ((b & 0x30u) >> 4));
  }
  static std::uint8_t Low(std::uint8_t b) {
    return static_cast<std::uint8_t>(((b & 0x0Cu) << 2) | (b & 0x03u));
  }
  void Put(std::uint8_t b) {
    if (pos < cap) out[pos] = High(b);
    if (pos + 1 < cap) out[pos + 1] = Low(b);
    pos += 2;
  }
  void Literal(PROCtag* hProc, std::uint32_t n) {
    ForEachByte(hProc, n, [this](std::uint8_t b) { Put(b); });
  }
  void Repeat(PROCtag* hProc, std::uint32_t n) {
    const auto b = static_cast<std::uint8_t>(GetByte(hProc));
    for (std::uint32_t i = 0; i < n; ++i) Put(b);
  }
};

// 16-bit pixels (x RRRRR GGGGG BBBBB) to red, green, blue bytes.
struct Pixel16Placer {
  static constexpr std::uint16_t kItemSize = 2;
  std::uint8_t* out;
  std::uint32_t cap;
  std::uint32_t pos = 0;

  void Put(std::uint8_t h, std::uint8_t l) {
    const std::uint8_t rgb[3] = {
        static_cast<std::uint8_t>((h & 0x7Cu) << 1),
        static_cast<std::uint8_t>(((h & 0x03u) << 6) | ((l & 0xE0u) >> 2)),
        static_cast<std::uint8_t>((l & 0x1Fu) << 3),
    };
    if (pos + 3 <= cap) {
      std::memcpy(out + pos, rgb, 3);
    } else {
      for (std::uint32_t i = 0; i < 3; ++i) {
        if (pos + i < cap) out[pos + i] = rgb[i];
      }
    }
    pos += 3;
  }
  void Literal(PROCtag* hProc, std::uint32_t n) {
    if (static_cast<std::uint32_t>(BytesInWindow(hProc)) >= 2 * n) {
      const std::uint8_t* p = TakeFromWindow(hProc, static_cast<std::int32_t>(2 * n));
      for (std::uint32_t i = 0; i < n; ++i) Put(p[2 * i], p[2 * i + 1]);
      return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto h = static_cast<std::uint8_t>(GetByte(hProc));
      const auto l = static_cast<std::uint8_t>(GetByte(hProc));
      Put(h, l);
    }
  }
  void Repeat(PROCtag* hProc, std::uint32_t n) {
    const auto h = static_cast<std::uint8_t>(GetByte(hProc));
    const auto l = static_cast<std::uint8_t>(GetByte(hProc));
    for (std::uint32_t i = 0; i < n; ++i) Put(h, l);
  }
};

// Three one-byte planes interleaved as they unpack: each byte goes three
// positions after the previous one, and a plane that reaches the end of the
// line continues one position further along from the line's start.
struct PlanePlacer {
  static constexpr std::uint16_t kItemSize = 1;
  std::uint8_t* out;
  std::uint32_t cap;
  std::uint16_t cPosLast;
  std::uint16_t cPos = 0;
  std::uint16_t cPosStart = 1;

  void Put(std::uint8_t v) {
    if (cPos < cap) out[cPos] = v;
    cPos = static_cast<std::uint16_t>(cPos + 3u);
    if (cPos >= cPosLast) {
      cPos = cPosStart;
      cPosStart = static_cast<std::uint16_t>(cPosStart + 1u);
    }
  }
  void Literal(PROCtag* hProc, std::uint32_t n) {
    ForEachByte(hProc, n, [this](std::uint8_t v) { Put(v); });
  }
  void Repeat(PROCtag* hProc, std::uint32_t n) {
    const auto v = static_cast<std::uint8_t>(GetByte(hProc));
    for (std::uint32_t i = 0; i < n; ++i) Put(v);
  }
};

// Four planes, alpha then red, green, blue, each planeWidth bytes: the alpha
// plane is dropped and the others interleaved as red, green, blue.
struct ArgbPlanePlacer {
  static constexpr std::uint16_t kItemSize = 1;
  std::uint8_t* out;
  std::uint32_t cap;
  std::uint32_t planeWidth;
  std::uint32_t plane = 0;
  std::uint32_t x = 0;

  void Put(std::uint8_t v) {
    if (plane >= 4 || planeWidth == 0) return;  // beyond the row's four planes
    if (plane > 0) {
      const std::uint32_t at = 3 * x + plane - 1;
      if (at < cap) out[at] = v;
    }
    if (++x == planeWidth) {
      x = 0;
      ++plane;
    }
  }
  void Literal(PROCtag* hProc, std::uint32_t n) {
    ForEachByte(hProc, n, [this](std::uint8_t v) { Put(v); });
  }
  void Repeat(PROCtag* hProc, std::uint32_t n) {
    const auto v = static_cast<std::uint8_t>(GetByte(hProc));
    for (std::uint32_t i = 0; i < n; ++i) Put(v);
  }
};
