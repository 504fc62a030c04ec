#include "render/model/pixel_map_records.h"

#include <algorithm>

#include "pict/memory_byte_source.h"
#include "pict/opcode_table.h"
#include "pict/row_byte_count.h"
#include "render/model/big_endian_reader.h"

namespace pictrender {

namespace {

bool IsDirectMap(const PixMapInfo& map) { return map.isPixMap && (map.pixelSize == 16 || map.pixelSize == 32); }

// Pixels a row holds as rowBytes stores them (the filter's stored width).
std::uint32_t StoredWidth(const PixMapInfo& map) {
  const std::uint32_t bits = map.rowBytes * 8u;
  return map.pixelSize != 0 ? bits / map.pixelSize : bits;
}

// pmVersion .. pmReserved, after rowBytes and bounds.
void ReadPixMapFields(BigEndianReader& r, PixMapInfo* map) {
  r.U16();  // pmVersion
  map->packType = r.U16();
  r.U32();  // packSize
  map->hRes = r.S32();
  map->vRes = r.S32();
  map->pixelType = r.U16();
  map->pixelSize = r.U16();
  map->cmpCount = r.U16();
  map->cmpSize = r.U16();
  r.Skip(12);  // planeBytes, pmTable, pmReserved
}

// ctSeed, ctFlags, ctSize and the entries. The table is laid out by pixel
// value: a device table (ctFlags bit 15) by position, others by each entry's
// value field; values the pixel size cannot reach are dropped, values no
// entry names stay black.
void ReadColorTable(BigEndianReader& r, PixMapInfo* map) {
  r.U32();  // ctSeed
  map->ctFlags = r.U16();
  const auto entries = static_cast<std::uint16_t>(r.U16() + 1u);  // as the filter counts them
  if (!r.Has(8u * std::size_t{entries})) {
    r.Skip(8u * std::size_t{entries});
    return;
  }
  const std::size_t reach = map->pixelSize <= 8 ? std::size_t{1} << map->pixelSize : 256;
  map->colors.assign(reach, Rgb48{});
  const bool byPosition = (map->ctFlags & 0x8000u) != 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint16_t value = r.U16();
    const Rgb48 c = r.ReadRgb();
    const std::size_t index = byPosition ? i : value;
    if (index < reach) map->colors[index] = c;
  }
}

// Walks `rows` rows from `at` as the filter's extent walk does: unpacked
// rows by their size, packed rows by their byte counts, each passed by the
// reader's own row rules.
RecordEnd WalkRows(const std::uint8_t* bytes, std::size_t size, std::size_t at, const RowStorage& s,
                   std::uint16_t rowBytes, std::uint16_t rows, std::size_t* end) {
  MemoryByteSource src{bytes + at, size - at};
  if (!s.packed) {
    const std::uint64_t n = std::uint64_t{s.unpackedBytes} * rows;
    if (n > src.Left()) return RecordEnd::kRowsCut;
    *end = at + static_cast<std::size_t>(n);
    return RecordEnd::kComplete;
  }
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::uint16_t count = 0;
    // A count cut off by the end of the data reads as garbage: the rows
    // are cut, not bad.
    if (!ReadRowByteCount(&src, rowBytes, s.countLimit, &count)) {
      return AtEndOfData(&src) ? RecordEnd::kRowsCut : RecordEnd::kBadRowCount;
    }
    SkipPackedRow(&src, count, s.itemSize);
    if (AtEndOfData(&src)) return RecordEnd::kRowsCut;
  }
  *end = at + src.pos;
  return RecordEnd::kComplete;
}

bool RowsFitBounds(const PixMapInfo& map) {
  if (map.bounds.bottom < map.bounds.top || map.bounds.right < map.bounds.left) return false;
  const std::uint64_t bits = static_cast<std::uint64_t>(map.bounds.Width()) * map.pixelSize;
  if (bits > std::uint64_t{map.rowBytes} * 8u) return false;
  // Component planes one after another must fit the row too.
  return !(map.pixelSize == 32 && map.cmpCount > 4);
}

std::uint16_t RowCount(const Rect& bounds) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(bounds.bottom) - static_cast<std::uint16_t>(bounds.top));
}

}  // namespace

