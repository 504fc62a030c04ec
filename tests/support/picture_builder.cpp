#include "support/picture_builder.h"

namespace pictest {

namespace {

template <typename T>
Bytes PackItems(const std::vector<T>& row, void (*put)(Bytes&, T)) {
  Bytes out;
  std::size_t i = 0;
  const std::size_t n = row.size();
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(257 - run));
      put(out, row[i]);
      i += run;
      continue;
    }
    std::size_t lit = 1;
    while (i + lit < n && lit < 128) {
      if (i + lit + 2 < n && row[i + lit] == row[i + lit + 1] && row[i + lit] == row[i + lit + 2]) break;
      ++lit;
    }
    out.push_back(static_cast<std::uint8_t>(lit - 1));
    for (std::size_t k = 0; k < lit; ++k) put(out, row[i + k]);
    i += lit;
  }
  return out;
}

void PutByte(Bytes& b, std::uint8_t v) { b.push_back(v); }
void PutWord(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace

Bytes PackBits(const Bytes& row) { return PackItems<std::uint8_t>(row, PutByte); }
Bytes PackBits16(const std::vector<std::uint16_t>& row) { return PackItems<std::uint16_t>(row, PutWord); }

PictureBuilder& PictureBuilder::Byte(std::uint8_t b) {
  bytes_.push_back(b);
  return *this;
}
PictureBuilder& PictureBuilder::Word(std::uint16_t w) {
  PutWord(bytes_, w);
  return *this;
}
PictureBuilder& PictureBuilder::Long(std::uint32_t l) {
  Word(static_cast<std::uint16_t>(l >> 16));
  return Word(static_cast<std::uint16_t>(l));
}
PictureBuilder& PictureBuilder::Raw(const Bytes& b) {
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}
PictureBuilder& PictureBuilder::Raw(std::initializer_list<std::uint8_t> b) {
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}
PictureBuilder& PictureBuilder::Zeros(std::size_t n) {
  bytes_.insert(bytes_.end(), n, 0);
  return *this;
}
PictureBuilder& PictureBuilder::RectField(const Rect& r) {
  Word(static_cast<std::uint16_t>(r.top));
  Word(static_cast<std::uint16_t>(r.left));
  Word(static_cast<std::uint16_t>(r.bottom));
  return Word(static_cast<std::uint16_t>(r.right));
}

PictureBuilder& PictureBuilder::MacBinaryHeader() {
  Bytes h(128, 0);
  h[1] = 5;
  const char name[] = "test";
  for (int i = 0; i < 4; ++i) h[2 + i] = static_cast<std::uint8_t>(name[i]);
  h[65] = 'P'; h[66] = 'I'; h[67] = 'C'; h[68] = 'T';
  return Raw(h);
}

PictureBuilder& PictureBuilder::FileHeader() { return Zeros(512); }

PictureBuilder& PictureBuilder::PicSizeAndFrame(const Rect& frame, std::uint16_t picSize) {
  Word(picSize);
  return RectField(frame);
}

PictureBuilder& PictureBuilder::VersionOps() {
  if (version_ == 1) return Byte(0x11).Byte(0x01);
  Word(0x0011).Word(0x02FF);
  Word(0x0C00);
  Long(0xFFFFFFFF);  // version -1: fixed-point bounds follow
  return Zeros(20);
}

PictureBuilder& PictureBuilder::ExtendedVersionOps(std::uint32_t hRes, std::uint32_t vRes, const Rect& srcRect) {
  Word(0x0011).Word(0x02FF);
  Word(0x0C00);
  Word(0xFFFE).Word(0);  // version -2, reserved
  Long(hRes).Long(vRes);
  RectField(srcRect);
  return Long(0);
}

PictureBuilder& PictureBuilder::Op(std::uint16_t op) {
  if (version_ == 1) return Byte(static_cast<std::uint8_t>(op));
  if (bytes_.size() & 1u) Byte(0);
  return Word(op);
}

PictureBuilder& PictureBuilder::EndPic() {
  Op(0xFF);
  return Word(0);
}

PictureBuilder& PictureBuilder::PointField(const Point& p) {
  Word(static_cast<std::uint16_t>(p.v));
  return Word(static_cast<std::uint16_t>(p.h));
}

PictureBuilder& PictureBuilder::RegionRecord(const Rect& box, const std::vector<std::vector<std::int16_t>>& rows) {
  std::size_t size = 10;
  for (const auto& row : rows) size += 2 * row.size() + 2;
  if (!rows.empty()) size += 2;
  Word(static_cast<std::uint16_t>(size));
  RectField(box);
  for (const auto& row : rows) {
    for (std::int16_t v : row) Word(static_cast<std::uint16_t>(v));
    Word(0x7FFF);
  }
  if (!rows.empty()) Word(0x7FFF);
  return *this;
}

PictureBuilder& PictureBuilder::RectOp(std::uint16_t op, const Rect& r) {
  Op(op);
  return RectField(r);
}

PictureBuilder& PictureBuilder::PolygonOp(std::uint16_t op, const Rect& box, const std::vector<Point>& points) {
  Op(op);
  Word(static_cast<std::uint16_t>(10 + 4 * points.size()));
  RectField(box);
  for (const Point& p : points) PointField(p);
  return *this;
}

PictureBuilder& PictureBuilder::ArcOp(std::uint16_t op, const Rect& r, std::int16_t startAngle,
                                      std::int16_t arcAngle) {
  RectOp(op, r);
  Word(static_cast<std::uint16_t>(startAngle));
  return Word(static_cast<std::uint16_t>(arcAngle));
}

PictureBuilder& PictureBuilder::SameOp(std::uint16_t op) { return Op(op); }

PictureBuilder& PictureBuilder::SameArcOp(std::uint16_t op, std::int16_t startAngle, std::int16_t arcAngle) {
  Op(op);
  Word(static_cast<std::uint16_t>(startAngle));
  return Word(static_cast<std::uint16_t>(arcAngle));
}

PictureBuilder& PictureBuilder::RegionOp(std::uint16_t op, const Rect& box,
                                         const std::vector<std::vector<std::int16_t>>& rows) {
  Op(op);
  return RegionRecord(box, rows);
}

PictureBuilder& PictureBuilder::Line(const Point& from, const Point& to) {
  Op(0x20);
  PointField(from);
  return PointField(to);
}

PictureBuilder& PictureBuilder::LineFrom(const Point& to) {
  Op(0x21);
  return PointField(to);
}

PictureBuilder& PictureBuilder::ShortLine(const Point& from, std::int8_t dh, std::int8_t dv) {
  Op(0x22);
  PointField(from);
  Byte(static_cast<std::uint8_t>(dh));
  return Byte(static_cast<std::uint8_t>(dv));
}

PictureBuilder& PictureBuilder::ShortLineFrom(std::int8_t dh, std::int8_t dv) {
  Op(0x23);
  Byte(static_cast<std::uint8_t>(dh));
  return Byte(static_cast<std::uint8_t>(dv));
}

PictureBuilder& PictureBuilder::PenSize(std::int16_t width, std::int16_t height) {
  Op(0x07);
  return PointField(Point{height, width});
}

PictureBuilder& PictureBuilder::PenMode(std::uint16_t mode) {
  Op(0x08);
  return Word(mode);
}

PictureBuilder& PictureBuilder::PatternOp(std::uint16_t op, const std::array<std::uint8_t, 8>& rows) {
  Op(op);
  for (std::uint8_t b : rows) Byte(b);
  return *this;
}

PictureBuilder& PictureBuilder::RgbPixelPattern(std::uint16_t op, std::uint16_t red, std::uint16_t green,
                                                std::uint16_t blue) {
  Op(op);
  Word(2);
  Raw({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
  return Word(red).Word(green).Word(blue);
}

PictureBuilder& PictureBuilder::OvalSize(std::int16_t width, std::int16_t height) {
  Op(0x0B);
  return PointField(Point{height, width});
}

PictureBuilder& PictureBuilder::Origin(std::int16_t dh, std::int16_t dv) {
  Op(0x0C);
  Word(static_cast<std::uint16_t>(dh));
  return Word(static_cast<std::uint16_t>(dv));
}

PictureBuilder& PictureBuilder::RgbColorOp(std::uint16_t op, std::uint16_t red, std::uint16_t green,
                                           std::uint16_t blue) {
  Op(op);
  return Word(red).Word(green).Word(blue);
}

PictureBuilder& PictureBuilder::LongText(const Point& at, const std::string& text) {
  Op(0x28);
  PointField(at);
  Byte(static_cast<std::uint8_t>(text.size()));
  return Raw(Bytes(text.begin(), text.end()));
}

PictureBuilder& PictureBuilder::DHText(std::uint8_t dh, const std::string& text) {
  Op(0x29).Byte(dh).Byte(static_cast<std::uint8_t>(text.size()));
  return Raw(Bytes(text.begin(), text.end()));
}

PictureBuilder& PictureBuilder::DVText(std::uint8_t dv, const std::string& text) {
  Op(0x2A).Byte(dv).Byte(static_cast<std::uint8_t>(text.size()));
  return Raw(Bytes(text.begin(), text.end()));
}

PictureBuilder& PictureBuilder::DHDVText(std::uint8_t dh, std::uint8_t dv, const std::string& text) {
  Op(0x2B).Byte(dh).Byte(dv).Byte(static_cast<std::uint8_t>(text.size()));
  return Raw(Bytes(text.begin(), text.end()));
}

PictureBuilder& PictureBuilder::FontName(std::uint16_t number, const std::string& name) {
  Op(0x2C).Word(static_cast<std::uint16_t>(3 + name.size())).Word(number);
  Byte(static_cast<std::uint8_t>(name.size()));
  return Raw(Bytes(name.begin(), name.end()));
}

PictureBuilder& PictureBuilder::TxRatio(const Point& numer, const Point& denom) {
  Op(0x10);
  PointField(numer);
  return PointField(denom);
}

PictureBuilder& PictureBuilder::TextBegin(std::int16_t degrees, bool fixedAngle, std::uint8_t justify) {
  const auto angle = static_cast<std::uint16_t>(degrees);
  Bytes data = {justify, 0, static_cast<std::uint8_t>(angle >> 8), static_cast<std::uint8_t>(angle), 0, 0};
  if (fixedAngle) {
    for (std::uint8_t b : {static_cast<std::uint8_t>(angle >> 8), static_cast<std::uint8_t>(angle), std::uint8_t{0},
                           std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}}) {
      data.push_back(b);
    }
  }
  return LongComment(150, data);
}

PictureBuilder& PictureBuilder::TextCenter(std::int32_t dvFixed, std::int32_t dhFixed) {
  Bytes data;
  for (std::int32_t v : {dvFixed, dhFixed}) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<std::uint8_t>(u >> shift));
  }
  return LongComment(154, data);
}

