// What the reader's parts share beyond the byte reader.
#pragma once

#include <cstdint>

#include "common/filter_instance.h"

// Pixels per row as the first band stores them, padding columns included.
// The delivered width may be smaller; buffer, limit and decoding use this.
inline std::uint32_t StoredWidth(const view_pict_data& d) {
  const std::uint32_t bits = d.firstRowBytes * 8u;
  return d.pixelSize != 0 ? bits / d.pixelSize : bits;
}

// The scan-line buffer holds 3 * the stored width + 10 bytes.
inline std::uint32_t ScanLineBufferSize(const view_pict_data& d) { return 3u * StoredWidth(d) + 10u; }

// The largest 16-bit row byte count accepted.
inline std::uint32_t HiJackBailOut(const view_pict_data& d) { return 4u * StoredWidth(d); }

// How direct rows are read: packType 0 stands for the depth's own packing.
inline std::uint16_t DirectPackType(const view_pict_data& d) {
  if (d.packType != 0) return d.packType;
  return d.pixelSize == 16 ? 3 : 4;
}

inline bool IsDirectImage(const view_pict_data& d) { return d.HeaderInfo.wImageFlags == kImageFlagsDirect; }

// Delivers the rest of the image as blank lines; continues an interrupted fill.
std::uint16_t BlankRestImage(PROCtag* hProc);
