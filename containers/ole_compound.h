// OLE2 compound files (Word, PowerPoint and Excel documents, of Windows and
// of the Mac): every stream read through libgsf, loaded on first use, and
// searched for PICT blips of the drawing layer, Word's Data-stream pictures
// and the summary information's thumbnail.
#pragma once

#include "containers/container_bytes.h"
#include "containers/resource_containers.h"

namespace pict2png {

// The compound file's signature, D0 CF 11 E0 A1 B1 1A E1.
bool LooksLikeOleCompound(ByteSpan file);

// Fills `out` (kind, document kind, pictures in stream order, error).
void ReadOleCompound(ByteSpan file, OutputBudget* budget, ContainerContents* out);

}  // namespace pict2png
