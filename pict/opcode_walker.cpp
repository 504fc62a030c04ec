// The opcode table is data: one row per range of opcodes, saying how much
// data follows the opcode, so it reads side by side with the format's list.
#include "pict/opcode_walker.h"

#include "pict/byte_reader.h"

namespace {

enum class Data : std::uint8_t {
  kFixed,       // n bytes
  kRegion,      // size word S counting itself; S - 2 more, none when S < 2
  kPolygon,     // size word S counting itself; (S - 2) mod 65536 more
  kText,        // n bytes, a count byte N, N bytes
  kLength16,    // n bytes, a 16-bit length L, L bytes
  kLength32,    // n bytes, a 32-bit length L, L bytes
  kVersion,     // VersionOp
  kPixPattern,  // BkPixPat, PnPixPat, FillPixPat
  kBitmap,      // stop: return the opcode
  kEnd,         // OpEndPic: 2 bytes, then stop with 255
};

struct OpcodeRange {
  std::uint16_t first;
  std::uint16_t last;
  Data data;
  std::uint16_t n;
};

constexpr OpcodeRange kOpcodes[] = {
    {0x00, 0x00, Data::kFixed, 0},        // NOP
    {0x01, 0x01, Data::kRegion, 0},       // Clip
    {0x02, 0x02, Data::kFixed, 8},        // BkPat
    {0x03, 0x03, Data::kFixed, 2},        // TxFont
    {0x04, 0x04, Data::kFixed, 1},        // TxFace
    {0x05, 0x05, Data::kFixed, 2},        // TxMode
    {0x06, 0x07, Data::kFixed, 4},        // SpExtra, PnSize
    {0x08, 0x08, Data::kFixed, 2},        // PnMode
    {0x09, 0x0A, Data::kFixed, 8},        // PnPat, FillPat
    {0x0B, 0x0C, Data::kFixed, 4},        // OvSize, Origin
    {0x0D, 0x0D, Data::kFixed, 2},        // TxSize
    {0x0E, 0x0F, Data::kFixed, 4},        // FgColor, BkColor
    {0x10, 0x10, Data::kFixed, 8},        // TxRatio
    {0x11, 0x11, Data::kVersion, 0},      // VersionOp
    {0x12, 0x14, Data::kPixPattern, 0},   // BkPixPat, PnPixPat, FillPixPat
    {0x15, 0x16, Data::kFixed, 2},        // PnLocHFrac, ChExtra
    {0x17, 0x19, Data::kFixed, 0},        // reserved
    {0x1A, 0x1B, Data::kFixed, 6},        // RGBFgCol, RGBBkCol
    {0x1C, 0x1C, Data::kFixed, 0},        // HiliteMode
    {0x1D, 0x1D, Data::kFixed, 6},        // HiliteColor
    {0x1E, 0x1E, Data::kFixed, 0},        // DefHilite
    {0x1F, 0x1F, Data::kFixed, 6},        // OpColor
    {0x20, 0x20, Data::kFixed, 8},        // Line
    {0x21, 0x21, Data::kFixed, 4},        // LineFrom
    {0x22, 0x22, Data::kFixed, 6},        // ShortLine
    {0x23, 0x23, Data::kFixed, 2},        // ShortLineFrom
    {0x24, 0x27, Data::kLength16, 0},     // reserved
    {0x28, 0x28, Data::kText, 4},         // LongText
    {0x29, 0x2A, Data::kText, 1},         // DHText, DVText
    {0x2B, 0x2B, Data::kText, 2},         // DHDVText
    {0x2C, 0x2F, Data::kLength16, 0},     // fontName, lineJustify, glyphState, reserved
    {0x30, 0x37, Data::kFixed, 8},        // frameRect .. fillRect, reserved
    {0x38, 0x3F, Data::kFixed, 0},        // frameSameRect .. fillSameRect, reserved
    {0x40, 0x47, Data::kFixed, 8},        // frameRRect .. fillRRect, reserved
    {0x48, 0x4F, Data::kFixed, 0},        // frameSameRRect .. fillSameRRect, reserved
    {0x50, 0x57, Data::kFixed, 8},        // frameOval .. fillOval, reserved
    {0x58, 0x5F, Data::kFixed, 0},        // frameSameOval .. fillSameOval, reserved
    {0x60, 0x67, Data::kFixed, 12},       // frameArc .. fillArc, reserved
    {0x68, 0x6F, Data::kFixed, 4},        // frameSameArc .. fillSameArc, reserved
    {0x70, 0x74, Data::kPolygon, 0},      // framePoly .. fillPoly
    {0x75, 0x77, Data::kFixed, 10},       // reserved: no size word is read
    {0x78, 0x7F, Data::kFixed, 0},        // frameSamePoly .. fillSamePoly, reserved
    {0x80, 0x87, Data::kRegion, 0},       // frameRgn .. fillRgn, reserved
    {0x88, 0x8F, Data::kFixed, 0},        // frameSameRgn .. fillSameRgn, reserved
    {0x90, 0x91, Data::kBitmap, 0},       // BitsRect, BitsRgn
    {0x92, 0x97, Data::kLength16, 0},     // reserved
    {0x98, 0x9B, Data::kBitmap, 0},       // PackBitsRect, PackBitsRgn, DirectBitsRect, DirectBitsRgn
    {0x9C, 0x9F, Data::kLength16, 0},     // reserved
    {0xA0, 0xA0, Data::kFixed, 2},        // ShortComment
    {0xA1, 0xA1, Data::kLength16, 2},     // LongComment
    {0xA2, 0xAF, Data::kLength16, 0},     // reserved
    {0xB0, 0xCF, Data::kFixed, 0},        // reserved
    {0xD0, 0xFE, Data::kLength32, 0},     // reserved
    {0xFF, 0xFF, Data::kEnd, 2},          // OpEndPic
    // Opcodes above 0xFF, met only in version 2 pictures.
    {0x0100, 0x01FF, Data::kFixed, 2},
    {0x0200, 0x0BFF, Data::kFixed, 4},
    {0x0C00, 0x7EFF, Data::kFixed, 24},   // HeaderOp among them
    {0x7F00, 0x7FFF, Data::kFixed, 254},
    {0x8000, 0x80FF, Data::kFixed, 0},
    {0x8100, 0xFFFF, Data::kLength32, 0},
};

constexpr bool TableCoversEveryOpcodeOnce() {
  std::uint32_t next = 0;
  for (const OpcodeRange& r : kOpcodes) {
    if (r.first != next || r.last < r.first) return false;
    next = r.last + 1u;
  }
  return next == 0x10000;
}
static_assert(TableCoversEveryOpcodeOnce());

const OpcodeRange& RangeOf(std::uint16_t op) {
  // The ranges are sorted and contiguous: a binary search finds op's row.
  std::size_t lo = 0, hi = sizeof kOpcodes / sizeof kOpcodes[0] - 1;
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (kOpcodes[mid].first <= op) lo = mid; else hi = mid - 1;
  }
  return kOpcodes[lo];
}