PictureBuilder& PictureBuilder::ShortComment(std::uint16_t kind) {
  Op(0xA0);
  return Word(kind);
}

PictureBuilder& PictureBuilder::LongComment(std::uint16_t kind, const Bytes& data) {
  Op(0xA1);
  Word(kind).Word(static_cast<std::uint16_t>(data.size()));
  return Raw(data);
}

Bytes QuickTimeDescription(const char* codec, int width, int height, int depth, std::size_t dataSize) {
  PictureBuilder d;
  d.Long(86);
  for (int i = 0; i < 4; ++i) d.Byte(static_cast<std::uint8_t>(codec[i]));
  d.Zeros(6).Word(0).Word(0).Word(0).Long(0).Long(0).Long(0);  // data reference, version, revision, vendor, quality
  d.Word(static_cast<std::uint16_t>(width)).Word(static_cast<std::uint16_t>(height)).Long(0x00480000).Long(0x00480000);
  d.Long(static_cast<std::uint32_t>(dataSize)).Word(1);
  d.Zeros(32).Word(static_cast<std::uint16_t>(depth)).Word(static_cast<std::uint16_t>(-1));
  return d.Take();
}

PictureBuilder& PictureBuilder::CompressedQuickTime(const char (&codec)[5], std::uint16_t width,
                                                    std::uint16_t height, const Bytes& data) {
  PictureBuilder rec;
  rec.Word(0);  // version
  for (const std::uint32_t m : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) rec.Long(m);
  rec.Long(0).RectField(Rect{0, 0, 0, 0});  // no matte
  rec.Word(0).RectField(Rect{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)}).Long(0);
  rec.Long(0);  // no mask
  rec.Raw(QuickTimeDescription(codec, width, height, 24, data.size()));
  rec.Raw(data);
  Op(0x8200).Long(static_cast<std::uint32_t>(rec.Size()));
  return Raw(rec.bytes());
}

