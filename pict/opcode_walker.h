// Walking a PICT opcode stream to its next bitmap opcode.
#pragma once

#include <cstdint>

#include "common/filter_instance.h"
#include "pict/opcode_table.h"

inline constexpr std::uint16_t kNoBitmap = 0xFF;

// Returns the bitmap opcode found (consumed), or 255 for the end of the
// picture, an unreadable pixel pattern, a picture not starting with its
// version opcode (FirstOp 1) or the end of the data. Never seeks or allocates.
std::uint16_t SkipToBitmap(std::uint8_t FirstOp, PROCtag* hProc);

// Told of every opcode a walk meets, before the opcode's data is consumed, so
// that a tool can describe a picture by the very table the reader walks by.
struct OpcodeVisitor {
  void (*visit)(void* context, std::uint16_t op);
  void* context;
};
// SkipToBitmap, telling `visitor` (when not null) of each opcode on the way.
std::uint16_t SkipToBitmap(std::uint8_t FirstOp, PROCtag* hProc, const OpcodeVisitor* visitor);

// File offset of the opcode a walk has just returned, given the position
// right after it: version 2 opcodes are words, version 1 opcodes bytes.
inline std::uint32_t OpcodeStart(std::uint32_t after, std::int16_t wFileId) {
  return after - (wFileId == kFileIdPict2 ? 2u : 1u);
}

// Skips a region: a size word that counts itself, then the rest (nothing more
// when the size is below 2).
void SkipRegion(PROCtag* hProc);
