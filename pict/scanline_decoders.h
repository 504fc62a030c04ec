// One decoder per way rows are stored. Each decodes one row into the
// scan-line buffer (false: a row count over the limit, the data is corrupt).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pict/band_continuation.h"
#include "pict/byte_reader.h"
#include "pict/pict_reader.h"
#include "pict/row_byte_count.h"
#include "pict/row_placers.h"

struct RowBuffer {
  std::uint8_t* data;
  std::uint32_t cap;
};

inline RowBuffer ScanLineBuffer(PROCtag* hProc) {
  return {hProc->VwData.lpData, ScanLineBufferSize(hProc->VwData)};
}

// Bytes of a whole line as the first band stores it: what the host may read.
inline std::uint32_t StoredLineBytes(const view_pict_data& d) {
  if (IsDirectImage(d)) return 3u * StoredWidth(d);
  return d.pixelSize == 2 ? 2u * d.firstRowBytes : d.firstRowBytes;
}

// A row that ended before the line's end gets zeros for the rest, so that no
// line shows bytes of an earlier row.
inline void CompleteLine(PROCtag* hProc, const RowBuffer& buf, std::uint32_t written) {
  const std::uint32_t end = std::min(StoredLineBytes(hProc->VwData), buf.cap);
  if (written < end) std::memset(buf.data + written, 0, end - written);
}

// Reads a packed row's count and unpacks its runs through a placer.
template <typename Placer>
inline bool UnpackCountedRow(PROCtag* hProc, std::uint32_t hiJackBailOut, Placer& placer) {
  std::uint16_t cBytes = 0;
  if (!ReadRowByteCount(hProc, hProc->VwData.rowBytes, hiJackBailOut, &cBytes)) return false;
  UnpackRow(hProc, cBytes, placer);
  return true;
}

// 1-, 4- and 8-bit pixels, each band's rows packed or unpacked as its own
// record says.
struct IndexedDecoder {
  std::uint32_t hiJackBailOut;
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    const view_pict_data& d = hProc->VwData;
    if (d.packType == 1) {
      ReadBytes(hProc, buf.data, d.rowBytes, buf.cap);
      CompleteLine(hProc, buf, d.rowBytes);
      return true;
    }
    BytePlacer placer{buf.data, buf.cap};
    if (!UnpackCountedRow(hProc, hiJackBailOut, placer)) return false;
    CompleteLine(hProc, buf, placer.pos);
    return true;
  }
};

// 2-bit pixels, each byte widened to two.
struct TwoBitDecoder {
  std::uint32_t hiJackBailOut;
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    TwoBitPlacer placer{buf.data, buf.cap};
    if (hProc->VwData.packType == 1) {
      placer.Literal(hProc, hProc->VwData.rowBytes);
    } else if (!UnpackCountedRow(hProc, hiJackBailOut, placer)) {
      return false;
    }
    CompleteLine(hProc, buf, placer.pos);
    return true;
  }
};

// packType 2: groups of red, green, blue per stored pixel, the pad byte not stored.
struct DirectRgbDecoder {
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    const std::uint32_t n = 3u * StoredWidth(hProc->VwData);
    ReadBytes(hProc, buf.data, n, buf.cap);
    return true;
  }
};

// packType 3: PackBits by 16-bit pixels.
struct Packed16Decoder {
  std::uint32_t hiJackBailOut;
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    Pixel16Placer placer{buf.data, buf.cap};
    if (!UnpackCountedRow(hProc, hiJackBailOut, placer)) return false;
    CompleteLine(hProc, buf, placer.pos);
    return true;
  }
};

// packType 4: PackBits by bytes over three component planes.
struct PackedPlanesDecoder {
  std::uint32_t hiJackBailOut;
  std::uint16_t cPosLast;
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    PlanePlacer placer{buf.data, buf.cap, cPosLast};
    if (!UnpackCountedRow(hProc, hiJackBailOut, placer)) return false;
    placer.CompleteWithZeros();
    return true;
  }
};

// packType 4 with four planes: alpha, red, green, blue.
struct PackedArgbPlanesDecoder {
  std::uint32_t hiJackBailOut;
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    ArgbPlanePlacer placer{buf.data, buf.cap, hProc->VwData.rowBytes / 4u};
    if (!UnpackCountedRow(hProc, hiJackBailOut, placer)) return false;
    placer.CompleteWithZeros();
    return true;
  }
};

// packType 1 on direct pixels: rowBytes raw bytes, 32-bit pixels as pad, red,
// green, blue; 16-bit pixels as for packType 3.
struct UnpackedDirectDecoder {
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    const view_pict_data& d = hProc->VwData;
    const std::uint32_t n = d.rowBytes;
    if (d.pixelSize == 16) {
      Pixel16Placer placer{buf.data, buf.cap};
      placer.Literal(hProc, n / 2);
      SkipBytes(hProc, n % 2);
      return true;
    }
    std::uint32_t i = 0;
    std::uint8_t* out = buf.data;
    const std::uint32_t keep = n / 4 * 4;
    ForEachSpan(
        hProc, keep,
        [&](const std::uint8_t* p, std::uint32_t k) {
          for (std::uint32_t j = 0; j < k; ++j, ++i) {
            const std::uint32_t lane = i & 3u;
            const std::uint32_t at = (i >> 2) * 3u + lane - 1u;
            if (lane != 0 && at < buf.cap) out[at] = p[j];
          }
        },
        [&](std::uint8_t v, std::uint32_t k) {
          // The rest of the row: the red, green and blue lanes from byte i
          // on are consecutive in the line.
          const std::uint32_t lane = i & 3u;
          const std::uint32_t from = (i >> 2) * 3u + (lane == 0 ? 0u : lane - 1u);
          const std::uint32_t to = std::min((i + k) / 4u * 3u, buf.cap);
          if (from < to) std::memset(out + from, v, to - from);
          i += k;
        });
    SkipBytes(hProc, n - keep);
    return true;
  }
};
