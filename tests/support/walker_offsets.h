// The opcodes the filter's walker meets in a whole picture and where, for
// comparing its reading of the opcode table with another reader's. The walk
// stops at each bitmap record, as the filter's does; the caller says where
// the record ends, and the walk goes on from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "pict/band_continuation.h"
#include "pict/byte_reader.h"
#include "pict/opcode_walker.h"
#include "support/reader_harness.h"

namespace pictest {

struct WalkedOpcode {
  std::uint16_t op = 0;
  std::size_t offset = 0;  // from the picture's size word
  // A bitmap record's: where its rows begin, as the filter reads the record
  // (empty when the data ends inside it).
  std::optional<std::size_t> rowsAt;
};

// `pictureAt`: the file offset of the picture's size word. `recordEnd` gets
// a bitmap opcode's offset and gives where its record ends, or nothing to
// stop the walk there.
inline std::vector<WalkedOpcode> WalkOpcodes(
    const Bytes& file, std::int16_t fileId, std::size_t pictureAt,
    const std::function<std::optional<std::size_t>(std::size_t)>& recordEnd) {
  std::vector<WalkedOpcode> walked;
  ReaderHarness r(file, fileId);
  if (!r.allocated()) return walked;
  PROCtag* hProc = r.proc();
  SkipBytes(hProc, static_cast<std::uint32_t>(pictureAt + 10));  // picSize and picFrame
  struct Context {
    PROCtag* hProc;
    std::size_t pictureAt;
    std::vector<WalkedOpcode>* walked;
  } context{hProc, pictureAt, &walked};
  const OpcodeVisitor visitor{
      [](void* c, std::uint16_t op) {
        auto* x = static_cast<Context*>(c);
        const std::uint32_t at = OpcodeStart(CurrentPosition(x->hProc), x->hProc->VwData.wFileId);
        x->walked->push_back({op, at - x->pictureAt, std::nullopt});
      },
      &context};
  std::uint16_t op = SkipToBitmap(1, hProc, &visitor);
  while (op != kNoBitmap) {
    WalkedOpcode& bitmap = walked.back();
    BandRecord band;
    if (!ReadBandRecord(hProc, op, &band)) break;
    bitmap.rowsAt = CurrentPosition(hProc) - pictureAt;
    const std::optional<std::size_t> end = recordEnd(bitmap.offset);
    if (!end || PictReturnTo(static_cast<std::uint32_t>(pictureAt + *end), hProc) != 0) break;
    op = SkipToBitmap(0, hProc, &visitor);
  }
  return walked;
}

}  // namespace pictest
