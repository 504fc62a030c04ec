// Builds PICT files for tests, readably: headers, opcodes with their data,
// bitmap records and PackBits rows, instead of opaque byte blobs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace pictest {

using Bytes = std::vector<std::uint8_t>;

struct Rect {
  std::int16_t top, left, bottom, right;
};

struct Point {
  std::int16_t v, h;
};

struct ColorEntry {
  std::uint16_t value, red, green, blue;
};

// PackBits-encodes a row of byte items the way QuickDraw does: repeat runs
// for 3 or more equal items (2 at a literal's start), literals otherwise.
Bytes PackBits(const Bytes& row);
// PackBits over 16-bit items (big-endian in the output).
Bytes PackBits16(const std::vector<std::uint16_t>& row);

class PictureBuilder {
 public:
  // version 1: one-byte opcodes; version 2: word opcodes at even offsets.
  explicit PictureBuilder(int version = 2) : version_(version) {}

  PictureBuilder& Byte(std::uint8_t b);
  PictureBuilder& Word(std::uint16_t w);
  PictureBuilder& Long(std::uint32_t l);
  PictureBuilder& Raw(const Bytes& b);
  PictureBuilder& Raw(std::initializer_list<std::uint8_t> b);
  PictureBuilder& Zeros(std::size_t n);
  PictureBuilder& RectField(const Rect& r);

  // 128-byte MacBinary header whose file type "PICT" begins at byte 65.
  PictureBuilder& MacBinaryHeader();
  // The 512-byte file header (zeros).
  PictureBuilder& FileHeader();
  // picSize (2 bytes) and the picture frame.
  PictureBuilder& PicSizeAndFrame(const Rect& frame, std::uint16_t picSize = 0);
  // Version opcode and, for version 2, the header opcode with its 24 bytes.
  PictureBuilder& VersionOps();
  // Version opcode and the extended version 2 header (version -2): the
  // resolution (16.16) and the source rectangle.
  PictureBuilder& ExtendedVersionOps(std::uint32_t hRes, std::uint32_t vRes, const Rect& srcRect);
  // An opcode at the current version's width (aligned in version 2).
  PictureBuilder& Op(std::uint16_t op);
  PictureBuilder& EndPic();

  // Drawing opcodes with their data.
  PictureBuilder& PointField(const Point& p);
  // A region record: rgnSize, rgnBBox and, unless it is the box, its
  // inversion rows, each {v, h, h, ...} (0x7FFF ends are added).
  PictureBuilder& RegionRecord(const Rect& box, const std::vector<std::vector<std::int16_t>>& rows = {});
  // A shape opcode of the rectangle families (frameRect .. fillArc) and its rect.
  PictureBuilder& RectOp(std::uint16_t op, const Rect& r);
  // A polygon opcode with polySize, polyBBox and the points.
  PictureBuilder& PolygonOp(std::uint16_t op, const Rect& box, const std::vector<Point>& points);
  // An arc opcode (frameArc .. fillArc) with its rect, start and arc angle.
  PictureBuilder& ArcOp(std::uint16_t op, const Rect& r, std::int16_t startAngle, std::int16_t arcAngle);
  // The Same forms: frameSameRect .. fillSameRgn carry no shape (an arc
  // still its two angles, given here).
  PictureBuilder& SameOp(std::uint16_t op);
  PictureBuilder& SameArcOp(std::uint16_t op, std::int16_t startAngle, std::int16_t arcAngle);
  // A region opcode (frameRgn .. fillRgn) or ClipRgn with its record.
  PictureBuilder& RegionOp(std::uint16_t op, const Rect& box, const std::vector<std::vector<std::int16_t>>& rows = {});
  // Line (from, to), LineFrom (to), ShortLine (from, dh, dv), ShortLineFrom (dh, dv).
  PictureBuilder& Line(const Point& from, const Point& to);
  PictureBuilder& LineFrom(const Point& to);
  PictureBuilder& ShortLine(const Point& from, std::int8_t dh, std::int8_t dv);
  PictureBuilder& ShortLineFrom(std::int8_t dh, std::int8_t dv);
  // The pen and the port's drawing state.
  PictureBuilder& PenSize(std::int16_t width, std::int16_t height);  // PnSize (stored v, h)
  PictureBuilder& PenMode(std::uint16_t mode);
  // BkPat (0x02), PnPat (0x09) or FillPat (0x0A) and its 8 rows.
  PictureBuilder& PatternOp(std::uint16_t op, const std::array<std::uint8_t, 8>& rows);
  // BkPixPat (0x12), PnPixPat (0x13) or FillPixPat (0x14) of type 2: an
  // RGB colour (its one-bit fallback a 50% grey).
  PictureBuilder& RgbPixelPattern(std::uint16_t op, std::uint16_t red, std::uint16_t green, std::uint16_t blue);
  PictureBuilder& OvalSize(std::int16_t width, std::int16_t height);  // OvSize (stored v, h)
  PictureBuilder& Origin(std::int16_t dh, std::int16_t dv);
  // RGBFgCol (0x1A), RGBBkCol (0x1B), HiliteColor (0x1D), OpColor (0x1F).
  PictureBuilder& RgbColorOp(std::uint16_t op, std::uint16_t red, std::uint16_t green, std::uint16_t blue);
  // LongText: the pen's new place, then the counted text.
  PictureBuilder& LongText(const Point& at, const std::string& text);
  // DHText, DVText, DHDVText: the counted text at the last text location
  // moved by dh, dv (unsigned bytes, as stored).
  PictureBuilder& DHText(std::uint8_t dh, const std::string& text);
  PictureBuilder& DVText(std::uint8_t dv, const std::string& text);
  PictureBuilder& DHDVText(std::uint8_t dh, std::uint8_t dv, const std::string& text);
  // FontName: its data length, the font number and the name as a Pascal string.
  PictureBuilder& FontName(std::uint16_t number, const std::string& name);
  // TxRatio: numerator point, denominator point.
  PictureBuilder& TxRatio(const Point& numer, const Point& denom);
  // The TextBegin comment (150) as a drawing program writes it: tJus, tFlip,
  // the angle in degrees (integer), tLine, tCmnt; with `fixedAngle` the
  // angle again as 16.16 and two bytes of padding (12 bytes), else 6 bytes.
  PictureBuilder& TextBegin(std::int16_t degrees, bool fixedAngle = true, std::uint8_t justify = 1);
  // The TextCenter comment (154): the rotation centre's offset from the
  // text location, v then h, each 16.16.
  PictureBuilder& TextCenter(std::int32_t dvFixed, std::int32_t dhFixed);
  PictureBuilder& ShortComment(std::uint16_t kind);
  PictureBuilder& LongComment(std::uint16_t kind, const Bytes& data);

