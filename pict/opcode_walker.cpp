// Walks by the opcode table of pict/opcode_table.h, each opcode's data
// passed by its one reading in pict/opcode_length.h.
#include "pict/opcode_walker.h"

#include "pict/byte_reader.h"
#include "pict/opcode_length.h"

namespace {

using Data = OpcodeData;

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

}  // namespace

void SkipRegion(PROCtag* hProc) { SkipRegionData(hProc); }

std::uint16_t SkipToBitmap(std::uint8_t FirstOp, PROCtag* hProc) { return SkipToBitmap(FirstOp, hProc, nullptr); }

std::uint16_t SkipToBitmap(std::uint8_t FirstOp, PROCtag* hProc, const OpcodeVisitor* visitor) {
  bool mustMeetVersion = FirstOp != 0;
  for (;;) {
    const std::uint16_t op = ReadOpcode(hProc);
    if (AtEndOfData(hProc)) return kNoBitmap;
    if (visitor != nullptr) visitor->visit(visitor->context, op);
    if (mustMeetVersion && op != 0) {
      mustMeetVersion = false;
      if (op != 0x11) return kNoBitmap;
    }
    const OpcodeRange& r = OpcodeRangeOf(op);
    if (r.data == Data::kBitmap) return op;
    if (r.data == Data::kVersion) {
      ReadVersion(hProc);
    } else if (SkipOpcodeData(hProc, op, r) == OpcodeDataPass::kUnknownPattern) {
      return kNoBitmap;
    } else if (r.data == Data::kEnd) {
      return kNoBitmap;
    }
    if (AtEndOfData(hProc)) return kNoBitmap;
  }
}
