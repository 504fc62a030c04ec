// How decoded items land in the scan-line buffer. Every placer keeps a
// logical write position that may run past the buffer on malformed rows;
// bytes beyond the buffer are dropped, never written, while the row's data is
// still consumed in full.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pict/packbits_engine.h"

// Stores m items three bytes apart, as a plane's bytes lie in the line;
// four to a step, which halves the loop's work per byte.
template <typename Item>
inline void StoreEveryThird(std::uint8_t* o, std::uint32_t first, std::uint32_t m, Item&& item) {
  std::uint32_t k = 0;
  for (; k + 4 <= m; k += 4, o += 12) {
    o[0] = item(first + k);
    o[3] = item(first + k + 1u);
    o[6] = item(first + k + 2u);
    o[9] = item(first + k + 3u);
  }
  for (; k < m; ++k, o += 3) *o = item(first + k);
}

// Bytes copied as they are (1-, 4- and 8-bit pixels), from any byte source.
struct BytePlacer {
  static constexpr std::uint16_t kItemSize = 1;
  static constexpr bool kPlacesBytesAsRead = true;  // the engine may move runs itself
  std::uint8_t* out;
  std::uint32_t cap;
  std::uint32_t pos = 0;

  std::uint32_t Room() const { return pos < cap ? cap - pos : 0; }

  std::uint8_t* At() const { return pos < cap ? out + pos : out; }

  template <typename Source>
  void Literal(Source* hProc, std::uint32_t n) {
    ReadBytes(hProc, At(), n, Room());
    pos += n;
  }
  template <typename Source>
  void Repeat(Source* hProc, std::uint32_t n) {
    const auto v = static_cast<std::uint8_t>(GetByte(hProc));
    FillBytes(At(), v, std::min(n, Room()));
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
  // True when n bytes, widened to 2n, fit before the end of the buffer.
  bool Fits(std::uint32_t n) const { return pos <= cap && n <= (cap - pos) / 2; }
  void PlaceSpan(const std::uint8_t* p, std::uint32_t n) {
    if (!Fits(n)) {
      for (std::uint32_t i = 0; i < n; ++i) Put(p[i]);
      return;
    }
    std::uint8_t* o = out + pos;
    for (std::uint32_t i = 0; i < n; ++i) {
      o[2 * i] = High(p[i]);
      o[2 * i + 1] = Low(p[i]);
    }
    pos += 2 * n;
  }
  void PlaceRepeat(std::uint8_t b, std::uint32_t n) {
    if (!Fits(n)) {
      // Only the pairs that reach into the buffer are placed.
      const std::uint32_t room = pos < cap ? cap - pos : 0;
      const std::uint32_t m = std::min(n, (room + 1u) / 2u);
      for (std::uint32_t i = 0; i < m; ++i) Put(b);
      pos += 2u * (n - m);
      return;
    }
    const std::uint8_t pair[2] = {High(b), Low(b)};
    std::uint8_t* o = out + pos;
    for (std::uint32_t i = 0; i < n; ++i) std::memcpy(o + 2 * i, pair, 2);
    pos += 2 * n;
  }
  template <typename Source>
  void Literal(Source* hProc, std::uint32_t n) {
    ForEachSpan(
        hProc, n, [this](const std::uint8_t* p, std::uint32_t k) { PlaceSpan(p, k); },
        [this](std::uint8_t b, std::uint32_t k) { PlaceRepeat(b, k); });
  }
  template <typename Source>
  void Repeat(Source* hProc, std::uint32_t n) {
    PlaceRepeat(static_cast<std::uint8_t>(GetByte(hProc)), n);
  }
};

// 16-bit pixels (x RRRRR GGGGG BBBBB) to red, green, blue bytes.
struct Pixel16Placer {
  static constexpr std::uint16_t kItemSize = 2;
  std::uint8_t* out;
  std::uint32_t cap;
  std::uint32_t pos = 0;