PictureBuilder& PictureBuilder::Start(const Rect& frame, bool withFileHeader, bool macBinary) {
  if (macBinary) MacBinaryHeader();
  if (withFileHeader) FileHeader();
  PicSizeAndFrame(frame);
  return VersionOps();
}

PictureBuilder& PictureBuilder::BitMapRecord(std::uint16_t op, std::uint16_t rowBytes,
                                             const Rect& bounds, std::uint16_t maskRegionSize) {
  Op(op);
  Word(rowBytes & 0x7FFF);
  RectField(bounds);
  RectField(bounds);  // srcRect
  RectField(bounds);  // dstRect
  Word(0);            // mode
  if (op == 0x91 || op == 0x99) {
    Word(maskRegionSize);
    if (maskRegionSize > 2) Zeros(maskRegionSize - 2u);
  }
  return *this;
}

namespace {
bool IsZero(const Rect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }
}  // namespace

// rowBytes through pmReserved, the part both kinds of PixMap record share.
PictureBuilder& PictureBuilder::PixMapFields(const PixMap& pm) {
  Word(static_cast<std::uint16_t>(pm.rowBytes | 0x8000));
  RectField(pm.bounds);
  Word(0);  // pmVersion
  Word(pm.packType);
  Long(pm.packSize);
  Long(pm.hRes);
  Long(pm.vRes);
  Word(pm.pixelType).Word(pm.pixelSize).Word(pm.cmpCount).Word(pm.cmpSize);
  return Long(0).Long(0).Long(0);  // planeBytes, pmTable, pmReserved
}

