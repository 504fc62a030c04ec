// What every byte source of the reader's rules provides, the filter's read
// window (pict/byte_reader.h) and bytes in memory (pict/memory_byte_source.h)
// alike, without either one's state:
//   std::uint16_t GetByte(Source*);         // 0..255, or kEndOfData
//   bool AtEndOfData(const Source*);        // a read has found no byte
//   std::int32_t BytesInWindow(const Source*);
//   const std::uint8_t* WindowBytes(const Source*);
//   const std::uint8_t* TakeFromWindow(Source*, std::int32_t n);
//   void SkipBytes(Source*, std::uint32_t n);   // up to the end of the data
//   void SkipAhead(Source*, std::uint32_t n);   // as SkipBytes, may seek
//   std::uint16_t GetInt(Source*); std::uint32_t GetLong(Source*);
// Once a read finds no byte, GetByte gives kEndOfData from then on.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kEndOfData = 0xFFFF;

// A big-endian word from two GetByte reads. Past the end of the data each
// byte folds in as -1, so every source gives the same value there.
template <typename Source>
inline std::uint16_t ReadWordOf(Source* s) {
  const auto hi = static_cast<std::int16_t>(GetByte(s));
  const auto lo = static_cast<std::int16_t>(GetByte(s));
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(hi) * 256u + static_cast<std::uint16_t>(lo));
}

template <typename Source>
inline std::uint32_t ReadLongOf(Source* s) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const auto b = static_cast<std::int16_t>(GetByte(s));
    v = v * 256u + static_cast<std::uint32_t>(static_cast<std::int32_t>(b));
  }
  return v;
}