  static void ToRgb(std::uint8_t h, std::uint8_t l, std::uint8_t* rgb) {
    rgb[0] = static_cast<std::uint8_t>((h & 0x7Cu) << 1);
    rgb[1] = static_cast<std::uint8_t>(((h & 0x03u) << 6) | ((l & 0xE0u) >> 2));
    rgb[2] = static_cast<std::uint8_t>((l & 0x1Fu) << 3);
  }
  void Put(std::uint8_t h, std::uint8_t l) {
    std::uint8_t rgb[3];
    ToRgb(h, l, rgb);
    if (pos + 3 <= cap) {
      std::memcpy(out + pos, rgb, 3);
    } else {
      for (std::uint32_t i = 0; i < 3; ++i) {
        if (pos + i < cap) out[pos + i] = rgb[i];
      }
    }
    pos += 3;
  }
  // True when n pixels fit before the end of the buffer.
  bool Fits(std::uint32_t n) const { return pos <= cap && n <= (cap - pos) / 3; }
  void PlaceSpan(const std::uint8_t* p, std::uint32_t n) {
    if (Fits(n)) {
      std::uint8_t* o = out + pos;
      for (std::uint32_t i = 0; i < n; ++i) ToRgb(p[2 * i], p[2 * i + 1], o + 3 * i);
      pos += 3 * n;
      return;
    }
    for (std::uint32_t i = 0; i < n; ++i) Put(p[2 * i], p[2 * i + 1]);
  }
  void PlaceRepeat(std::uint8_t h, std::uint8_t l, std::uint32_t n) {
    if (!Fits(n)) {
      // Only the pixels that reach into the buffer are placed.
      const std::uint32_t room = pos < cap ? cap - pos : 0;
      const std::uint32_t m = std::min(n, (room + 2u) / 3u);
      for (std::uint32_t i = 0; i < m; ++i) Put(h, l);
      pos += 3u * (n - m);
      return;
    }
    std::uint8_t rgb[3];
    ToRgb(h, l, rgb);
    std::uint8_t* o = out + pos;
    for (std::uint32_t i = 0; i < n; ++i) std::memcpy(o + 3 * i, rgb, 3);
    pos += 3 * n;
  }
  template <typename Source>
  void Literal(Source* hProc, std::uint32_t n) {
    while (n > 0) {
      const auto whole = static_cast<std::uint32_t>(BytesInWindow(hProc)) / 2u;
      if (whole > 0) {
        const std::uint32_t k = std::min(n, whole);
        PlaceSpan(TakeFromWindow(hProc, static_cast<std::int32_t>(2 * k)), k);
        n -= k;
        continue;
      }
      // A pixel across a refill, or the end of the data, where every
      // further pixel reads as 0xFFFF: those are placed as one run.
      const auto h = static_cast<std::uint8_t>(GetByte(hProc));
      const auto l = static_cast<std::uint8_t>(GetByte(hProc));
      Put(h, l);
      --n;
      if (AtEndOfData(hProc)) {
        PlaceRepeat(0xFF, 0xFF, n);
        return;
      }
    }
  }
  template <typename Source>
  void Repeat(Source* hProc, std::uint32_t n) {
    const auto h = static_cast<std::uint8_t>(GetByte(hProc));
    const auto l = static_cast<std::uint8_t>(GetByte(hProc));
    PlaceRepeat(h, l, n);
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
  std::uint32_t placed = 0;  // items so far: cPosLast of them cover the line

  void Put(std::uint8_t v) {
    if (cPos < cap) out[cPos] = v;
    cPos = static_cast<std::uint16_t>(cPos + 3u);
    if (cPos >= cPosLast) {
      cPos = cPosStart;
      cPosStart = static_cast<std::uint16_t>(cPosStart + 1u);
    }
  }
  // Places n items a plane stretch at a time: within a plane the positions
  // step by three, so only the stretch's end needs the checks Put makes for
  // every byte. item(i) is the i-th item.
  template <typename Item>
  void PlaceEach(std::uint32_t n, Item&& item) {
    placed += n;
    std::uint32_t i = 0;
    while (i < n) {
      if (cPos >= cPosLast) {  // a plane that starts past the line: one byte each
        Put(item(i++));
        continue;
      }
      const std::uint32_t toWrap = (cPosLast - cPos + 2u) / 3u;  // items until the plane ends
      const std::uint32_t m = std::min(toWrap, n - i);
      const std::uint32_t last = cPos + 3u * (m - 1u);
      if (last < cap) {
        StoreEveryThird(out + cPos, i, m, item);
      } else {
        for (std::uint32_t k = 0; k < m; ++k) {
          if (cPos + 3u * k < cap) out[cPos + 3u * k] = item(i + k);
        }
      }
      i += m;
      if (m == toWrap) {
        cPos = cPosStart;
        cPosStart = static_cast<std::uint16_t>(cPosStart + 1u);
      } else {
        cPos = static_cast<std::uint16_t>(cPos + 3u * m);
      }
    }
  }
  void PlaceSpan(const std::uint8_t* p, std::uint32_t n) {
    PlaceEach(n, [p](std::uint32_t i) { return p[i]; });
  }
  void PlaceRepeat(std::uint8_t v, std::uint32_t n) {
    PlaceEach(n, [v](std::uint32_t) { return v; });
  }
  template <typename Source>
  void Literal(Source* hProc, std::uint32_t n) {
    ForEachSpan(
        hProc, n, [this](const std::uint8_t* p, std::uint32_t k) { PlaceSpan(p, k); },
        [this](std::uint8_t v, std::uint32_t k) { PlaceRepeat(v, k); });
  }
  template <typename Source>
  void Repeat(Source* hProc, std::uint32_t n) {
    PlaceRepeat(static_cast<std::uint8_t>(GetByte(hProc)), n);
  }
  // A row that unpacked short: the positions its missing items would have
  // taken get zeros.
  void CompleteWithZeros() {
    if (placed < cPosLast) PlaceRepeat(0, cPosLast - placed);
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

  // Places n items, a stretch of one plane at a time; item(i) is the i-th.
  template <typename Item>
  void PlaceEach(std::uint32_t n, Item&& item) {
    std::uint32_t i = 0;
    while (i < n && plane < 4 && planeWidth != 0) {  // beyond the four planes: dropped
      const std::uint32_t m = std::min(planeWidth - x, n - i);
      if (plane > 0) {
        const std::uint32_t first = 3u * x + plane - 1u;
        if (first + 3u * (m - 1u) < cap) {
          StoreEveryThird(out + first, i, m, item);
        } else {
          for (std::uint32_t k = 0; k < m; ++k) {
            if (first + 3u * k < cap) out[first + 3u * k] = item(i + k);
          }
        }
      }
      i += m;
      x += m;
      if (x == planeWidth) {
        x = 0;
        ++plane;
      }
    }
  }
  template <typename Source>
  void Literal(Source* hProc, std::uint32_t n) {
    ForEachSpan(
        hProc, n,
        [this](const std::uint8_t* p, std::uint32_t k) { PlaceEach(k, [p](std::uint32_t i) { return p[i]; }); },
        [this](std::uint8_t v, std::uint32_t k) { PlaceEach(k, [v](std::uint32_t) { return v; }); });
  }
  template <typename Source>
  void Repeat(Source* hProc, std::uint32_t n) {
    const auto v = static_cast<std::uint8_t>(GetByte(hProc));
    PlaceEach(n, [v](std::uint32_t) { return v; });
  }
  void CompleteWithZeros() {
    if (plane < 4) PlaceEach((4 - plane) * planeWidth - x, [](std::uint32_t) { return std::uint8_t{0}; });
  }
};
