// The global-memory services on Windows: kernel32 itself, behind the same
// counting and fault seam as the stand-in elsewhere.
#include "platform/global_memory.h"

#include "platform/allocation_seam.h"

// After our header: windows.h defines the GMEM_ names as macros.
#include <windows.h>

namespace platform {

HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t bytes) {
  if (seam::NextAllocationFails()) return nullptr;
  HGLOBAL h = ::GlobalAlloc(static_cast<UINT>(flags), bytes);
  if (h != nullptr) seam::CountAllocated();
  return h;
}

void* GlobalLock(HGLOBAL h) { return h != nullptr ? ::GlobalLock(h) : nullptr; }

// Answered from the lock count: kernel32 may report a fixed block, which has
// none, as still locked.
int GlobalUnlock(HGLOBAL h) {
  if (h == nullptr) return 0;
  ::GlobalUnlock(h);
  return (::GlobalFlags(h) & GMEM_LOCKCOUNT) != 0 ? 1 : 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  if (h == nullptr) return nullptr;
  HGLOBAL left = ::GlobalFree(h);
  if (left == nullptr) seam::CountFreed();
  return left;
}

std::size_t GlobalSize(HGLOBAL h) { return h != nullptr ? ::GlobalSize(h) : 0; }

}  // namespace platform
