// A minimal host for the benchmarks: serves a picture from memory through a
// host file object and takes each scan line the way a viewer would, reading
// every byte of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/filter_instance.h"
#include "common/host_file.h"

namespace pictbench {

// A host file object over bytes the caller keeps alive.
struct MemoryHostFile {
  HOSTFILEPROCS procs;  // first: the filter finds the procedures here
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t pos = 0;
};

// What one decode delivered.
struct DecodeStats {
  std::int16_t open = 0;
  std::uint32_t lines = 0;
  std::uint64_t lineBytes = 0;  // bytes of delivered scan lines
  std::uint32_t checksum = 0;   // folds every delivered byte in
  bool sectionEnded = false;
  bool bailedOut = false;
  // Blocks the filter held while it decoded, beyond the instance and the
  // file wrapper: their count and their sizes in bytes.
  int streamBlocks = 0;
  std::size_t streamBytes = 0;
};

class BenchHost {
 public:
  BenchHost();
  ~BenchHost();
  BenchHost(const BenchHost&) = delete;
  BenchHost& operator=(const BenchHost&) = delete;

  // Open, section start, reads to the section end, close.
  DecodeStats Decode(const std::vector<std::uint8_t>& picture, std::int16_t fileId);

  // As Decode, with a host that stops at every stopEvery-th scan-line break
  // and calls again.
  DecodeStats DecodeStopping(const std::vector<std::uint8_t>& picture, std::int16_t fileId,
                             std::uint32_t stopEvery);

  // Called from the scan-line routine.
  void TakeLine(const std::uint8_t* line);
  // Called from the break routine at a scan-line break: nonzero to stop.
  std::uint16_t ScanLineBreak();

 private:
  MemoryHostFile file_{};
  PROCtag* proc_ = nullptr;
  void* wrapper_ = nullptr;
  DecodeStats stats_{};
  std::size_t lineLength_ = 0;
  int baseBlocks_ = 0;
  std::uint32_t stopEvery_ = 0;
  std::uint32_t breaks_ = 0;
};

// The host's share of a delivered line: reads every byte once.
std::uint32_t TouchLine(const std::uint8_t* line, std::size_t n);

}  // namespace pictbench
