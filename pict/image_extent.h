// How many rows the image has: the first band and every further band that
// continues it, found by walking ahead at open; and, after a restore, which
// band the resumed row lies in.
#pragma once

#include "common/filter_instance.h"
#include "pict/band_continuation.h"

// Called by the stream open with the window at the first band's first row
// and `first` describing that band. Sets the image's line count and puts
// the window back at the first row. When the bands store their rows in
// different ways, keeps where the first band's opcode begins (firstOpcodeAt)
// in the instance's lTellOffset, which nothing else uses, for a restore.
void MeasureImage(PROCtag* hProc, const BandRecord& first, std::uint32_t firstOpcodeAt);

// Restores the row layout of the band that holds the row a restored save
// record resumes at, for images whose bands store their rows differently.
// Leaves the window anywhere; the caller seeks afterwards.
void FollowBandOfResumedRow(PROCtag* hProc);
