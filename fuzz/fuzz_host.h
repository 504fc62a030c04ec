// The body of the fuzz target: one input driven through the filter's entries
// the way a host drives a picture, from allocation to release. The fuzzer and
// the test suite's replay of committed crashers both call it.
//
// Input layout: four control bytes, then the picture.
//   byte 0  bits 0-1  file type: 0 -> 1510, 1 -> 1506, 2 and 3 -> 5004
//           bits 2-4  n > 0: the n-th global-memory allocation fails
//           bit 5     the host's seek procedure fails
//   byte 1  n > 0: the host stops at every n-th scan-line break
//   byte 2  bits 0-3  n > 0: at its n-th stop the host saves the position
//           bits 4-7  further reads before the saved position is restored
//   byte 3  bits 0-3  n > 0: the host's (n-1)-th block read fails ...
//           bits 4-7  ... delivering this many 512-byte units
//   byte 0  bit 6     a careless host: four more control bytes follow, and
//                     the picture starts after them
//   byte 4  bits 0-1  1: the failing read reports a count of all ones,
//                     2: it succeeds but reports more than was asked,
//                     3: it fails reporting byte 5 times 64 bytes
//           bit 2     reads come back short, by sizes drawn from byte 6
//           bit 3     stream entries before the open, after a failed open
//                     and after the close
//           bit 4     a second open without a close
//           bit 5     more reads after the section end (1 + byte 7 bits 6-7)
//   byte 5            n > 0: the n-th read fails as byte 4 says
//   byte 6            seed for the short reads and the random save record
//   byte 7  bits 0-1  at the save stop, restore instead 1: a random record,
//                     2: the saved one moved to a random position, 3: one
//                     saved by a second instance reading the picture as
//                     another file type
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pictfuzz {

inline constexpr std::size_t kControlBytes = 4;
inline constexpr std::size_t kCarelessControlBytes = 4;  // after the first four, with byte 0 bit 6
inline constexpr std::uint8_t kCarelessHost = 0x40;

// The host stops taking lines beyond these, so a valid but huge picture
// stays quick to run; the filter itself sets no such limit.
inline constexpr std::uint32_t kMaxLines = 4096;
inline constexpr std::uint64_t kMaxLineBytes = 4u << 20;

struct FuzzOutcome {
  std::string fault;           // empty when the filter behaved
  std::int16_t openResult = 0;
  std::uint32_t lines = 0;     // scan lines received, over all reads
  bool sectionEnded = false;
  bool restored = false;       // a saved position was restored
};

FuzzOutcome RunFuzzInput(const std::uint8_t* data, std::size_t size);

}  // namespace pictfuzz
