#include "pict/image_extent.h"

#include "pict/byte_reader.h"
#include "pict/opcode_walker.h"
#include "pict/pict_reader.h"
#include "pict/row_byte_count.h"

namespace {

constexpr std::uint32_t kMaxImageLines = 65535;

// Moves n bytes on. Blocks that lie wholly between here and there are not
// read at all: the window is placed at the target.
void SkipAhead(PROCtag* hProc, std::uint32_t n) {
  const FP& fp = hProc->VwData.fp;
  const std::uint32_t here = CurrentPosition(hProc);
  if (fp.blocksize == kWindowSize && n >= static_cast<std::uint32_t>(BytesInWindow(hProc)) + kWindowSize &&
      here <= UINT32_MAX - n) {
    PictSeek(here + n, 0, hProc);
    return;
  }
  SkipBytes(hProc, n);
}

// Passes over one packed row by its byte count. A row whose count is 0 still
// has a flag byte and its run for the decoders; it is followed run by run.
void SkipPackedRow(PROCtag* hProc, std::uint16_t cBytes, std::uint32_t itemSize) {
  if (cBytes != 0) {
    if (cBytes <= BytesInWindow(hProc)) {
      TakeFromWindow(hProc, cBytes);
    } else {
      SkipAhead(hProc, cBytes);
    }
    return;
  }
  const std::uint16_t f = GetByte(hProc);
  if ((f & 0x80u) == 0) {
    SkipBytes(hProc, (f + 1u) * itemSize);
  } else if (f != 0x80u) {
    SkipBytes(hProc, itemSize);
  }
}

// Walks over a band's rows as its decoder reads them, packed rows by their
// byte counts (which well-formed rows fill exactly). False when the
// walk cannot go on past them: the data ended, a row count is over the limit
// (the decoder bails out there), or the rows are stored in a way no decoder
// reads.
bool SkipBandRows(PROCtag* hProc, const BandRecord& band) {
  const view_pict_data& d = hProc->VwData;
  const std::uint32_t rows = band.Height();
  bool unpacked = false;
  std::uint32_t unpackedRow = 0;  // bytes of an unpacked row
  std::uint32_t itemSize = 1;
  if (!IsDirectImage(d)) {
    if (band.packType > 1) return false;
    unpacked = band.packType == 1;
    unpackedRow = band.rowBytes;
  } else {
    const std::uint16_t packType = DirectPackType(d);
    if (packType < 1 || packType > 4) return false;
    unpacked = packType <= 2;
    unpackedRow = packType == 1 ? d.rowBytes : 3u * StoredWidth(d);
    itemSize = packType == 3 ? 2 : 1;
  }
  if (unpacked) {
    SkipAhead(hProc, unpackedRow * rows);
    return !AtEndOfData(hProc);
  }
  const std::uint32_t limit = HiJackBailOut(d);
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::uint16_t cBytes = 0;
    if (!ReadRowByteCount(hProc, band.rowBytes, limit, &cBytes)) return false;
    SkipPackedRow(hProc, cBytes, itemSize);
    if (AtEndOfData(hProc)) return false;
  }
  return true;
}

// The next record with rows that the image's decoder would accept, passing
// over those without rows. False at the end of the picture or of the data,
// or at a record of another kind.
bool NextBandOfTheKind(PROCtag* hProc, BandRecord* band) {
  for (;;) {
    const std::uint16_t op = SkipToBitmap(0, hProc);
    if (op == kNoBitmap || !ReadBandRecord(hProc, op, band) || !ContinuesImageKind(hProc->VwData, *band)) {
      return false;
    }
    if (band->Height() != 0) return true;
  }
}

bool SameRowLayout(const BandRecord& a, const BandRecord& b) {
  return a.rowBytes == b.rowBytes && a.packType == b.packType;
}

}  // namespace

void MeasureImage(PROCtag* hProc, const BandRecord& first, std::uint32_t firstOpcodeAt) {
  view_pict_data& d = hProc->VwData;
  const std::uint32_t firstRow = CurrentPosition(hProc);
  // A first record cut off before its pixel data has no rows to count.
  const bool described = !AtEndOfData(hProc);
  std::uint32_t total = described ? first.Height() : 0;
  BandRecord band = first;
  bool sameLayout = true;
  while (described && total < kMaxImageLines && SkipBandRows(hProc, band)) {
    BandRecord next;
    // A band continues the image only where it lies right under the last.
    if (!NextBandOfTheKind(hProc, &next) || next.top != band.bottom || next.left != first.left) break;
    total += next.Height();
    sameLayout = sameLayout && (IsDirectImage(d) || SameRowLayout(next, first));
    band = next;
  }
  const std::uint16_t lines = static_cast<std::uint16_t>(total < kMaxImageLines ? total : kMaxImageLines);
  d.PictSave.cLinesLeft = lines;
  d.HeaderInfo.wImageLength = lines;
  // Only images whose bands differ need to find their band again on a restore.
  hProc->lTellOffset = sameLayout ? 0 : static_cast<std::int32_t>(firstOpcodeAt);
  PictReturnTo(firstRow, hProc);
}

void FollowBandOfResumedRow(PROCtag* hProc) {
  view_pict_data& d = hProc->VwData;
  if (hProc->lTellOffset == 0 || d.fp.hMemoryOK != 1 || d.PictSave.fPrematureEndulation != 0) return;
  // Rows delivered before the one the record resumes at.
  std::uint32_t before = static_cast<std::uint16_t>(d.HeaderInfo.wImageLength - d.PictSave.cLinesLeft);
  if (PictReturnTo(static_cast<std::uint32_t>(hProc->lTellOffset), hProc) != 0) return;
  BandRecord band;
  const std::uint16_t op = SkipToBitmap(0, hProc);
  if (op == kNoBitmap || !ReadBandRecord(hProc, op, &band)) return;
  while (before >= band.Height()) {
    before -= band.Height();
    if (!SkipBandRows(hProc, band) || !NextBandOfTheKind(hProc, &band)) return;
  }
  d.rowBytes = band.rowBytes;
  d.packType = band.packType;
}
