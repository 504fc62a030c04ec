#include "pict/picture_scan.h"

#include <memory>
#include <new>

#include "common/host_file.h"
#include "pict/byte_reader.h"
#include "pict/opcode_walker.h"
#include "pict/row_byte_count.h"

namespace {

constexpr std::uint16_t kOpVersion = 0x11;
constexpr std::uint16_t kOpEnd = 0xFF;

bool IsText(std::uint16_t op) { return op >= 0x28 && op <= 0x2B; }
// Lines, and the shape opcodes of each family (frame, paint, erase, invert,
// fill; the three after them in every family of eight are reserved).
bool IsDrawing(std::uint16_t op) { return (op >= 0x20 && op <= 0x23) || (op >= 0x30 && op <= 0x8F && (op & 7) < 5); }
bool IsComment(std::uint16_t op) { return op == 0xA0 || op == 0xA1; }
bool IsQuickTime(std::uint16_t op) { return op == 0x8200 || op == 0x8201; }
bool IsBitmap(std::uint16_t op) { return (op >= 0x90 && op <= 0x91) || (op >= 0x98 && op <= 0x9B); }

struct Counts {
  PictureScan* scan;
  std::uint16_t last = 0;
};

void Count(void* context, std::uint16_t op) {
  auto* c = static_cast<Counts*>(context);
  PictureScan& s = *c->scan;
  c->last = op;
  ++s.opcodes;
  if (s.firstOpcode == 0) s.firstOpcode = op;
  if (IsText(op)) ++s.text;
  else if (IsDrawing(op)) ++s.drawing;
  else if (IsComment(op)) ++s.comments;
  else if (IsQuickTime(op)) ++s.quickTime;
}

void ReadRect(PROCtag* hProc, std::int16_t* t, std::int16_t* l, std::int16_t* b, std::int16_t* r) {
  *t = static_cast<std::int16_t>(GetInt(hProc));
  *l = static_cast<std::int16_t>(GetInt(hProc));
  *b = static_cast<std::int16_t>(GetInt(hProc));
  *r = static_cast<std::int16_t>(GetInt(hProc));
}

// The record after a bitmap opcode, up to its pixel data.
ScannedBitmap ReadRecord(PROCtag* hProc, std::uint16_t op) {
  ScannedBitmap b;
  b.opcode = op;
  const bool direct = op == kOpDirectBitsRect || op == kOpDirectBitsRgn;
  if (direct) SkipBytes(hProc, 4);  // baseAddr
  const std::uint16_t raw = GetInt(hProc);
  b.rowBytes = raw & 0x7FFF;
  ReadRect(hProc, &b.top, &b.left, &b.bottom, &b.right);
  const bool pixMap = direct || ((raw & 0x8000u) != 0 && hProc->VwData.wFileId != kFileIdPict1);
  if (pixMap) {
    b.kind = direct ? ScannedKind::kDirect : ScannedKind::kIndexed;
    GetInt(hProc);  // pmVersion
    b.packType = GetInt(hProc);
    GetLong(hProc);  // packSize
    b.hDpi = static_cast<std::uint16_t>(GetLong(hProc) >> 16);
    b.vDpi = static_cast<std::uint16_t>(GetLong(hProc) >> 16);
    GetInt(hProc);  // pixelType
    b.pixelSize = GetInt(hProc);
    b.cmpCount = GetInt(hProc);
    GetInt(hProc);  // cmpSize
    SkipBytes(hProc, 12);  // planeBytes, pmTable, pmReserved
    if (!direct) {
      SkipBytes(hProc, 6);  // ctSeed, ctFlags
      const std::uint16_t entries = static_cast<std::uint16_t>(GetInt(hProc) + 1u);
      SkipBytes(hProc, 8u * entries);
    }
  }
  ReadRect(hProc, &b.srcTop, &b.srcLeft, &b.srcBottom, &b.srcRight);
  SkipBytes(hProc, 8 + 2);  // dstRect, mode
  if (op == kOpBitsRgn || op == kOpPackBitsRgn || op == kOpDirectBitsRgn) SkipRegion(hProc);
  return b;
}

// Bytes of one unpacked row, or 0 when rows carry a byte count.
std::uint32_t UnpackedRowBytes(const ScannedBitmap& b) {
  if (b.rowBytes < 8) return b.rowBytes;
  if (b.opcode == kOpBitsRect || b.opcode == kOpBitsRgn) return b.rowBytes;
  if (b.kind == ScannedKind::kDirect) {
    if (b.packType == 1) return b.rowBytes;
    if (b.packType == 2) return 3u * (b.rowBytes / 4u);  // the pad byte is not stored
    return 0;
  }
  return b.packType == 1 ? b.rowBytes : 0;
}

// Passes over the record's rows; the rows whose data is there, or -1 when a
// row count is one no row of this width can have.
std::int32_t SkipRows(PROCtag* hProc, const ScannedBitmap& b) {
  const std::uint32_t unpacked = UnpackedRowBytes(b);
  const std::uint32_t pixels = b.pixelSize == 0 ? 0 : b.rowBytes * 8u / b.pixelSize;
  const std::uint32_t bailOut = 4u * pixels;
  std::int32_t rows = 0;
  for (std::uint16_t y = 0; y < b.rows(); ++y) {
    if (unpacked != 0) {
      SkipBytes(hProc, unpacked);
    } else {
      std::uint16_t count = 0;
      if (!ReadRowByteCount(hProc, b.rowBytes, bailOut, &count)) return -1;
      SkipBytes(hProc, count);
    }
    if (AtEndOfData(hProc)) return rows;
    ++rows;
  }
  return rows;
}

// Whether `record` carries on the image that `first` began and `last` ended,
// as the decoder takes further bands: the same kind and pixel size, lying
// right under the last band.
bool Continues(const ScannedBitmap& first, const ScannedBitmap& last, const ScannedBitmap& record) {
  if (record.pixelSize != first.pixelSize) return false;
  if (first.kind == ScannedKind::kDirect) {
    if (record.kind != ScannedKind::kDirect) return false;
  } else if (record.kind == ScannedKind::kDirect || record.packType > 1) {
    return false;
  }
  return record.rows() == 0 || (record.top == last.bottom && record.left == first.left);
}

}  // namespace

