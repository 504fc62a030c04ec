// The records that carry pixel maps: bitmap opcodes (BitsRect … DirectBitsRgn)
// and full pixel patterns. A bitmap record's length is in its structure, not
// in the opcode table, so it is read field by field and its rows walked by
// the reader's row rules to find where it ends; a pixel pattern is measured
// with the other opcodes and only its fields are read here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "render/model/picture_ops.h"

namespace pictrender {

// How one row of a pixel map is stored.
struct RowStorage {
  bool packed = false;
  std::uint32_t unpackedBytes = 0;  // bytes of an unpacked row
  std::uint16_t itemSize = 1;       // bytes per PackBits item of a packed row
  std::uint32_t countLimit = 0;     // largest 16-bit row byte count accepted
};

// The storage rows of `map` have; `packed` as the record's PixelRows say.
RowStorage RowStorageOf(const PixMapInfo& map, bool packed);

enum class RecordEnd : std::uint8_t {
  kComplete,     // the record and all its rows are in the data
  kRowsCut,      // the description is whole, the rows run past the data
  kCut,          // the data ends inside the description
  kBadRowCount,  // a row byte count over the limit: the rows cannot be walked
  kBadPackType,  // rows stored in a way nothing reads: their end is unknown
};

// Reads the record of bitmap opcode `op` starting at `at` (just after the
// opcode) in `bytes`. Sets *end to the record's end (for kComplete) and
// *drawable when the record is one the rasterizer can draw: an indexed map
// of 1, 2, 4 or 8 bits or a direct one of 16 or 32, bounds not inverted, rows
// wide enough for the bounds. A Rgn opcode's mask region that contradicts
// itself is dropped (hasMask false).
RecordEnd ReadBitmapRecord(const std::uint8_t* bytes, std::size_t size, std::size_t at, std::uint16_t op,
                           int version, BitmapOp* out, std::size_t* end, bool* drawable);

// Reads the fields of BkPixPat, PnPixPat or FillPixPat data from `at`, whose
// end the opcode's length (pict/opcode_length.h) put at `end`.
void ReadPixelPattern(const std::uint8_t* bytes, std::size_t end, std::size_t at, PatternSpec* out);

}  // namespace pictrender
