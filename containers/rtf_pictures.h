// RTF documents: every \pict group that holds a \macpict picture, as hex
// digits or as \bin data, with its \picw, \pich and \picscalex/y as the size
// the document gives it.
#pragma once

#include "containers/container_bytes.h"
#include "containers/resource_containers.h"

namespace pict2png {

// The file starts with the RTF group "{\rtf".
bool LooksLikeRtf(ByteSpan file);

// Fills `out` (kind, pictures numbered by their \pict group, error).
// Bounded: no recursion, one pass, output within the budget.
void ReadRtf(ByteSpan file, OutputBudget* budget, ContainerContents* out);

}  // namespace pict2png
