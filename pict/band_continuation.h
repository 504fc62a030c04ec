// Reading the record of a further band, up to its pixel data, once the
// previous band's rows are used up. False when no band of the kind follows.
#pragma once

#include "common/filter_instance.h"

// PackBitsRect (and, for unpacked rows, BitsRect) of 1-, 4- or 8-bit pixels.
bool ContinueIndexedBand(PROCtag* hProc, bool acceptBitsRect);
// The same for 2-bit pixels, whose records are always PixMaps.
bool ContinueTwoBitBand(PROCtag* hProc, bool acceptBitsRect);
// DirectBitsRect, and DirectBitsRgn when acceptRegion is set.
bool ContinueDirectBand(PROCtag* hProc, bool acceptRegion);
