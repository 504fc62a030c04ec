// Opening a picture: headers, frame, the first bitmap record up to its pixel
// data, the bitmap header, and the two buffers.
#include <cstring>

#include "common/filter_info.h"
#include "pict/byte_reader.h"
#include "pict/opcode_walker.h"
#include "pict/pict_reader.h"

namespace {

constexpr std::int16_t kOpenOk = 0;
constexpr std::int16_t kOpenNoMemory = -6;
constexpr std::int16_t kOpenNoBitmap = -7;

constexpr int kMacBinaryHeaderSize = 128;
constexpr int kMacBinaryTypeOffset = 65;
constexpr int kFileHeaderSize = 512;

void SkipFileHeaders(PROCtag* hProc) {
  SkipBytes(hProc, kMacBinaryTypeOffset);
  // A MacBinary header's file type ("PICT") begins at byte 65.
  if (GetByte(hProc) == 'P') SkipBytes(hProc, kMacBinaryHeaderSize);
  SkipBytes(hProc, kFileHeaderSize - kMacBinaryTypeOffset - 1);
}

std::uint16_t Height(std::uint16_t top, std::uint16_t bottom) {
  return static_cast<std::uint16_t>(bottom - top);
}

bool AllocateScanLineBuffer(PROCtag* hProc) {
  view_pict_data& d = hProc->VwData;
  return AllocateMemory(&d.hData, &d.lpData, ScanLineBufferSize(d), &d.hDataOK, hProc) == 0;
}

void SetWidth(view_pict_data& d, std::uint32_t width) {
  d.HeaderInfo.wImageWidth = width;
  d.HeaderInfo.wTileWidth = width;
}

// BitsRect, BitsRgn, PackBitsRect, PackBitsRgn.
std::int16_t ReadIndexedRecord(PROCtag* hProc, std::uint16_t op) {
  view_pict_data& d = hProc->VwData;
  SOBITMAPHEADER& hdr = d.HeaderInfo;
  const std::uint16_t rawRowBytes = GetInt(hProc);
  d.rowBytes = rawRowBytes & 0x7FFF;
  const bool pixMap = (rawRowBytes & 0x8000) != 0 && d.wFileId != kFileIdPict1;
  const std::uint16_t t = GetInt(hProc);
  GetInt(hProc);
  const std::uint16_t b = GetInt(hProc);
  GetInt(hProc);
  d.PictSave.cLines = Height(t, b);
  d.PictSave.cLinesLeft = Height(d.top, d.bottom);
  hdr.wImageLength = d.PictSave.cLinesLeft;
  if (!pixMap) {
    SetWidth(d, d.rowBytes * 8u);
    hdr.wHDpi = hdr.wVDpi = 72;
    d.packType = d.rowBytes < 8 ? 1 : 0;
    d.pixelSize = 1;
    hdr.wBitsPerPixel = 1;
    hdr.wImageFlags = kImageFlagsBitmap1;
  } else {
    GetInt(hProc);  // pmVersion
    d.packType = GetInt(hProc);
    d.packSize = static_cast<std::uint16_t>(GetLong(hProc));
    hdr.wHDpi = GetLong(hProc) >> 16;
    hdr.wVDpi = GetLong(hProc) >> 16;
    d.pixelType = GetInt(hProc);
    d.pixelSize = GetInt(hProc);
    d.cmpCount = GetInt(hProc);
    d.cmpSize = GetInt(hProc);
    SkipBytes(hProc, 12);  // planeBytes, pmTable, pmReserved
    if (d.packType == 0 && d.rowBytes < 8) d.packType = 1;
    const std::uint16_t ps = d.pixelSize;
    if (ps != 1 && ps != 2 && ps != 4 && ps != 8) return kOpenNoBitmap;
    hdr.wBitsPerPixel = ps == 2 ? 4 : ps;
    SetWidth(d, d.rowBytes * 8u / ps);
    hdr.wImageFlags = kImageFlagsIndexed;
    SkipBytes(hProc, 6);  // ctSeed, ctFlags
    d.fcColor = CurrentPosition(hProc);
    const std::uint16_t entries = static_cast<std::uint16_t>(GetInt(hProc) + 1u);
    SkipBytes(hProc, 8u * entries);
  }
  // BitsRect and BitsRgn hold their rows unpacked whatever rowBytes is.
  if (op == kOpBitsRect || op == kOpBitsRgn) d.packType = 1;
  if (!AllocateScanLineBuffer(hProc)) return kOpenNoMemory;
  SkipBytes(hProc, 18);  // srcRect, dstRect, mode
  if (op == kOpBitsRgn || op == kOpPackBitsRgn) SkipRegion(hProc);
  return kOpenOk;
}

// DirectBitsRect, DirectBitsRgn.
std::int16_t ReadDirectRecord(PROCtag* hProc, std::uint16_t op) {
  view_pict_data& d = hProc->VwData;
  SOBITMAPHEADER& hdr = d.HeaderInfo;
  SkipBytes(hProc, 4);  // baseAddr
  d.rowBytes = GetInt(hProc) & 0x7FFF;
  const std::uint16_t t = GetInt(hProc);
  GetInt(hProc);
  const std::uint16_t b = GetInt(hProc);
  GetInt(hProc);
  GetInt(hProc);  // pmVersion
  d.packType = GetInt(hProc);
  d.packSize = static_cast<std::uint16_t>(GetLong(hProc));
  SkipBytes(hProc, 8);  // hRes, vRes
  d.pixelType = GetInt(hProc);
  d.pixelSize = GetInt(hProc);
  d.cmpCount = GetInt(hProc);
  d.cmpSize = GetInt(hProc);
  SkipBytes(hProc, 12);  // planeBytes, pmTable, pmReserved
  d.top = GetInt(hProc);
  d.left = GetInt(hProc);
  d.bottom = GetInt(hProc);
  d.right = GetInt(hProc);
  SkipBytes(hProc, 8);  // dstRect
  d.PictSave.cLinesLeft = Height(d.top, d.bottom);
  SkipBytes(hProc, 2);  // mode
  if (op == kOpDirectBitsRgn) SkipRegion(hProc);
  if (d.pixelSize != 16 && d.pixelSize != 32) return kOpenNoBitmap;
  hdr.wBitsPerPixel = 24;
  SetWidth(d, d.rowBytes * 8u / d.pixelSize);
  hdr.wImageLength = d.PictSave.cLinesLeft;
  hdr.wImageFlags = kImageFlagsDirect;
  d.PictSave.cLines = Height(t, b);
  if (!AllocateScanLineBuffer(hProc)) return kOpenNoMemory;
  return kOpenOk;
}

}  // namespace

