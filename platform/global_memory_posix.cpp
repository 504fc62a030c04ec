// Stand-in for the Windows global-memory allocator. A handle is the address of
// a small header in front of the block; lock returns the block itself.
#include "platform/global_memory.h"

#include "platform/allocation_seam.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {
namespace {

struct BlockHeader {
  std::uint32_t magic;
  std::uint32_t flags;
  std::size_t size;
  std::atomic<int> locks;
  alignas(std::max_align_t) unsigned char data[1];
};

constexpr std::uint32_t kLiveMagic = 0x474d454d;  // "GMEM"
constexpr std::uint32_t kDeadMagic = 0x44454144;  // "DEAD"

BlockHeader* FromHandle(HGLOBAL h) {
  auto* b = static_cast<BlockHeader*>(h);
  if (b == nullptr || b->magic != kLiveMagic) return nullptr;
  return b;
}

}  // namespace

HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t bytes) {
  if (seam::NextAllocationFails()) return nullptr;
  const std::size_t total = offsetof(BlockHeader, data) + (bytes ? bytes : 1);
  if (total < bytes) return nullptr;
  void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, total) : std::malloc(total);
  if (raw == nullptr) return nullptr;
  auto* b = new (raw) BlockHeader{kLiveMagic, flags, bytes, {0}, {0}};
  if (!(flags & GMEM_ZEROINIT)) {
    // Fresh movable memory holds garbage on Windows; make that visible here too.
    std::memset(b->data, 0xCD, bytes);
  }
  seam::CountAllocated();
  return b;
}

void* GlobalLock(HGLOBAL h) {
  BlockHeader* b = FromHandle(h);
  if (b == nullptr) return nullptr;
  b->locks.fetch_add(1);
  return b->data;
}

int GlobalUnlock(HGLOBAL h) {
  BlockHeader* b = FromHandle(h);
  if (b == nullptr) return 0;
  int n = b->locks.load();
  if (n > 0) n = b->locks.fetch_sub(1) - 1;
  return n > 0 ? 1 : 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  BlockHeader* b = FromHandle(h);
  if (b == nullptr) return h;
  b->magic = kDeadMagic;
  b->~BlockHeader();
  std::free(b);
  seam::CountFreed();
  return nullptr;
}

std::size_t GlobalSize(HGLOBAL h) {
  BlockHeader* b = FromHandle(h);
  return b ? b->size : 0;
}

}  // namespace platform
