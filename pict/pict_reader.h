// What the reader's parts share beyond the byte reader.
#pragma once

#include <cstdint>

#include "common/filter_instance.h"

// The scan-line buffer holds 3 * wImageWidth + 10 bytes.
inline std::uint32_t ScanLineBufferSize(const view_pict_data& d) {
  return 3u * d.HeaderInfo.wImageWidth + 10u;
}

// Delivers the rest of the image as blank lines; continues an interrupted fill.
std::uint16_t BlankRestImage(PROCtag* hProc);
