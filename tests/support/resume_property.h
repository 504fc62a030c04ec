// The resume property: a host that stops at a scan-line break, saves the
// position (VwStreamTell, VwGetData), reads on, restores it (VwSetData,
// VwStreamSeek) and continues receives exactly what a straight decode gives.
// Any suite can feed it more pictures and stop patterns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/picture_builder.h"

namespace pictest {

struct StopPlan {
  std::string name;
  // Asked at every scan-line break of the kept reading, with the number of
  // such breaks so far (1 for the break after the first line). -1: go on;
  // otherwise stop there, save, read on that many lines, restore, continue.
  std::function<int(int breakNumber)> decide;
};

StopPlan StopAtEveryBreak(int readOn);
// Stops at a break with the given chance; reads on 0 .. maxReadOn lines.
StopPlan StopAtRandomBreaks(std::uint32_t seed, double chance, int maxReadOn);
// The plans every picture is checked with: every break with short read-ons,
// and random breaks with short and long read-ons (fixed seeds).
std::vector<StopPlan> StandardStopPlans();

// Straight decode versus the resumed one under `plan`: the same open result,
// the same lines, breaks and bail-out in the same order, the same last result.
::testing::AssertionResult ResumesLikeStraightDecode(const Bytes& file, std::int16_t fileId,
                                                     const StopPlan& plan);

}  // namespace pictest