// Source and destination rectangles, mode, and the mask region of the
// region opcodes.
PictureBuilder& PictureBuilder::PixMapRecordTail(const PixMap& pm, bool withMaskRegion) {
  RectField(IsZero(pm.srcRect) ? pm.bounds : pm.srcRect);
  RectField(IsZero(pm.dstRect) ? pm.bounds : pm.dstRect);
  Word(pm.mode);
  if (withMaskRegion && !pm.maskRegion.empty()) {
    Raw(pm.maskRegion);
  } else if (withMaskRegion) {
    Word(pm.maskRegionSize);
    if (pm.maskRegionSize > 2) Zeros(pm.maskRegionSize - 2u);
  }
  return *this;
}

PictureBuilder& PictureBuilder::IndexedPixMapRecord(std::uint16_t op, const PixMap& pm) {
  Op(op);
  PixMapFields(pm);
  Long(0);                  // ctSeed
  Word(0);                  // ctFlags
  const std::uint16_t ctSize = pm.ctSizeOverride >= 0
                                   ? static_cast<std::uint16_t>(pm.ctSizeOverride)
                                   : static_cast<std::uint16_t>(pm.colors.size() - 1);
  Word(ctSize);
  for (const ColorEntry& c : pm.colors) Word(c.value).Word(c.red).Word(c.green).Word(c.blue);
  return PixMapRecordTail(pm, op == 0x91 || op == 0x99);
}

PictureBuilder& PictureBuilder::DirectPixMapRecord(std::uint16_t op, const PixMap& pm) {
  Op(op);
  Long(0x000000FF);  // baseAddr
  PixMapFields(pm);
  return PixMapRecordTail(pm, op == 0x9B);
}

PictureBuilder& PictureBuilder::FullPixelPattern(const PixMap& pm, const std::vector<Bytes>& rows) {
  Word(1);
  Raw({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
  PixMapFields(pm);
  Long(0).Word(0).Word(static_cast<std::uint16_t>(pm.colors.size() - 1));
  for (const ColorEntry& c : pm.colors) Word(c.value).Word(c.red).Word(c.green).Word(c.blue);
  for (const Bytes& row : rows) {
    if (pm.rowBytes < 8) {
      Raw(row);
    } else {
      PackedRow(pm.rowBytes, PackBits(row));
    }
  }
  return *this;
}

PictureBuilder& PictureBuilder::PackedRow(std::uint16_t rowBytes, const Bytes& runs) {
  if (rowBytes > 250) {
    Word(static_cast<std::uint16_t>(runs.size()));
  } else {
    Byte(static_cast<std::uint8_t>(runs.size()));
  }
  return Raw(runs);
}

std::vector<ColorEntry> TestPalette(int n) {
  std::vector<ColorEntry> p;
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint16_t>(i);
    p.push_back({v, static_cast<std::uint16_t>((i * 7 % 256) * 257),
                 static_cast<std::uint16_t>((255 - i % 256) * 257),
                 static_cast<std::uint16_t>((i * 13 % 256) * 256 + 0x80)});
  }
  return p;
}

}  // namespace pictest
