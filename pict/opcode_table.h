// The opcode table is data: one row per range of opcodes, saying how much
// data follows the opcode and what each is called, so it reads side by side
// with the format's list. Its length rules are read in one place,
// pict/opcode_length.h, by the filter's walker and the renderer's parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class OpcodeData : std::uint8_t {
  kFixed,       // n bytes
  kRegion,      // size word S counting itself; S - 2 more, none when S < 2
  kPolygon,     // size word S counting itself; (S - 2) mod 65536 more
  kText,        // n bytes, a count byte N, N bytes
  kLength16,    // n bytes, a 16-bit length L, L bytes
  kLength32,    // n bytes, a 32-bit length L, L bytes
  kHighByte,    // twice the opcode's high byte in bytes
  kVersion,     // VersionOp: its version byte (version 1) or word (version 2)
  kPixPattern,  // BkPixPat, PnPixPat, FillPixPat
  kBitmap,      // a bitmap record, read by its structure (the walker stops there)
  kEnd,         // OpEndPic: 2 bytes, the end of the picture
};

// The bitmap opcodes, whose records the readers take apart by their fields.
inline constexpr std::uint16_t kOpBitsRect = 0x90;
inline constexpr std::uint16_t kOpBitsRgn = 0x91;
inline constexpr std::uint16_t kOpPackBitsRect = 0x98;
inline constexpr std::uint16_t kOpPackBitsRgn = 0x99;
inline constexpr std::uint16_t kOpDirectBitsRect = 0x9A;
inline constexpr std::uint16_t kOpDirectBitsRgn = 0x9B;

struct OpcodeRange {
  std::uint16_t first;
  std::uint16_t last;
  OpcodeData data;
  std::uint16_t n;
  // The range's opcodes by their names in Inside Macintosh, one word each in
  // order; the opcodes past the last word are reserved.
  std::string_view names;
};

