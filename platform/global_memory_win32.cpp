// The global-memory services on Windows: kernel32 itself, plus the counting
// and fault seam the tests rely on, so both platforms answer them alike.
#include "platform/global_memory.h"

#include <atomic>

// After our header: windows.h defines the GMEM_ names as macros.
#include <windows.h>

namespace platform {
namespace {

std::atomic<int> g_failCountdown{0};
std::atomic<int> g_live{0};

bool ShouldFail() {
  int n = g_failCountdown.load();
  while (n > 0) {
    if (g_failCountdown.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

}  // namespace

HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t bytes) {
  if (ShouldFail()) return nullptr;
  HGLOBAL h = ::GlobalAlloc(static_cast<UINT>(flags), bytes);
  if (h != nullptr) g_live.fetch_add(1);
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
  if (left == nullptr) g_live.fetch_sub(1);
  return left;
}

std::size_t GlobalSize(HGLOBAL h) { return h != nullptr ? ::GlobalSize(h) : 0; }

void FailAllocation(int nth) { g_failCountdown.store(nth > 0 ? nth : 0); }
int LiveAllocations() { return g_live.load(); }

}  // namespace platform
