// One decoder per way rows are stored. Each decodes one row into the
// scan-line buffer (false: a row count over the limit, the data is corrupt)
// and knows which further band record continues its image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pict/band_continuation.h"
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

// Reads a packed row's count and unpacks its runs through a placer.
template <typename Placer>
inline bool UnpackCountedRow(PROCtag* hProc, std::uint32_t hiJackBailOut, Placer& placer) {
  std::uint16_t cBytes = 0;
  if (!ReadRowByteCount(hProc, hProc->VwData.rowBytes, hiJackBailOut, &cBytes)) return false;
  UnpackRow(hProc, cBytes, placer);
  return true;
}

// PackBits by bytes: 1-, 4- and 8-bit pixels.
struct PackedIndexedDecoder {
  std::uint32_t hiJackBailOut;
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    BytePlacer placer{buf.data, buf.cap};
    if (!UnpackCountedRow(hProc, hiJackBailOut, placer)) return false;
    const view_pict_data& d = hProc->VwData;
    // Version 1 rows that decode short are completed with white.
    if (d.wFileId == kFileIdPict1 && placer.pos < d.rowBytes) {
      const std::uint32_t end = d.rowBytes < buf.cap ? d.rowBytes : buf.cap;
      if (placer.pos < end) std::memset(buf.data + placer.pos, 0, end - placer.pos);
    }
    return true;
  }
  bool ContinueBand(PROCtag* hProc) const { return ContinueIndexedBand(hProc, false); }
};

// PackBits by bytes, each byte of 2-bit pixels widened to two bytes.
struct PackedTwoBitDecoder {
  std::uint32_t hiJackBailOut;
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    TwoBitPlacer placer{buf.data, buf.cap};
    return UnpackCountedRow(hProc, hiJackBailOut, placer);
  }
  bool ContinueBand(PROCtag* hProc) const { return ContinueTwoBitBand(hProc, false); }
};

// Unpacked rows of rowBytes bytes: 1-, 4- and 8-bit pixels.
struct UnpackedIndexedDecoder {
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    const std::uint32_t n = hProc->VwData.rowBytes;
    ReadBytes(hProc, buf.data, n, buf.cap);
    return true;
  }
  bool ContinueBand(PROCtag* hProc) const { return ContinueIndexedBand(hProc, true); }
};

// Unpacked rows of 2-bit pixels, widened.
struct UnpackedTwoBitDecoder {
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    TwoBitPlacer placer{buf.data, buf.cap};
    placer.Literal(hProc, hProc->VwData.rowBytes);
    return true;
  }
  bool ContinueBand(PROCtag* hProc) const { return ContinueTwoBitBand(hProc, true); }
};

// packType 2: wImageWidth groups of red, green, blue, the pad byte not stored.
struct DirectRgbDecoder {
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    const std::uint32_t n = 3u * hProc->VwData.HeaderInfo.wImageWidth;
    ReadBytes(hProc, buf.data, n, buf.cap);
    return true;
  }
  bool ContinueBand(PROCtag* hProc) const { return ContinueDirectBand(hProc, false); }
};

// packType 3: PackBits by 16-bit pixels.
struct Packed16Decoder {
  std::uint32_t hiJackBailOut;
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    Pixel16Placer placer{buf.data, buf.cap};
    return UnpackCountedRow(hProc, hiJackBailOut, placer);
  }
  bool ContinueBand(PROCtag* hProc) const { return ContinueDirectBand(hProc, true); }
};

// packType 4: PackBits by bytes over three component planes.
struct PackedPlanesDecoder {
  std::uint32_t hiJackBailOut;
  std::uint16_t cPosLast;
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    PlanePlacer placer{buf.data, buf.cap, cPosLast};
    return UnpackCountedRow(hProc, hiJackBailOut, placer);
  }
  bool ContinueBand(PROCtag* hProc) const { return ContinueDirectBand(hProc, true); }
};

// packType 4 with four planes: alpha, red, green, blue.
struct PackedArgbPlanesDecoder {
  std::uint32_t hiJackBailOut;
  bool DecodeRow(PROCtag* hProc) const {
    const RowBuffer buf = ScanLineBuffer(hProc);
    ArgbPlanePlacer placer{buf.data, buf.cap, hProc->VwData.rowBytes / 4u};
    return UnpackCountedRow(hProc, hiJackBailOut, placer);
  }
  bool ContinueBand(PROCtag* hProc) const { return ContinueDirectBand(hProc, true); }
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
  bool ContinueBand(PROCtag* hProc) const { return ContinueDirectBand(hProc, true); }
};
