// The filter's side of the output routine table.
#pragma once

#include "common/filter_instance.h"

// Fills every slot with its do-nothing routine (VwLocalUp does this).
void FillSoRtnsWithDummies(SORTNS* pRtns);
// True when slot (0..104) holds its own do-nothing routine.
bool SoRtnIsDummy(const SORTNS* pRtns, int slot);