std::uint16_t ReadOpcode(PROCtag* hProc) {
  if (hProc->VwData.wFileId == kFileIdPict2) {
    if (CurrentPosition(hProc) & 1u) GetByte(hProc);  // opcodes are word-aligned
    return GetInt(hProc);
  }
  return GetByte(hProc);
}

void ReadVersion(PROCtag* hProc) {
  view_pict_data& d = hProc->VwData;
  if (d.wFileId == kFileIdPict2) {
    SkipBytes(hProc, 2);
    return;
  }
  const std::uint16_t version = GetByte(hProc);
  if (d.wFileId != kFileIdBare) return;
  if (version == 2) {
    d.wFileId = kFileIdPict2;
    GetByte(hProc);  // the 0xFF that completes the version word
  } else {
    d.wFileId = kFileIdPict1;
  }
}

// A full pixel pattern (type 1) after its type word: the fallback one-bit
// pattern, a PixMap without baseAddr, its colour table and its rows.
void SkipFullPixelPattern(PROCtag* hProc) {
  SkipBytes(hProc, 8);  // one-bit pattern
  const std::uint16_t rowBytes = GetInt(hProc) & 0x7FFF;
  const std::uint16_t top = GetInt(hProc);
  GetInt(hProc);
  const std::uint16_t bottom = GetInt(hProc);
  GetInt(hProc);
  SkipBytes(hProc, 36);  // pmVersion .. pmReserved
  SkipBytes(hProc, 6);   // ctSeed, ctFlags
  SkipBytes(hProc, 8u * static_cast<std::uint16_t>(GetInt(hProc) + 1u));
  const std::uint16_t rows = static_cast<std::uint16_t>(bottom - top);
  if (rowBytes < 8) {
    SkipBytes(hProc, std::uint32_t{rowBytes} * rows);
    return;
  }
  for (std::uint16_t y = 0; y < rows && !AtEndOfData(hProc); ++y) {
    SkipBytes(hProc, rowBytes > 250 ? GetInt(hProc) : GetByte(hProc) & 0xFFu);
  }
}

}  // namespace

void SkipRegion(PROCtag* hProc) {
  const std::uint16_t size = GetInt(hProc);
  if (size >= 2) SkipBytes(hProc, size - 2u);
}

std::uint16_t SkipToBitmap(std::uint8_t FirstOp, PROCtag* hProc) {
  bool mustMeetVersion = FirstOp != 0;
  for (;;) {
    const std::uint16_t op = ReadOpcode(hProc);
    if (AtEndOfData(hProc)) return kNoBitmap;
    if (mustMeetVersion && op != 0) {
      mustMeetVersion = false;
      if (op != 0x11) return kNoBitmap;
    }
    const OpcodeRange& r = RangeOf(op);
    switch (r.data) {
      case Data::kFixed:
        SkipBytes(hProc, r.n);
        break;
      case Data::kRegion:
        SkipRegion(hProc);
        break;
      case Data::kPolygon: {
        const std::uint16_t size = GetInt(hProc);
        SkipBytes(hProc, static_cast<std::uint16_t>(size - 2u));
        break;
      }
      case Data::kText:
        SkipBytes(hProc, r.n);
        SkipBytes(hProc, GetByte(hProc) & 0xFFu);
        break;
      case Data::kLength16:
        SkipBytes(hProc, r.n);
        SkipBytes(hProc, GetInt(hProc));
        break;
      case Data::kLength32:
        SkipBytes(hProc, r.n);
        SkipBytes(hProc, GetLong(hProc));
        break;
      case Data::kVersion:
        ReadVersion(hProc);
        break;
      case Data::kPixPattern: {
        const std::uint16_t type = GetInt(hProc);
        if (type == 1) {
          SkipFullPixelPattern(hProc);
        } else if (type == 2) {
          SkipBytes(hProc, 14);  // one-bit pattern and RGB colour of a dither pattern
        } else {
          return kNoBitmap;
        }
        break;
      }
      case Data::kBitmap:
        return op;
      case Data::kEnd:
        GetInt(hProc);
        return kNoBitmap;
    }
    if (AtEndOfData(hProc)) return kNoBitmap;
  }
}