VW_ENTRY std::int16_t VwStreamOpen(void* hFile, std::int16_t wFileId, std::uint8_t*,
                                   SOFILTERINFOtag* pFilterInfo, PROCtag* hProc) {
  view_pict_data& d = hProc->VwData;
  // A host that opens again without closing must not lose the first
  // stream's buffers.
  VwStreamClose(hFile, hProc);
  std::memset(&d, 0, sizeof d);
  hProc->fLineBlank = 0;
  d.hFile = hFile;
  d.wFileId = wFileId;
  d.HeaderInfo.wStructSize = sizeof(SOBITMAPHEADER);
  d.HeaderInfo.wNPlanes = 1;
  d.HeaderInfo.wTileLength = 1;

  FP& fp = d.fp;
  if (AllocateMemory(&fp.hMemory, &fp.lpMemory, kWindowSize + kWindowSlack, &fp.hMemoryOK,
                     hProc) != 0) {
    return kOpenNoMemory;
  }
  fp.blocksize = kWindowSize;
  fp.chptr = fp.lpMemory;
  fp.blockoffset = 0;
  fp.count = 0;

  pFilterInfo->wFilterType = kFilterClass;
  pFilterInfo->wFilterCharSet = kFilterCharSet;
  std::strcpy(pFilterInfo->szFilterName, PictId[0].FileDescription);

  if (wFileId != kFileIdBare) SkipFileHeaders(hProc);
  SkipBytes(hProc, 2);  // picSize
  d.top = GetInt(hProc);
  d.left = GetInt(hProc);
  d.bottom = GetInt(hProc);
  d.right = GetInt(hProc);

  const std::uint16_t op = SkipToBitmap(1, hProc);
  std::int16_t result = kOpenNoBitmap;
  switch (op) {
    case kOpBitsRect:
    case kOpBitsRgn:
    case kOpPackBitsRect:
    case kOpPackBitsRgn:
      result = ReadIndexedRecord(hProc, op);
      break;
    case kOpDirectBitsRect:
    case kOpDirectBitsRgn:
      result = ReadDirectRecord(hProc, op);
      break;
    default:
      break;
  }
  if (result != kOpenOk) VwStreamClose(hFile, hProc);
  return result;
}

VW_ENTRY void VwStreamClose(void*, PROCtag* hProc) {
  view_pict_data& d = hProc->VwData;
  ReleaseMemory(&d.fp.hMemory, &d.fp.hMemoryOK);
  ReleaseMemory(&d.hData, &d.hDataOK);
  // No stream: nothing may point into the released blocks.
  d.fp.hMemory = nullptr;
  d.fp.lpMemory = nullptr;
  d.fp.chptr = nullptr;
  d.hData = nullptr;
  d.lpData = nullptr;
}
