// The counting and fault seam behind FailAllocation and LiveAllocations,
// shared by both platforms' allocators so the tests see them alike.
#pragma once

namespace platform::seam {

// True when the armed allocation is this one; consumes one step of the countdown.
bool NextAllocationFails();
void CountAllocated();
void CountFreed();

}  // namespace platform::seam
