#include "pict/band_continuation.h"

#include "pict/byte_reader.h"
#include "pict/opcode_walker.h"

namespace {

constexpr std::uint32_t kPixMapFieldBytes = 36;  // pmVersion .. pmReserved after the bounds

bool NextIndexedOpcode(PROCtag* hProc, bool acceptBitsRect) {
  const std::uint16_t op = SkipToBitmap(0, hProc);
  return op == kOpPackBitsRect || (acceptBitsRect && op == kOpBitsRect);
}

void ReadBandBounds(PROCtag* hProc) {
  const std::uint16_t top = GetInt(hProc);
  GetInt(hProc);
  const std::uint16_t bottom = GetInt(hProc);
  GetInt(hProc);
  hProc->VwData.PictSave.cLines = static_cast<std::uint16_t>(bottom - top);
}

void SkipPixMapTail(PROCtag* hProc) {
  SkipBytes(hProc, kPixMapFieldBytes);
  SkipBytes(hProc, 6);  // ctSeed, ctFlags
  // The host already has the first band's palette; later tables are dropped.
  const std::uint16_t entries = static_cast<std::uint16_t>(GetInt(hProc) + 1u);
  SkipBytes(hProc, 8u * entries);
  SkipBytes(hProc, 18);  // srcRect, dstRect, mode
}

}  // namespace

bool ContinueIndexedBand(PROCtag* hProc, bool acceptBitsRect) {
  if (!NextIndexedOpcode(hProc, acceptBitsRect)) return false;
  view_pict_data& d = hProc->VwData;
  const std::uint16_t raw = GetInt(hProc);
  const bool pixMap = (raw & 0x8000u) != 0;
  d.rowBytes = raw & 0x7FFF;
  ReadBandBounds(hProc);
  if (d.wFileId == kFileIdPict1 || !pixMap) {
    SkipBytes(hProc, 18);  // srcRect, dstRect, mode
  } else {
    SkipPixMapTail(hProc);
  }
  return true;
}

bool ContinueTwoBitBand(PROCtag* hProc, bool acceptBitsRect) {
  if (!NextIndexedOpcode(hProc, acceptBitsRect)) return false;
  hProc->VwData.rowBytes = GetInt(hProc) & 0x7FFF;
  ReadBandBounds(hProc);
  SkipPixMapTail(hProc);
  return true;
}

bool ContinueDirectBand(PROCtag* hProc, bool acceptRegion) {
  const std::uint16_t op = SkipToBitmap(0, hProc);
  if (op != kOpDirectBitsRect && !(acceptRegion && op == kOpDirectBitsRgn)) return false;
  SkipBytes(hProc, 4);  // baseAddr
  GetInt(hProc);        // rowBytes: the first band's stays
  ReadBandBounds(hProc);
  SkipBytes(hProc, kPixMapFieldBytes + 8 + 8 + 2);  // PixMap fields, srcRect, dstRect, mode
  if (op == kOpDirectBitsRgn) SkipRegion(hProc);
  return true;
}
