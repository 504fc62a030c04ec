// Bytes in, a Picture out: the whole picture parsed by the reader's own
// opcode table, every record validated before it is handed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "render/model/picture_ops.h"

namespace pictrender {

enum class InputKind : std::uint8_t { kAuto, kFileHeader, kBare };

struct ParseLimits {
  std::size_t maxOperations = std::size_t{1} << 24;
  // The model's memory: the operations and what they hold (regions,
  // polygons, text, colour tables). A picture that needs more stops there,
  // with what came before; 128 MiB holds every real picture many times over.
  std::size_t maxModelBytes = std::size_t{128} << 20;
};

enum class ParseStatus : std::uint8_t {
  kOk,           // read to its end, or stopped early with what came before (see Picture)
  kNotAPicture,  // no size word and frame to read, or not a version 1 or 2 picture
  kNoMemory,
};

// Told of every opcode the parse reads and where it lies in the picture's
// bytes, before its data is read; operations leave some out (NOPs, state
// changes a later one replaces).
struct OpcodeSeen {
  void (*seen)(void* context, std::uint16_t op, std::size_t offset);
  void* context;
};

// On kOk, `out` points into `data`, which must outlive it.
ParseStatus ParsePicture(const std::uint8_t* data, std::size_t size, InputKind kind, const ParseLimits& limits,
                         Picture* out, std::string* error, const OpcodeSeen* seen = nullptr);

// Unpacks row `row` (0-based, in order: rows must be asked for first to
// last, or from 0 again) of a pixel map into `out` (rowBytes bytes; short
// rows end in zeros). The cursor keeps the place between calls.
struct RowCursor {
  std::uint16_t nextRow = 0;
  std::size_t offset = 0;
};
bool UnpackPixelRow(const Picture& picture, const PixMapInfo& map, const PixelRows& rows, RowCursor* cursor,
                    std::uint8_t* out);

}  // namespace pictrender
