// The host's file object over a real file or over bytes in memory (standard
// input, a resource taken from a container): a record whose leading members
// are the seven file procedures the filter expects.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "include/pictfilter/pictfilter.h"

namespace pict2png {

struct HostFile {
  HOSTFILEPROCS procs;  // must stay first: the filter reads the slots from here
  std::FILE* file = nullptr;
  std::uint32_t size = 0;

  HostFile();
  ~HostFile();
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // Opens a regular file for reading; on failure returns false with the reason.
  bool Open(const std::string& path, std::string* why);
  // Reads from `bytes`, which must outlive the object.
  void OpenMemory(const std::uint8_t* bytes, std::size_t n);
  // After Open: reads the file through a mapping from here on, so that every
  // walk of it reads memory and the file is read from the system once; the
  // pages behind a walk's position are given back as it goes. False (the
  // file still read through stdio) where it cannot be mapped.
  bool Map();
  // The mapped bytes (size of them); null when not mapped.
  const std::uint8_t* mapped() const { return mapped_; }
  // Reads up to `n` bytes at `offset` without disturbing the filter's reads;
  // returns how many were read.
  std::size_t ReadAt(std::uint32_t offset, std::uint8_t* buffer, std::size_t n);
  // Back to the first byte, where the filter starts reading.
  bool Rewind();
  // True once any read of the file failed (as opposed to reaching its end).
  bool failed() const { return failed_; }

 private:
  friend IOERR HostFileRead(HIOFILE, std::uint8_t*, std::uint32_t, std::uint32_t*);
  friend IOERR HostFileSeek(HIOFILE, std::uint16_t, std::int32_t);
  friend IOERR HostFileTell(HIOFILE, std::uint32_t*);
  bool failed_ = false;
  // After a read from a mapping: the pages well behind the position go back.
  void ReleaseBehind();

  const std::uint8_t* memory_ = nullptr;  // set: the bytes are read from here
  std::uint32_t at_ = 0;                  // the next byte in memory
  const std::uint8_t* mapped_ = nullptr;  // memory_ when it is the file's mapping
  std::uint32_t keptFrom_ = 0;            // the mapping's pages below this were given back
  std::uint32_t reached_ = 0;             // the furthest a read went since keptFrom_
};

}  // namespace pict2png
