#include "pict/row_usage_check.h"

#include <memory>
#include <new>

#include "common/host_file.h"
#include "pict/band_continuation.h"
#include "pict/byte_reader.h"
#include "pict/opcode_walker.h"
#include "pict/row_byte_count.h"

namespace {

bool IsBitmapOp(std::uint16_t op) { return (op >= 0x90 && op <= 0x91) || (op >= 0x98 && op <= 0x9B); }
bool IsDirect(std::uint16_t op) { return op == kOpDirectBitsRect || op == kOpDirectBitsRgn; }

// Whether the band's rows carry byte counts, and the bytes of a row that
// carries none.
bool Packed(const BandRecord& band, std::uint32_t* unpackedBytes) {
  *unpackedBytes = band.rowBytes;
  if (IsDirect(band.op)) {
    // packType 0 is the depth's own packing, whatever the row's width.
    if (band.packType == 1) return false;
    if (band.packType == 2) {
      *unpackedBytes = 3u * (band.rowBytes / 4u);  // the pad byte is not stored
      return false;
    }
    return true;
  }
  return band.packType == 0;  // IndexedRowPacking has settled BitsRect and short rows
}

// Whether the band's next row uses its byte count: 1 when its runs miss the
// count or unpack to more than the row holds, -1 when the data ends first,
// 0 when it is sound.
int CheckRow(PROCtag* hProc, const BandRecord& band) {
  std::uint32_t unpacked = 0;
  const bool packed = Packed(band, &unpacked);
  if (!packed) {
    SkipBytes(hProc, unpacked);
    return AtEndOfData(hProc) ? -1 : 0;
  }
  // 16-bit pixels (packType 3) are packed by words.
  const std::uint32_t item = IsDirect(band.op) && band.pixelSize == 16 && band.packType != 4 ? 2u : 1u;
  const std::uint32_t pixels = band.pixelSize == 0 ? 0 : band.rowBytes * 8u / band.pixelSize;
  std::uint16_t count = 0;
  if (!ReadRowByteCount(hProc, band.rowBytes, 4u * pixels, &count)) return 1;
  // The decoder's rule: runs are read whole until the count is used up,
  // and a count of 0 still reads one run.
  std::uint32_t used = 0, placed = 0;
  do {
    const std::uint16_t f = GetByte(hProc);
    if (AtEndOfData(hProc)) return -1;
    ++used;
    if ((f & 0x80u) == 0) {
      SkipBytes(hProc, (f + 1u) * item);
      used += (f + 1u) * item;
      placed += (f + 1u) * item;
    } else if (f != 0x80u) {
      SkipBytes(hProc, item);
      used += item;
      placed += (257u - f) * item;
    }
  } while (used < count);
  if ((count != 0 && used != count) || placed > band.rowBytes) return 1;
  return AtEndOfData(hProc) ? -1 : 0;
}

// Opcodes a picture goes on with: the defined ones and the QuickTime and
// header opcodes of version 2. A word of stray row data is rarely one.
bool PlausibleOpcode(std::uint16_t op) { return op <= 0xFF || op == 0x0C00 || op == 0x8200 || op == 0x8201; }

struct FirstOpcode {
  bool seen = false;
  std::uint16_t op = 0;
};

void Remember(void* context, std::uint16_t op) {
  auto* first = static_cast<FirstOpcode*>(context);
  if (!first->seen) first->op = op;
  first->seen = true;
}

}  // namespace

struct RowUsageCheck::Walk {
  PROCtag proc{};
  std::uint8_t window[kWindowSize + kWindowSlack];
  VXIO wrapper{};
  std::uint16_t op = 0;
  BandRecord band;
  std::uint32_t y = 0;  // rows of `band` checked
  std::uint32_t bandsSeen = 0, rowsBefore = 0;
};

RowUsageCheck::RowUsageCheck() = default;
RowUsageCheck::~RowUsageCheck() = default;

bool RowUsageCheck::Start(void* file, std::int16_t fileId, std::uint32_t pictureStart, const PictureScan& scan) {
  scan_ = &scan;
  if (!scan.hasImage || scan.bands == 0) return Stop();
  walk_.reset(new (std::nothrow) Walk);
  if (walk_ == nullptr) return false;
  Walk& w = *walk_;
  w.wrapper.hFile = file;
  PROCtag* hProc = &w.proc;
  view_pict_data& d = hProc->VwData;
  d.hFile = &w.wrapper;
  d.wFileId = fileId;
  d.fp.lpMemory = w.window;
  d.fp.chptr = w.window;
  d.fp.blocksize = kWindowSize;

  SkipBytes(hProc, pictureStart + 2u + 8u);  // to the picture, past picSize and the frame
  w.op = SkipToBitmap(1, hProc);
  return NextBand();
}

bool RowUsageCheck::Stop() {
  walk_.reset();
  return false;
}

bool RowUsageCheck::NextBand() {
  Walk& w = *walk_;
  PROCtag* hProc = &w.proc;
  for (;;) {
    if (w.bandsSeen == scan_->bands) {
      // Every band checked: what follows the image must read as an opcode
      // (or nothing: the end).
      result_.checked = true;
      FirstOpcode first;
      const OpcodeVisitor visitor{Remember, &first};
      SkipToBitmap(0, hProc, &visitor);
      result_.strayAfter = first.seen && !PlausibleOpcode(first.op);
      return Stop();
    }
    if (!IsBitmapOp(w.op) || !ReadBandRecord(hProc, w.op, &w.band)) return Stop();
    // An empty band after the first is no band of the image.
    if (w.band.Height() != 0 || w.bandsSeen == 0) {
      ++w.bandsSeen;
      w.y = 0;
      if (w.band.Height() != 0) return true;
    }
    if (w.bandsSeen < scan_->bands) w.op = SkipToBitmap(0, hProc);
  }
}

void RowUsageCheck::Advance(std::uint32_t rows) {
  while (walk_ != nullptr && rows > 0) {
    Walk& w = *walk_;
    const int bad = CheckRow(&w.proc, w.band);
    if (bad < 0) {
      Stop();  // the data ends in the image: told as such already
      return;
    }
    ++w.y;
    if (bad > 0) {
      result_.checked = true;
      result_.badRow = w.rowsBefore + w.y;
      Stop();
      return;
    }
    --rows;
    if (w.y == w.band.Height()) {
      w.rowsBefore += w.band.Height();
      if (w.bandsSeen < scan_->bands) w.op = SkipToBitmap(0, &w.proc);
      NextBand();
    }
  }
}

RowUsage RowUsageCheck::Finish() {
  Advance(UINT32_MAX);
  return result_;
}

RowUsage CheckRowUsage(void* file, std::int16_t fileId, std::uint32_t pictureStart, const PictureScan& scan) {
  RowUsageCheck check;
  check.Start(file, fileId, pictureStart, scan);
  return check.Finish();
}
