// The document thumbnail of a compound file's summary information property
// set: the thumbnail property, a clipboard value that Mac Office fills with
// a PICT.
#pragma once

#include <string>

#include "containers/container_bytes.h"
#include "containers/resource_containers.h"

namespace pict2png {

// Adds the thumbnail of the property set `stream` to `out` when it is a PICT
// (locator: `streamName`/the value's offset; name "thumbnail").
void FindThumbnail(ByteSpan stream, const std::string& streamName, OutputBudget* budget, ContainerContents* out);

}  // namespace pict2png
