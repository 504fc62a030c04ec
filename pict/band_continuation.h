// The records of further bands: which ones continue the image, and reading
// one up to its pixel data once the previous band's rows are used up.
#pragma once

#include <cstdint>

#include "common/filter_instance.h"

// What a band's record says about its rows.
struct BandRecord {
  std::uint16_t op = 0;
  std::uint16_t rowBytes = 0;   // bit 15 removed
  std::uint16_t top = 0, left = 0, bottom = 0;
  std::uint16_t packType = 0;   // indexed: 1 unpacked rows, 0 packed, else unreadable
  std::uint16_t pixelSize = 0;
  std::uint16_t Height() const { return static_cast<std::uint16_t>(bottom - top); }
};

// How a further indexed band stores its rows: packType values other than 0
// and 1 are not readable; otherwise unpacked (1) for BitsRect and BitsRgn,
// for rows under 8 bytes and for packType 1, packed (0) for the rest.
std::uint16_t IndexedRowPacking(std::uint16_t op, std::uint16_t rowBytes, std::uint16_t packType);

// Reads the record after its opcode up to the pixel data. False when the
// description runs into the end of the data.
bool ReadBandRecord(PROCtag* hProc, std::uint16_t op, BandRecord* band);

// The kind and pixel size that let a record continue the image; whether it
// also lies under the previous band is the look-ahead's question.
bool ContinuesImageKind(const view_pict_data& d, const BandRecord& band);

// Takes on a band's row layout: each indexed band's own rowBytes and
// packing; direct bands keep the first band's.
void EnterBand(view_pict_data& d, const BandRecord& band);

// Walks to the next record that continues the image, passing over bands
// without rows, and leaves the window at its first row. False when none.
bool ContinueBand(PROCtag* hProc);
