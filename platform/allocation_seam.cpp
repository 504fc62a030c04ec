#include "platform/allocation_seam.h"

#include <atomic>

#include "platform/global_memory.h"

namespace platform {
namespace {

std::atomic<int> g_failCountdown{0};
std::atomic<int> g_live{0};

}  // namespace

namespace seam {

bool NextAllocationFails() {
  int n = g_failCountdown.load();
  while (n > 0) {
    if (g_failCountdown.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

void CountAllocated() { g_live.fetch_add(1); }
void CountFreed() { g_live.fetch_sub(1); }

}  // namespace seam

void FailAllocation(int nth) { g_failCountdown.store(nth > 0 ? nth : 0); }
int LiveAllocations() { return g_live.load(); }

}  // namespace platform