  // CompressedQuickTime (0x8200) with its data length: an identity matrix,
  // no matte or mask, srcRect the image's size, and an 86-byte image
  // description (codec, width, height, 72 dpi, depth 24, no colour table)
  // whose data is `data`.
  PictureBuilder& CompressedQuickTime(const char (&codec)[5], std::uint16_t width, std::uint16_t height,
                                      const Bytes& data);

  // File header (unless bare), frame and version opcodes in one go.
  PictureBuilder& Start(const Rect& frame, bool withFileHeader = true, bool macBinary = false);

  // A BitMap record (no PixMap fields) after its opcode: rowBytes with bit 15
  // clear, bounds, srcRect, dstRect, mode, and for Rgn opcodes a mask region.
  PictureBuilder& BitMapRecord(std::uint16_t op, std::uint16_t rowBytes, const Rect& bounds,
                               std::uint16_t maskRegionSize = 10);

  struct PixMap {
    std::uint16_t rowBytes = 0;  // bit 15 is added
    Rect bounds{0, 0, 0, 0};
    std::uint16_t packType = 0;
    std::uint32_t packSize = 0;
    std::uint32_t hRes = 0x00480000, vRes = 0x00480000;
    std::uint16_t pixelType = 0, pixelSize = 8, cmpCount = 1, cmpSize = 8;
    std::vector<ColorEntry> colors;       // indexed only: ctSize = size - 1
    int ctSizeOverride = -1;              // >= 0: write this ctSize instead
    Rect srcRect{0, 0, 0, 0}, dstRect{0, 0, 0, 0};  // zero: the bounds
    std::uint16_t mode = 0;
    std::uint16_t maskRegionSize = 10;    // for Rgn opcodes
    Bytes maskRegion;                     // for Rgn opcodes: the whole region record instead (RegionRecord's bytes)
  };

  // PackBitsRect/BitsRect(/Rgn) PixMap record with its colour table.
  PictureBuilder& IndexedPixMapRecord(std::uint16_t op, const PixMap& pm);
  // DirectBitsRect(/Rgn) record (baseAddr first, no colour table).
  PictureBuilder& DirectPixMapRecord(std::uint16_t op, const PixMap& pm);

  // A full pixel pattern's data after its opcode (BkPixPat, PnPixPat,
  // FillPixPat): type 1, the fallback one-bit pattern, the PixMap fields
  // without baseAddr, the colour table and the rows, packed when rowBytes is
  // 8 or more.
  PictureBuilder& FullPixelPattern(const PixMap& pm, const std::vector<Bytes>& rows);

  // A packed row: byte count (one byte when rowBytes <= 250, else a word)
  // followed by the run bytes.
  PictureBuilder& PackedRow(std::uint16_t rowBytes, const Bytes& runs);

  std::size_t Size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }
  Bytes Take() { return std::move(bytes_); }

 private:
  PictureBuilder& PixMapFields(const PixMap& pm);
  PictureBuilder& PixMapRecordTail(const PixMap& pm, bool withMaskRegion);
  int version_;
  Bytes bytes_;
};

// A greyscale-ish palette of n entries with distinct components.
std::vector<ColorEntry> TestPalette(int n);

// A QuickTime image description of 86 bytes: codec, size, 72 dpi, the data's
// size, one frame, depth, clutId -1 (no colour table).
Bytes QuickTimeDescription(const char* codec, int width, int height, int depth, std::size_t dataSize);

}  // namespace pictest
