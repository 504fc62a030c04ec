// Bounds-checked field reads (big-endian, and little-endian for documents) and the output limit shared by the
// container readers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pict2png {

// All bytes one container may produce (forks, pictures, decompressed data):
// far beyond any real picture, small enough that a hostile file cannot
// exhaust memory.
inline constexpr std::size_t kMaxContainerOutput = std::size_t{256} << 20;

// A view of bytes that refuses reads past its end.
struct ByteSpan {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;

  bool Has(std::size_t offset, std::size_t length) const { return offset <= size && length <= size - offset; }
  std::uint8_t U8(std::size_t at) const { return data[at]; }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>((data[at] << 8) | data[at + 1]);
  }
  std::uint32_t U24(std::size_t at) const {
    return (std::uint32_t{data[at]} << 16) | (std::uint32_t{data[at + 1]} << 8) | data[at + 2];
  }
  std::uint32_t U32(std::size_t at) const {
    return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
           (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
  }
  // Little-endian, as documents of the PC era store their fields.
  std::uint16_t Le16(std::size_t at) const {
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
  }
  std::uint32_t Le32(std::size_t at) const {
    return std::uint32_t{data[at]} | (std::uint32_t{data[at + 1]} << 8) | (std::uint32_t{data[at + 2]} << 16) |
           (std::uint32_t{data[at + 3]} << 24);
  }
  ByteSpan Sub(std::size_t offset, std::size_t length) const { return {data + offset, length}; }
};

// What is left of kMaxContainerOutput while one container is read.
struct OutputBudget {
  std::size_t left = kMaxContainerOutput;
  bool Take(std::uint64_t bytes) {
    if (bytes > left) return false;
    left -= static_cast<std::size_t>(bytes);
    return true;
  }
};

}  // namespace pict2png
