// A read window over an in-memory file, set up the way the stream open leaves
// it before its first byte is taken, so the byte reader and the opcode walker
// can be driven on their own.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/filter_instance.h"
#include "pict/byte_reader.h"
#include "support/test_host.h"

namespace pictest {

class ReaderHarness {
 public:
  explicit ReaderHarness(Bytes file, std::int16_t fileId = kFileIdPict2) : host_(std::move(file)) {
    view_pict_data& d = host_.data();
    std::memset(&d, 0, sizeof d);
    d.hFile = host_.wrapper();
    d.wFileId = fileId;
    FP& fp = d.fp;
    allocated_ = AllocateMemory(&fp.hMemory, &fp.lpMemory, kWindowSize + kWindowSlack,
                                &fp.hMemoryOK, proc()) == 0;
    fp.blocksize = kWindowSize;
    fp.chptr = fp.lpMemory;
    fp.blockoffset = 0;
    fp.count = 0;
  }
  ~ReaderHarness() { VwStreamClose(host_.wrapper(), proc()); }
  ReaderHarness(const ReaderHarness&) = delete;
  ReaderHarness& operator=(const ReaderHarness&) = delete;

  bool allocated() const { return allocated_; }
  PROCtag* proc() const { return host_.proc(); }
  view_pict_data& data() const { return host_.data(); }
  FP& fp() const { return host_.data().fp; }
  MemoryFile& file() { return host_.file(); }
  void* wrapper() const { return host_.wrapper(); }

  std::uint16_t Byte() { return GetByte(proc()); }
  std::uint32_t Position() const { return CurrentPosition(proc()); }
  std::ptrdiff_t WindowOffset() const { return fp().chptr - fp().lpMemory; }

 private:
  TestHost host_;
  bool allocated_ = false;
};

// Bytes whose value tells their offset apart within a block: i * 7 + i / 256.
inline Bytes CountingBytes(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return b;
}

}  // namespace pictest
