// Tools for tests that cut a picture's data short, by truncating the file or
// by a host read that fails: a host file that lets no undelivered byte of
// the read window be read, where each row's data ends, and the check that a
// cut decode delivers what the data before the cut allows and blank lines
// for the rest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/test_host.h"

namespace pictest {

// Under AddressSanitizer every read of the host file leaves the part of the
// filter's buffer it did not fill poisoned, so reading a byte that was never
// delivered is reported where it happens. Also logs, for every seek, how many
// reads came before it.
void GuardReads(MemoryFile& file);
// Reads made before each seek of a guarded file, in order.
const std::vector<int>& SeeksAfterReads(const MemoryFile& file);
// The host file's position at each read of a guarded file, in order.
const std::vector<std::uint32_t>& ReadOffsets(const MemoryFile& file);

// A decode that also notes, for each scan line, the file offset just past the
// row data it was decoded from (for a blank line: where the reading stood).
struct MappedDecode {
  TestHost::Result result;
  SOBITMAPHEADER header{};
  std::uint16_t rowBytes = 0;          // of the first band
  std::vector<std::uint32_t> rowEnds;  // per delivered line
};
// Decodes through a host prepared by the caller (fault switches set).
MappedDecode DecodeMapped(TestHost& host, std::int16_t fileId);
MappedDecode DecodeWithRowEnds(const Bytes& file, std::int16_t fileId);

// `cut` decoded the same picture with its data ending at offset cutAt: an
// open result of 0 or -7, every line whose row lies before the cut as in the
// full decode, the rest blank, as many lines as its header gives, at most
// the full height (or a bail-out on a 16-bit row count), and exactly one
// section end.
::testing::AssertionResult DeliversWhatTheCutLeaves(const MappedDecode& full, std::uint32_t cutAt,
                                                    const MappedDecode& cut);

}  // namespace pictest