bool ScanPicture(void* file, std::int16_t fileId, PictureScan* out) {
  *out = PictureScan{};
  std::unique_ptr<PROCtag> proc(new (std::nothrow) PROCtag{});
  std::unique_ptr<std::uint8_t[]> window(new (std::nothrow) std::uint8_t[kWindowSize + kWindowSlack]);
  std::unique_ptr<VXIO> wrapper(new (std::nothrow) VXIO{});
  if (proc == nullptr || window == nullptr || wrapper == nullptr) return false;
  wrapper->hFile = file;
  PROCtag* hProc = proc.get();
  view_pict_data& d = hProc->VwData;
  d.hFile = wrapper.get();
  d.wFileId = fileId;
  d.fp.lpMemory = window.get();
  d.fp.chptr = window.get();
  d.fp.blocksize = kWindowSize;
  d.fp.blockoffset = 0;
  d.fp.count = 0;

  // The headers, as the stream open passes them.
  if (fileId != kFileIdBare) {
    SkipBytes(hProc, 65);
    const bool macBinary = GetByte(hProc) == 0x50;
    SkipBytes(hProc, macBinary ? 128u + 446u : 446u);
  }
  SkipBytes(hProc, 2);  // picSize
  ReadRect(hProc, &out->frameTop, &out->frameLeft, &out->frameBottom, &out->frameRight);

  Counts counts{out};
  const OpcodeVisitor visitor{Count, &counts};
  std::uint16_t op = SkipToBitmap(1, hProc, &visitor);
  out->version = out->firstOpcode == kOpVersion ? (d.wFileId == kFileIdPict2 ? 2 : 1) : 0;
  bool imageOpen = false;  // further records may still continue the image
  ScannedBitmap last;
  for (;;) {
    if (!IsBitmap(op)) {
      if (out->version == 0) out->end = ScanEnd::kNotPicture;
      else if (counts.last == kOpEnd) out->end = ScanEnd::kEndOpcode;  // its two bytes may be missing
      else if (AtEndOfData(hProc)) out->end = ScanEnd::kEndOfData;
      else out->end = ScanEnd::kPixelPattern;
      break;
    }
    ++out->bitmaps;
    const ScannedBitmap record = ReadRecord(hProc, op);
    const bool first = !out->hasImage;
    bool band = first;
    if (first) {
      out->hasImage = true;
      out->image = record;
      imageOpen = true;
    } else if (imageOpen && Continues(out->image, last, record)) {
      band = record.rows() != 0;  // records without rows are passed over
    } else {
      imageOpen = false;  // the decoder takes no band past this record
    }
    if (band) {
      ++out->bands;
      out->imageRows += record.rows();
      last = record;
    } else if (!imageOpen) {
      ++out->furtherBitmaps;
    }
    const std::int32_t rows = SkipRows(hProc, record);
    if (band) {
      const std::uint32_t taken = rows < 0 ? 0 : static_cast<std::uint32_t>(rows);
      out->rowsFound += taken;
      if (rows >= 0 && taken < record.rows()) out->dataEndsInImage = true;
      if (taken < record.rows()) imageOpen = false;
    }
    if (rows < 0) {
      out->end = ScanEnd::kBadRowCount;
      break;
    }
    if (AtEndOfData(hProc)) {
      out->end = ScanEnd::kEndOfData;
      break;
    }
    op = SkipToBitmap(0, hProc, &visitor);
  }
  if (out->imageRows > 65535) out->imageRows = 65535;
  out->fileId = d.wFileId;
  return true;
}
