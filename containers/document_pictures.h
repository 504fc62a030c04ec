// What the document readers share: telling a PICT by its content, and adding
// a found picture to the list within the limits.
#pragma once

#include <string>

#include "containers/container_bytes.h"
#include "containers/resource_containers.h"

namespace pict2png {

// Pictures one document may list; a resource id's range, so that each keeps
// a number pict2png can select with --id.
inline constexpr std::size_t kMaxDocumentPictures = 32767;

// Whether `bytes` start as a PICT: picSize and frame, then the version 1
// (11 01) or version 2 (00 11 02 FF) opcode, at the start or behind a
// 512-byte file header. `headerAt512` tells which.
bool LooksLikePictContent(ByteSpan bytes, bool* headerAt512 = nullptr);

// Appends a picture of a document: number `id` (0: the next), `locator`,
// `data` (taken from the budget; an empty error when it fits). False when
// the list is full: `out->error` then says so.
bool AddDocumentPicture(ContainerContents* out, OutputBudget* budget, std::int16_t id, std::string locator,
                        ByteSpan data, std::string error = {});

}  // namespace pict2png
