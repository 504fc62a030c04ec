// Global-memory services the filter allocates from. On Windows they forward
// to kernel32; elsewhere they are our own stand-in with the same semantics.
// Both sides share one fault seam so tests can make any allocation fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using HGLOBAL = void*;

inline constexpr std::uint32_t GMEM_FIXED = 0x0000;
inline constexpr std::uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr std::uint32_t GMEM_ZEROINIT = 0x0040;
inline constexpr std::uint32_t GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null when the memory cannot be had. A handle keeps its own size.
HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t bytes);
// The block's address while locked; null for a null handle.
void* GlobalLock(HGLOBAL h);
// Nonzero while the block is still locked after this call.
int GlobalUnlock(HGLOBAL h);
// Null on success, the handle back when it cannot be freed.
HGLOBAL GlobalFree(HGLOBAL h);
// Bytes the handle was allocated with; 0 for a null handle.
std::size_t GlobalSize(HGLOBAL h);

// Test seam. FailAllocation(n) makes the n-th GlobalAlloc from now fail
// (1 = the next one); 0 disarms it. LiveAllocations counts blocks not yet
// freed, so a test can check that a failed path released everything.
void FailAllocation(int nth);
int LiveAllocations();

}  // namespace platform
