// The one reading of the opcode table's length rules: an opcode's data is
// passed over a byte source (pict/byte_source.h), the filter's read window
// for its walker or bytes in memory for the renderer's parser, so both find
// the same end. Pixel patterns, whose length is their structure, are passed
// here too; bitmap records and the version opcode are read by their callers.
#pragma once

#include <cstdint>

#include "pict/byte_source.h"
#include "pict/opcode_table.h"

enum class OpcodeDataPass : std::uint8_t {
  kPassed,          // consumed by its rule (AtEndOfData tells whether all was there)
  kNotByTable,      // a bitmap record or the version opcode: nothing consumed
  kUnknownPattern,  // a pixel pattern of a type with no known length: its type word consumed
};

// A region: a size word that counts itself, then the rest (nothing more
// when the size is below 2).
template <typename Source>
inline void SkipRegionData(Source* s) {
  const std::uint16_t size = GetInt(s);
  if (size >= 2) SkipBytes(s, size - 2u);
}

// The rows of a full pixel pattern: rowBytes bytes each below 8 bytes a
// row, else each behind its byte count (a word above 250 bytes, by the
// format's rule alone). Stops at the end of the data.
template <typename Source>
inline void SkipPixelPatternRows(Source* s, std::uint16_t rowBytes, std::uint16_t rows) {
  if (rowBytes < 8) {
    SkipBytes(s, std::uint32_t{rowBytes} * rows);
    return;
  }
  for (std::uint16_t y = 0; y < rows && !AtEndOfData(s); ++y) {
    SkipBytes(s, rowBytes > 250 ? GetInt(s) : GetByte(s) & 0xFFu);
  }
}

// BkPixPat, PnPixPat or FillPixPat data: the type word, then for a dither
// pattern (2) the one-bit pattern and its RGB colour, for a full one (1) the
// one-bit pattern, a PixMap without baseAddr, its colour table and its rows.
template <typename Source>
inline OpcodeDataPass SkipPixelPattern(Source* s) {
  const std::uint16_t type = GetInt(s);
  if (type == 2) {
    SkipBytes(s, 14);
    return OpcodeDataPass::kPassed;
  }
  if (type != 1) return OpcodeDataPass::kUnknownPattern;
  SkipBytes(s, 8);  // one-bit pattern
  const std::uint16_t rowBytes = GetInt(s) & 0x7FFF;
  const std::uint16_t top = GetInt(s);
  GetInt(s);
  const std::uint16_t bottom = GetInt(s);
  GetInt(s);
  SkipBytes(s, 36);  // pmVersion .. pmReserved
  SkipBytes(s, 6);   // ctSeed, ctFlags
  SkipBytes(s, 8u * static_cast<std::uint16_t>(GetInt(s) + 1u));
  SkipPixelPatternRows(s, rowBytes, static_cast<std::uint16_t>(bottom - top));
  return OpcodeDataPass::kPassed;
}

// Passes the data of opcode `op` (already read; `r` its row of the table).
template <typename Source>
inline OpcodeDataPass SkipOpcodeData(Source* s, std::uint16_t op, const OpcodeRange& r) {
  switch (r.data) {
    case OpcodeData::kFixed:
    case OpcodeData::kEnd:
      SkipBytes(s, r.n);
      break;
    case OpcodeData::kRegion:
      SkipRegionData(s);
      break;
    case OpcodeData::kPolygon:
      SkipBytes(s, static_cast<std::uint16_t>(GetInt(s) - 2u));
      break;
    case OpcodeData::kText:
      SkipBytes(s, r.n);
      SkipBytes(s, GetByte(s) & 0xFFu);
      break;
    case OpcodeData::kLength16:
      SkipBytes(s, r.n);
      SkipBytes(s, GetInt(s));
      break;
    case OpcodeData::kLength32:
      SkipBytes(s, r.n);
      SkipBytes(s, GetLong(s));
      break;
    case OpcodeData::kHighByte:
      SkipBytes(s, static_cast<std::uint16_t>((op >> 8) * 2u));
      break;
    case OpcodeData::kPixPattern:
      return SkipPixelPattern(s);
    case OpcodeData::kVersion:
    case OpcodeData::kBitmap:
      return OpcodeDataPass::kNotByTable;
  }
  return OpcodeDataPass::kPassed;
}