RowStorage RowStorageOf(const PixMapInfo& map, bool packed) {
  RowStorage s;
  s.packed = packed;
  s.countLimit = 4u * StoredWidth(map);
  s.unpackedBytes = map.rowBytes;
  if (!IsDirectMap(map)) return s;
  const std::uint16_t packType = map.packType != 0 ? map.packType : (map.pixelSize == 16 ? 3 : 4);
  // packType 2 stores three bytes a pixel, the pad byte left out.
  if (!packed && packType == 2 && map.rowBytes >= 8) s.unpackedBytes = 3u * StoredWidth(map);
  if (packed && packType == 3) s.itemSize = 2;
  return s;
}

RecordEnd ReadBitmapRecord(const std::uint8_t* bytes, std::size_t size, std::size_t at, std::uint16_t op,
                           int version, BitmapOp* out, std::size_t* end, bool* drawable) {
  *out = BitmapOp{};
  out->opcode = op;
  *drawable = false;
  BigEndianReader r(bytes, size, at);
  PixMapInfo& map = out->map;
  const bool direct = op == kOpDirectBitsRect || op == kOpDirectBitsRgn;
  if (direct) r.Skip(4);  // baseAddr
  const std::uint16_t raw = r.U16();
  map.rowBytes = raw & 0x7FFF;
  map.bounds = r.ReadRect();
  // In a version 1 picture every record is a BitMap whatever bit 15 says.
  map.isPixMap = direct || ((raw & 0x8000u) != 0 && version == 2);
  if (map.isPixMap) {
    ReadPixMapFields(r, &map);
    if (!direct) ReadColorTable(r, &map);
  }
  out->srcRect = r.ReadRect();
  out->dstRect = r.ReadRect();
  out->mode = r.U16();
  const bool rgn = op == kOpBitsRgn || op == kOpPackBitsRgn || op == kOpDirectBitsRgn;
  if (rgn) {
    // A mask that contradicts itself is dropped: the bitmap is drawn unmasked.
    const std::size_t regionAt = r.pos();
    const std::uint16_t regionSize = r.U16();
    if (regionSize >= 2) r.Skip(regionSize - 2u);
    out->hasMask = r.ok() && Region::FromRecord(bytes + regionAt, r.pos() - regionAt, &out->mask);
  }
  if (!r.ok()) return RecordEnd::kCut;

  // BitsRect and BitsRgn hold their rows unpacked whatever rowBytes is, and
  // rows under 8 bytes are unpacked in any record.
  bool packed = op != kOpBitsRect && op != kOpBitsRgn && map.rowBytes >= 8;
  bool readable = true;
  if (map.isPixMap && !direct && map.packType == 1) packed = false;
  if (direct && packed) {
    const std::uint16_t packType = map.packType != 0 ? map.packType : (map.pixelSize == 16 ? 3 : 4);
    if (packType > 4) readable = false;
    if (packType == 1 || packType == 2) packed = false;
  }
  out->rows.offset = r.pos();
  out->rows.packed = packed;
  out->rows.rows = RowCount(map.bounds);
  if (!readable) return RecordEnd::kBadPackType;
  const RowStorage storage = RowStorageOf(map, packed);
  const RecordEnd walked = WalkRows(bytes, size, r.pos(), storage, map.rowBytes, out->rows.rows, end);
  out->rows.size = walked == RecordEnd::kComplete ? *end - out->rows.offset : size - out->rows.offset;
  const bool depthDrawable = direct ? (map.pixelSize == 16 || map.pixelSize == 32)
                                    : (map.pixelSize == 1 || map.pixelSize == 2 || map.pixelSize == 4 ||
                                       map.pixelSize == 8);
  *drawable = depthDrawable && RowsFitBounds(map);
  return walked;
}

void ReadPixelPattern(const std::uint8_t* bytes, std::size_t end, std::size_t at, PatternSpec* out) {
  *out = PatternSpec{};
  BigEndianReader r(bytes, end, at);
  out->pixPatType = r.U16();
  for (std::uint8_t& b : out->bits) b = r.U8();
  if (out->pixPatType == 2) {
    out->rgb = r.ReadRgb();
    return;
  }
  PixMapInfo& map = out->map;
  map.isPixMap = true;
  map.rowBytes = r.U16() & 0x7FFF;
  map.bounds = r.ReadRect();
  ReadPixMapFields(r, &map);
  ReadColorTable(r, &map);
  out->rows.offset = r.pos();
  out->rows.size = end - r.pos();
  out->rows.packed = map.rowBytes >= 8;
  out->rows.rows = RowCount(map.bounds);
}

}  // namespace pictrender
