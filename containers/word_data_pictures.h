// Word's inline pictures in its Data stream: a picture descriptor (its
// byte count, a 0x44-byte header with the picture's mapping mode and size)
// and then the picture. Those whose picture is a PICT are listed; those
// holding drawing-layer shapes carry blips, which FindPictBlips finds.
#pragma once

#include <string>

#include "containers/container_bytes.h"
#include "containers/resource_containers.h"

namespace pict2png {

void FindWordDataPictures(ByteSpan stream, const std::string& streamName, OutputBudget* budget,
                          ContainerContents* out);

}  // namespace pict2png
