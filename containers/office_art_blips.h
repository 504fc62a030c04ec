// The Office drawing layer's PICT blips (record type 0xF01C): a metafile
// header with the picture's sizes and then the picture, deflated or stored.
// They sit in PowerPoint's Pictures stream, Word's Data and table streams
// and Excel's drawing-group records; found by their record header wherever
// a stream holds them.
#pragma once

#include <string>

#include "containers/container_bytes.h"
#include "containers/resource_containers.h"

namespace pict2png {

// Adds every PICT blip in `stream` (named `streamName` in the locators,
// "Pictures/1234": the record's offset) to `out`.
void FindPictBlips(ByteSpan stream, const std::string& streamName, OutputBudget* budget, ContainerContents* out);

// Inflates a zlib stream of `in` into `out`, at most `limit` bytes. False,
// with `why`, when the data are broken or would be larger than `limit`.
bool InflateBounded(ByteSpan in, std::size_t limit, std::vector<std::uint8_t>* out, std::string* why);

}  // namespace pict2png
