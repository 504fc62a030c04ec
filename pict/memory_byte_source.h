// A byte source (pict/byte_source.h) over bytes in memory, for the PackBits
// engine, the row rules and the opcode lengths, with the read window's end
// of the data: the first read past the last byte marks the end, and every
// read from then on gives 0xFFFF. The whole rest of the data counts as the
// window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pict/byte_source.h"

struct MemoryByteSource {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  bool ended = false;

  std::size_t Left() const { return pos < size ? size - pos : 0; }
};

inline std::uint16_t GetByte(MemoryByteSource* s) {
  if (s->pos < s->size) return s->data[s->pos++];
  s->ended = true;
  return kEndOfData;
}

inline bool AtEndOfData(const MemoryByteSource* s) { return s->ended; }

// The engine counts the window in 32 bits; a longer rest is offered in parts.
inline std::int32_t BytesInWindow(const MemoryByteSource* s) {
  constexpr std::size_t kMost = std::size_t{1} << 30;
  const std::size_t left = s->Left();
  return static_cast<std::int32_t>(left < kMost ? left : kMost);
}

inline const std::uint8_t* WindowBytes(const MemoryByteSource* s) { return s->data + s->pos; }

// Takes n bytes known to be there (n <= BytesInWindow).
inline const std::uint8_t* TakeFromWindow(MemoryByteSource* s, std::int32_t n) {
  const std::uint8_t* p = s->data + s->pos;
  s->pos += static_cast<std::size_t>(n);
  return p;
}

// Consumes n bytes, or up to the end of the data, which a skip past the
// last byte marks as a read would.
inline void SkipBytes(MemoryByteSource* s, std::uint32_t n) {
  const std::size_t left = s->Left();
  if (n <= left) {
    s->pos += n;
    return;
  }
  s->pos = s->size;
  s->ended = true;
}

// Nothing to seek past in memory.
inline void SkipAhead(MemoryByteSource* s, std::uint32_t n) { SkipBytes(s, n); }

inline std::uint16_t GetInt(MemoryByteSource* s) { return ReadWordOf(s); }
inline std::uint32_t GetLong(MemoryByteSource* s) { return ReadLongOf(s); }