inline constexpr OpcodeRange kOpcodeTable[] = {
    {0x00, 0x00, OpcodeData::kFixed, 0, "NOP"},
    {0x01, 0x01, OpcodeData::kRegion, 0, "Clip"},
    {0x02, 0x02, OpcodeData::kFixed, 8, "BkPat"},
    {0x03, 0x03, OpcodeData::kFixed, 2, "TxFont"},
    {0x04, 0x04, OpcodeData::kFixed, 1, "TxFace"},
    {0x05, 0x05, OpcodeData::kFixed, 2, "TxMode"},
    {0x06, 0x07, OpcodeData::kFixed, 4, "SpExtra PnSize"},
    {0x08, 0x08, OpcodeData::kFixed, 2, "PnMode"},
    {0x09, 0x0A, OpcodeData::kFixed, 8, "PnPat FillPat"},
    {0x0B, 0x0C, OpcodeData::kFixed, 4, "OvSize Origin"},
    {0x0D, 0x0D, OpcodeData::kFixed, 2, "TxSize"},
    {0x0E, 0x0F, OpcodeData::kFixed, 4, "FgColor BkColor"},
    {0x10, 0x10, OpcodeData::kFixed, 8, "TxRatio"},
    {0x11, 0x11, OpcodeData::kVersion, 0, "VersionOp"},
    {0x12, 0x14, OpcodeData::kPixPattern, 0, "BkPixPat PnPixPat FillPixPat"},
    {0x15, 0x16, OpcodeData::kFixed, 2, "PnLocHFrac ChExtra"},
    {0x17, 0x19, OpcodeData::kFixed, 0, ""},
    {0x1A, 0x1B, OpcodeData::kFixed, 6, "RGBFgCol RGBBkCol"},
    {0x1C, 0x1C, OpcodeData::kFixed, 0, "HiliteMode"},
    {0x1D, 0x1D, OpcodeData::kFixed, 6, "HiliteColor"},
    {0x1E, 0x1E, OpcodeData::kFixed, 0, "DefHilite"},
    {0x1F, 0x1F, OpcodeData::kFixed, 6, "OpColor"},
    {0x20, 0x20, OpcodeData::kFixed, 8, "Line"},
    {0x21, 0x21, OpcodeData::kFixed, 4, "LineFrom"},
    {0x22, 0x22, OpcodeData::kFixed, 6, "ShortLine"},
    {0x23, 0x23, OpcodeData::kFixed, 2, "ShortLineFrom"},
    {0x24, 0x27, OpcodeData::kLength16, 0, ""},
    {0x28, 0x28, OpcodeData::kText, 4, "LongText"},
    {0x29, 0x2A, OpcodeData::kText, 1, "DHText DVText"},
    {0x2B, 0x2B, OpcodeData::kText, 2, "DHDVText"},
    {0x2C, 0x2F, OpcodeData::kLength16, 0, "fontName lineJustify glyphState"},
    {0x30, 0x37, OpcodeData::kFixed, 8, "frameRect paintRect eraseRect invertRect fillRect"},
    {0x38, 0x3F, OpcodeData::kFixed, 0, "frameSameRect paintSameRect eraseSameRect invertSameRect fillSameRect"},
    {0x40, 0x47, OpcodeData::kFixed, 8, "frameRRect paintRRect eraseRRect invertRRect fillRRect"},
    {0x48, 0x4F, OpcodeData::kFixed, 0, "frameSameRRect paintSameRRect eraseSameRRect invertSameRRect fillSameRRect"},
    {0x50, 0x57, OpcodeData::kFixed, 8, "frameOval paintOval eraseOval invertOval fillOval"},
    {0x58, 0x5F, OpcodeData::kFixed, 0, "frameSameOval paintSameOval eraseSameOval invertSameOval fillSameOval"},
    {0x60, 0x67, OpcodeData::kFixed, 12, "frameArc paintArc eraseArc invertArc fillArc"},
    {0x68, 0x6F, OpcodeData::kFixed, 4, "frameSameArc paintSameArc eraseSameArc invertSameArc fillSameArc"},
    {0x70, 0x74, OpcodeData::kPolygon, 0, "framePoly paintPoly erasePoly invertPoly fillPoly"},
    {0x75, 0x77, OpcodeData::kFixed, 10, ""},  // no size word is read
    {0x78, 0x7F, OpcodeData::kFixed, 0, "frameSamePoly paintSamePoly eraseSamePoly invertSamePoly fillSamePoly"},
    {0x80, 0x87, OpcodeData::kRegion, 0, "frameRgn paintRgn eraseRgn invertRgn fillRgn"},
    {0x88, 0x8F, OpcodeData::kFixed, 0, "frameSameRgn paintSameRgn eraseSameRgn invertSameRgn fillSameRgn"},
    {0x90, 0x91, OpcodeData::kBitmap, 0, "BitsRect BitsRgn"},
    {0x92, 0x97, OpcodeData::kLength16, 0, ""},
    {0x98, 0x9B, OpcodeData::kBitmap, 0, "PackBitsRect PackBitsRgn DirectBitsRect DirectBitsRgn"},
    {0x9C, 0x9F, OpcodeData::kLength16, 0, ""},
    {0xA0, 0xA0, OpcodeData::kFixed, 2, "ShortComment"},
    {0xA1, 0xA1, OpcodeData::kLength16, 2, "LongComment"},
    {0xA2, 0xAF, OpcodeData::kLength16, 0, ""},
    {0xB0, 0xCF, OpcodeData::kFixed, 0, ""},
    {0xD0, 0xFE, OpcodeData::kLength32, 0, ""},
    {0xFF, 0xFF, OpcodeData::kEnd, 2, "OpEndPic"},
    // Opcodes above 0xFF, met only in version 2 pictures.
    // 0x0100-0x7FFF carry two bytes per unit of their high byte: HeaderOp
    // (0x0C00) 24, 0x7Fxx 254; writers do use the ones in between.
    {0x0100, 0x0BFF, OpcodeData::kHighByte, 0, ""},
    {0x0C00, 0x0C00, OpcodeData::kHighByte, 0, "HeaderOp"},
    {0x0C01, 0x7FFF, OpcodeData::kHighByte, 0, ""},
    {0x8000, 0x80FF, OpcodeData::kFixed, 0, ""},
    {0x8100, 0x81FF, OpcodeData::kLength32, 0, ""},
    {0x8200, 0x8201, OpcodeData::kLength32, 0, "CompressedQuickTime UncompressedQuickTime"},
    {0x8202, 0xFFFF, OpcodeData::kLength32, 0, ""},
};

// The nth word (0-based) of `names`; empty past the last.
constexpr std::string_view NthName(std::string_view names, std::uint32_t n) {
  for (; n > 0; --n) {
    const std::size_t space = names.find(' ');
    if (space == std::string_view::npos) return {};
    names.remove_prefix(space + 1);
  }
  return names.substr(0, names.find(' '));
}

constexpr bool OpcodeTableNamesFitTheirRanges() {
  for (const OpcodeRange& r : kOpcodeTable) {
    const std::uint32_t count = r.last - r.first + 1u;
    if (!NthName(r.names, count).empty()) return false;
  }
  return true;
}
static_assert(OpcodeTableNamesFitTheirRanges());

constexpr bool OpcodeTableCoversEveryOpcodeOnce() {
  std::uint32_t next = 0;
  for (const OpcodeRange& r : kOpcodeTable) {
    if (r.first != next || r.last < r.first) return false;
    next = r.last + 1u;
  }
  return next == 0x10000;
}
static_assert(OpcodeTableCoversEveryOpcodeOnce());

constexpr const OpcodeRange& OpcodeRangeOf(std::uint16_t op) {
  // The ranges are sorted and contiguous: a binary search finds op's row.
  std::size_t lo = 0, hi = sizeof kOpcodeTable / sizeof kOpcodeTable[0] - 1;
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (kOpcodeTable[mid].first <= op) lo = mid; else hi = mid - 1;
  }
  return kOpcodeTable[lo];
}

// The opcode's name, empty for a reserved one.
constexpr std::string_view OpcodeName(std::uint16_t op) {
  const OpcodeRange& r = OpcodeRangeOf(op);
  return NthName(r.names, static_cast<std::uint32_t>(op - r.first));
}
