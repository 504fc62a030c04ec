// The opcode loop: each opcode's data is measured by the reader's own
// reading of its table (pict/opcode_length.h, the filter's walker's too),
// checked to lie in the data, then read into its operation. Bitmap records,
// whose length is their structure, are read by pixel_map_records, which
// also reads a pixel pattern's fields once its length is known.
#include "render/model/picture_parser.h"

#include <new>

#include "pict/file_headers.h"
#include "pict/memory_byte_source.h"
#include "pict/opcode_length.h"
#include "render/model/big_endian_reader.h"
#include "render/model/pixel_map_records.h"

namespace pictrender {

namespace {

constexpr std::size_t kPictureStart = 10;  // picSize and picFrame
constexpr std::uint16_t kOpVersion = 0x11;
constexpr std::uint16_t kOpEnd = 0xFF;
constexpr std::uint16_t kOpHeader = 0x0C00;

// A picture at `at`: its size word, frame and, right after them, the
// version opcode of version 1 (11 01) or 2 (00 11 02 FF).
bool PictureStartsAt(const std::uint8_t* d, std::size_t size, std::size_t at) {
  if (at > size || size - at < kPictureStart + 2) return false;
  const std::uint8_t* v = d + at + kPictureStart;
  if (v[0] == 0x11 && v[1] == 0x01) return true;
  return size - at >= kPictureStart + 4 && v[0] == 0x00 && v[1] == 0x11 && v[2] == 0x02 && v[3] == 0xFF;
}

// Where the picture's size word lies, as the filter passes the headers: the
// 512-byte file header, behind a MacBinary header when there is one.
std::size_t FileHeaderEnd(const std::uint8_t* d, std::size_t size) {
  if (size >= static_cast<std::size_t>(kMacBinaryHeaderSize) && IsMacBinaryHeader(d)) {
    return kMacBinaryHeaderSize + kFileHeaderSize;
  }
  return kFileHeaderSize;
}

// kAuto: bare at 0, then behind the file header, behind a MacBinary header
// and the file header, behind a MacBinary header alone; the first place
// where a picture starts.
bool FindPicture(const std::uint8_t* d, std::size_t size, InputKind kind, std::size_t* at) {
  switch (kind) {
    case InputKind::kBare:
      *at = 0;
      return true;
    case InputKind::kFileHeader:
      *at = FileHeaderEnd(d, size);
      return true;
    case InputKind::kAuto:
      break;
  }
  const bool macBinary = size >= static_cast<std::size_t>(kMacBinaryHeaderSize) && IsMacBinaryHeader(d);
  const std::size_t candidates[] = {0, kFileHeaderSize, kMacBinaryHeaderSize + kFileHeaderSize, kMacBinaryHeaderSize};
  for (const std::size_t c : candidates) {
    if (c != 0 && c != kFileHeaderSize && !macBinary) continue;
    if (PictureStartsAt(d, size, c)) {
      *at = c;
      return true;
    }
  }
  return false;
}

// The opcode's name in the table, or its number when it is reserved.
std::string OpcodeLabel(std::uint16_t op) {
  const std::string_view name = OpcodeName(op);
  if (!name.empty()) return std::string(name);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string label = "reserved opcode 0x0000";
  for (int i = 0; i < 4; ++i) label[label.size() - 1 - i] = kHex[(op >> (4 * i)) & 0xFu];
  return label;
}

ShapeKind ShapeOfFamily(std::uint16_t op) {
  switch (op >> 4) {
    case 0x3: return ShapeKind::kRect;
    case 0x4: return ShapeKind::kRRect;
    case 0x5: return ShapeKind::kOval;
    case 0x6: return ShapeKind::kArc;
    case 0x7: return ShapeKind::kPoly;
    default: return ShapeKind::kRgn;
  }
}

class Parser {
 public:
  Parser(const std::uint8_t* bytes, std::size_t size, const ParseLimits& limits, Picture* out,
         const OpcodeSeen* seen)
      : bytes_(bytes), size_(size), limits_(limits), pic_(out), seen_(seen), sameCopyBudget_(8 * size + 4096) {}

  ParseStatus Run(std::string* error);

 private:
  void Interpret(std::uint16_t op, std::size_t opOffset, std::size_t dataAt, std::size_t end);
  void State(std::uint16_t op, std::size_t opOffset, StateField field, StateChange change);
  bool Shape(std::uint16_t op, std::size_t opOffset, BigEndianReader& r, std::size_t end);
  void Text(std::uint16_t op, std::size_t opOffset, BigEndianReader& r);
  void Header(BigEndianReader& r);
  bool TakeFromSameBudget(std::size_t elements, std::size_t opOffset);
  void PixelPattern(std::uint16_t op, std::size_t opOffset, std::size_t end);
  bool Bitmap(std::uint16_t op, std::size_t opOffset);
  void Emit(std::uint16_t op, std::size_t offset, OpBody body) {
    if (auto* change = std::get_if<StateChange>(&body); change != nullptr) DropSuperseded(*change);
    modelBytes_ += sizeof(Operation) + HeapBytes(body);
    pic_->ops.push_back(Operation{op, offset, std::move(body)});
  }
  // A state change that a later one of the same field replaces before
  // anything is drawn changes nothing: among the state changes just before
  // it, the last of its field is dropped (a picture of millions of state
  // opcodes keeps one of each). Origin moves the origin by its amount and
  // so adds up, FontName binds a number, and the old-style colours and
  // PnSize (the QuickTime fallback's marker) are kept as they came.
  void DropSuperseded(const StateChange& change) {
    switch (change.field) {
      case StateField::kOrigin:
      case StateField::kFgColor:
      case StateField::kBkColor:
      case StateField::kPnSize:
        return;
      default: break;
    }
    std::vector<Operation>& ops = pic_->ops;
    const std::size_t last = ops.size();
    for (std::size_t back = 1; back <= 32 && back <= last; ++back) {
      const std::size_t i = last - back;
      const auto* earlier = std::get_if<StateChange>(&ops[i].body);
      if (earlier == nullptr) return;
      if (earlier->field != change.field) continue;
      if (change.field == StateField::kFontName && earlier->a != change.a) continue;
      modelBytes_ -= sizeof(Operation) + HeapBytes(ops[i].body);
      ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
  static std::size_t HeapBytes(const OpBody& body) {
    if (const auto* c = std::get_if<StateChange>(&body)) {
      return c->text.capacity() + c->region.HeapBytes() + c->pattern.map.colors.capacity() * sizeof(Rgb48);
    }
    if (const auto* sh = std::get_if<ShapeOp>(&body)) return sh->points.capacity() * sizeof(Point) + sh->region.HeapBytes();
    if (const auto* t = std::get_if<TextOp>(&body)) return t->bytes.capacity();
    if (const auto* b = std::get_if<BitmapOp>(&body)) return b->map.colors.capacity() * sizeof(Rgb48) + b->mask.HeapBytes();
    return 0;
  }
  void Skipped(std::uint16_t op, std::size_t offset, SkippedRecord record = SkippedRecord::kOther) {
    Emit(op, offset, SkippedOp{record});
  }
  void Stop(std::size_t at, const char* why) {
    pic_->stoppedAt = at < size_ ? at : size_;
    pic_->stopReason = why;
  }
  // A stop inside one opcode's data says which opcode it was.
  void Stop(std::size_t at, const char* why, std::uint16_t op) {
    Stop(at, why);
    pic_->stopReason.append(" (").append(OpcodeLabel(op)).append(")");
  }

  const std::uint8_t* bytes_;
  std::size_t size_;
  const ParseLimits& limits_;
  Picture* pic_;
  const OpcodeSeen* seen_;
  std::size_t pos_ = kPictureStart;
  std::size_t modelBytes_ = 0;  // the model's memory so far, as HeapBytes counts it
  // QuickDraw keeps one last rectangle for rectangles, rounded rectangles,
  // ovals and arcs, and a last polygon and region of their own.
  Rect lastRect_{};
  std::vector<Point> lastPolyPoints_;
  Rect lastPolyBox_{};
  Region lastRegion_;
  std::size_t lastRegionWords_ = 0;
  // Same forms copy the last polygon or region into their operation. A
  // picture of many one-byte Same opcodes after one large shape would make
  // that work quadratic; the copies may hold a few times the picture's size.
  std::size_t sameCopyBudget_ = 0;
  bool stopped_ = false;  // an opcode's reading ended the parse
};

void Parser::State(std::uint16_t op, std::size_t opOffset, StateField field, StateChange change) {
  change.field = field;
  Emit(op, opOffset, std::move(change));
}

bool Parser::Shape(std::uint16_t op, std::size_t opOffset, BigEndianReader& r, std::size_t end) {
  ShapeOp s;
  s.kind = ShapeOfFamily(op);
  s.verb = static_cast<Verb>(op & 7u);
  s.same = (op & 8u) != 0;
  switch (s.kind) {
    case ShapeKind::kRect:
    case ShapeKind::kRRect:
    case ShapeKind::kOval:
    case ShapeKind::kArc:
      if (!s.same) lastRect_ = r.ReadRect();
      s.rect = lastRect_;
      if (s.kind == ShapeKind::kArc) {
        s.startAngle = r.S16();
        s.arcAngle = r.S16();
      }
      break;
    case ShapeKind::kPoly:
      if (!s.same) {
        // size word, box, then the points; a size below the box's is no polygon.
        const std::uint16_t polySize = r.U16();
        if (polySize < 10) {
          Skipped(op, opOffset);
          return true;
        }
        lastPolyBox_ = r.ReadRect();
        lastPolyPoints_.clear();
        const std::size_t count = (std::size_t{polySize} - 10u) / 4u;
        lastPolyPoints_.reserve(count);
        for (std::size_t i = 0; i < count && r.ok(); ++i) lastPolyPoints_.push_back(r.ReadPoint());
      }
      if (s.same && !TakeFromSameBudget(lastPolyPoints_.size(), opOffset)) return false;
      s.rect = lastPolyBox_;
      s.points = lastPolyPoints_;
      break;
    case ShapeKind::kRgn:
      if (!s.same) {
        Region region;
        if (!Region::FromRecord(r.Here(), end - r.pos(), &region)) {
          Skipped(op, opOffset);
          return true;
        }
        lastRegion_ = std::move(region);
        lastRegionWords_ = (end - r.pos()) / 2;
      }
      if (s.same && !TakeFromSameBudget(lastRegionWords_, opOffset)) return false;
      s.region = lastRegion_;
      s.rect = lastRegion_.Bounds();
      break;
  }
  if (!r.ok()) {
    Skipped(op, opOffset);
    return true;
  }
  Emit(op, opOffset, std::move(s));
  return true;
}

bool Parser::TakeFromSameBudget(std::size_t elements, std::size_t opOffset) {
  if (elements > sameCopyBudget_) {
    Stop(opOffset, "Same opcodes repeat more shape data than the picture holds");
    return false;
  }
  sameCopyBudget_ -= elements;
  return true;
}

void Parser::Text(std::uint16_t op, std::size_t opOffset, BigEndianReader& r) {
  TextOp t;
  switch (op) {
    case 0x28:
      t.absolute = true;
      t.location = r.ReadPoint();
      break;
    case 0x29:
      t.location.h = r.U8();
      break;
    case 0x2A:
      t.location.v = r.U8();
      break;
    default:
      t.location.h = r.U8();
      t.location.v = r.U8();
      break;
  }
  const std::uint8_t count = r.U8();
  if (r.Has(count)) t.bytes.assign(reinterpret_cast<const char*>(r.Here()), count);
  Emit(op, opOffset, std::move(t));
}

// HeaderOp: version -2 (extended version 2) carries the resolution and the
// source rectangle; version -1 a fixed-point bounding box at 72 dpi.
void Parser::Header(BigEndianReader& r) {
  const std::int16_t version = r.S16();
  r.U16();  // reserved
  if (version == -2) {
    const std::int32_t hRes = r.S32();
    const std::int32_t vRes = r.S32();
    const Rect src = r.ReadRect();
    if (!r.ok()) return;
    pic_->hRes = hRes;
    pic_->vRes = vRes;
    pic_->sourceFrame = src;
    pic_->extendedHeader = !src.Empty();
  } else if (version == -1) {
    const std::int32_t top = r.S32();
    const std::int32_t left = r.S32();
    const std::int32_t bottom = r.S32();
    const std::int32_t right = r.S32();
    if (!r.ok()) return;
    // The integer part of each 16.16 value; an empty box leaves the frame.
    const Rect box{top >> 16, left >> 16, bottom >> 16, right >> 16};
    if (!box.Empty()) pic_->sourceFrame = box;
  }
}

void Parser::PixelPattern(std::uint16_t op, std::size_t opOffset, std::size_t end) {
  StateChange c;
  ReadPixelPattern(bytes_, end, pos_, &c.pattern);
  const StateField field = op == 0x12 ? StateField::kBkPixPat : op == 0x13 ? StateField::kPnPixPat
                                                                           : StateField::kFillPixPat;
  State(op, opOffset, field, std::move(c));
}

bool Parser::Bitmap(std::uint16_t op, std::size_t opOffset) {
  BitmapOp b;
  std::size_t end = 0;
  bool drawable = false;
  switch (ReadBitmapRecord(bytes_, size_, pos_, op, pic_->version, &b, &end, &drawable)) {
    case RecordEnd::kComplete:
      break;
    case RecordEnd::kRowsCut:
      // The rows that are there can still be drawn; nothing follows them.
      if (drawable) Emit(op, opOffset, std::move(b));
      Stop(opOffset, "the data ends inside a bitmap's rows", op);
      return false;
    case RecordEnd::kCut:
      Stop(opOffset, "the data ends inside a bitmap record", op);
      return false;
    case RecordEnd::kBadRowCount:
      Stop(opOffset, "a bitmap row's byte count is over the limit for its width", op);
      return false;
    case RecordEnd::kBadPackType:
      Stop(opOffset, "a bitmap's rows are stored with an unknown packType", op);
      return false;
  }
  if (drawable) {
    Emit(op, opOffset, std::move(b));
  } else {
    Skipped(op, opOffset, SkippedRecord::kBitmap);
  }
  pos_ = end;
  return true;
}

void Parser::Interpret(std::uint16_t op, std::size_t opOffset, std::size_t dataAt, std::size_t end) {
  BigEndianReader r(bytes_, end, dataAt);
  StateChange c;
  switch (op) {
    case 0x00:
      return;  // NOP: nothing to hand on, not even an operation
    case 0x01: {
      if (!Region::FromRecord(r.Here(), r.Left(), &c.region)) return Skipped(op, opOffset);
      return State(op, opOffset, StateField::kClipRgn, std::move(c));
    }
    case 0x02:
    case 0x09:
    case 0x0A:
      for (std::uint8_t& b : c.pattern.bits) b = r.U8();
      return State(op, opOffset, op == 0x02 ? StateField::kBkPat : op == 0x09 ? StateField::kPnPat
                                                                            : StateField::kFillPat,
                   std::move(c));
    case 0x03:
      c.a = r.S16();
      return State(op, opOffset, StateField::kTxFont, std::move(c));
    case 0x04:
      c.a = r.U8();
      return State(op, opOffset, StateField::kTxFace, std::move(c));
    case 0x05:
      c.a = r.S16();
      return State(op, opOffset, StateField::kTxMode, std::move(c));
    case 0x06:
      c.a = r.S32();
      return State(op, opOffset, StateField::kSpExtra, std::move(c));
    case 0x07:
      c.point = r.ReadPoint();
      return State(op, opOffset, StateField::kPnSize, std::move(c));
    case 0x08:
      c.a = r.S16();
      return State(op, opOffset, StateField::kPnMode, std::move(c));
    case 0x0B:
      c.point = r.ReadPoint();
      return State(op, opOffset, StateField::kOvSize, std::move(c));
    case 0x0C:
      c.point.h = r.S16();  // dh first
      c.point.v = r.S16();
      return State(op, opOffset, StateField::kOrigin, std::move(c));
    case 0x0D:
      c.a = r.S16();
      return State(op, opOffset, StateField::kTxSize, std::move(c));
    case 0x0E:
    case 0x0F:
      c.a = r.S32();
      return State(op, opOffset, op == 0x0E ? StateField::kFgColor : StateField::kBkColor, std::move(c));
    case 0x10:
      c.point = r.ReadPoint();
      c.point2 = r.ReadPoint();
      return State(op, opOffset, StateField::kTxRatio, std::move(c));
    case 0x15:
      c.a = r.U16();
      return State(op, opOffset, StateField::kPnLocHFrac, std::move(c));
    case 0x16:
      c.a = r.S16();
      return State(op, opOffset, StateField::kChExtra, std::move(c));
    case 0x1A:
    case 0x1B:
    case 0x1D:
    case 0x1F: {
      c.rgb = r.ReadRgb();
      const StateField f = op == 0x1A   ? StateField::kRGBFgCol
                           : op == 0x1B ? StateField::kRGBBkCol
                           : op == 0x1D ? StateField::kHiliteColor
                                        : StateField::kOpColor;
      return State(op, opOffset, f, std::move(c));
    }
    case 0x1C:
      return State(op, opOffset, StateField::kHiliteMode, std::move(c));
    case 0x1E:
      return State(op, opOffset, StateField::kDefHilite, std::move(c));
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23: {
      LineOp l;
      l.fromPen = op == 0x21 || op == 0x23;
      l.relative = op == 0x22 || op == 0x23;
      if (!l.fromPen) l.from = r.ReadPoint();
      if (l.relative) {
        l.to.h = static_cast<std::int8_t>(r.U8());  // dh, then dv
        l.to.v = static_cast<std::int8_t>(r.U8());
      } else {
        l.to = r.ReadPoint();
      }
      return Emit(op, opOffset, l);
    }
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x2B:
      return Text(op, opOffset, r);
    case 0x2C: {
      // length, old font number, name length, name
      r.U16();
      c.a = r.S16();
      const std::uint8_t n = r.U8();
      if (!r.Has(n)) return Skipped(op, opOffset);
      c.text.assign(reinterpret_cast<const char*>(r.Here()), n);
      return State(op, opOffset, StateField::kFontName, std::move(c));
    }
    case 0x2D:
    case 0x2E:
      r.U16();
      c.text.assign(reinterpret_cast<const char*>(r.Here()), r.Left());
      return State(op, opOffset, op == 0x2D ? StateField::kLineJustify : StateField::kGlyphState, std::move(c));
    case 0xA0:
    case 0xA1: {
      CommentOp k;
      k.kind = r.U16();
      if (op == 0xA1) {
        r.U16();
        k.data = r.Here();
        k.size = r.Left();
      }
      return Emit(op, opOffset, k);
    }
    case kOpHeader:
      Header(r);
      return Skipped(op, opOffset);
    case 0x8200:
    case 0x8201: {
      QuickTimeOp q;
      r.U32();
      if (!ParseQuickTimeRecord(r.Here(), r.Left(), op == 0x8200, &q.record)) {
        return Skipped(op, opOffset, SkippedRecord::kQuickTime);
      }
      return Emit(op, opOffset, std::move(q));
    }
    default:
      break;
  }
  // The drawing families: five verbs each, the three opcodes after them reserved.
  if (op >= 0x30 && op <= 0x8F && (op & 7u) < 5) {
    stopped_ = !Shape(op, opOffset, r, end);
    return;
  }
  Skipped(op, opOffset);
}

ParseStatus Parser::Run(std::string* error) {
  BigEndianReader head(bytes_, size_, 2);
  pic_->frame = head.ReadRect();
  if (!head.ok()) {
    if (error != nullptr) *error = "no picture frame";
    return ParseStatus::kNotAPicture;
  }
  pic_->sourceFrame = pic_->frame;
  // Version 1 opcodes are bytes; NOPs may come before the version opcode,
  // whose version byte 2 switches to word opcodes (its 0xFF completes the word).
  while (pos_ < size_ && bytes_[pos_] == 0) ++pos_;
  if (size_ - pos_ < 2 || bytes_[pos_] != kOpVersion) {
    if (error != nullptr) *error = "no version opcode after the frame";
    return ParseStatus::kNotAPicture;
  }
  const std::size_t versionAt = pos_;
  const bool two = bytes_[pos_ + 1] == 2;
  pos_ += 2;
  if (two) {
    if (pos_ >= size_) {
      if (error != nullptr) *error = "the version opcode is cut off";
      return ParseStatus::kNotAPicture;
    }
    ++pos_;
  }
  pic_->version = two ? 2 : 1;
  // A version 2 opcode's word begins at the zero byte before 0x11.
  const bool word = two && versionAt > kPictureStart && bytes_[versionAt - 1] == 0;
  if (seen_ != nullptr) seen_->seen(seen_->context, kOpVersion, word ? versionAt - 1 : versionAt);
  Skipped(kOpVersion, word ? versionAt - 1 : versionAt);

  for (;;) {
    if (pic_->ops.size() >= limits_.maxOperations) {
      Stop(pos_, "the operation limit");
      return ParseStatus::kOk;
    }
    if (modelBytes_ > limits_.maxModelBytes) {
      Stop(pos_, "the picture model's memory limit");
      return ParseStatus::kOk;
    }
    if (two && (pos_ & 1u) != 0) ++pos_;  // opcodes are word-aligned
    const std::size_t opOffset = pos_;
    const std::size_t width = two ? 2 : 1;
    if (pos_ > size_ || size_ - pos_ < width) {
      Stop(opOffset, "the data ends before the end opcode");
      return ParseStatus::kOk;
    }
    const std::uint16_t op = two ? static_cast<std::uint16_t>(bytes_[pos_] << 8 | bytes_[pos_ + 1]) : bytes_[pos_];
    pos_ += width;
    if (seen_ != nullptr) seen_->seen(seen_->context, op, opOffset);
    if (op == kOpEnd) {
      Skipped(op, opOffset);
      pic_->reachedEnd = true;
      return ParseStatus::kOk;
    }
    const OpcodeRange& range = OpcodeRangeOf(op);
    if (range.data == OpcodeData::kBitmap) {
      if (!Bitmap(op, opOffset)) return ParseStatus::kOk;
      continue;
    }
    if (range.data == OpcodeData::kVersion) {
      // A second version opcode: its data as the first one's.
      if (size_ - pos_ < width) {
        Stop(opOffset, "the data ends inside an opcode's data", op);
        return ParseStatus::kOk;
      }
      pos_ += width;
      Skipped(op, opOffset);
      continue;
    }
    MemoryByteSource src{bytes_ + pos_, size_ - pos_};
    const OpcodeDataPass pass = SkipOpcodeData(&src, op, range);
    const bool pattern = range.data == OpcodeData::kPixPattern;
    // A pattern type with no known length is told apart from a pattern cut
    // off before its one-bit pattern ends.
    if (pass == OpcodeDataPass::kUnknownPattern && !AtEndOfData(&src) && src.Left() >= 8) {
      Stop(opOffset, "a pixel pattern of a type with no known length", op);
      return ParseStatus::kOk;
    }
    if (pass != OpcodeDataPass::kPassed || AtEndOfData(&src)) {
      Stop(opOffset, pattern ? "the data ends inside a pixel pattern" : "the data ends inside an opcode's data", op);
      return ParseStatus::kOk;
    }
    const std::size_t end = pos_ + src.pos;
    if (pattern) {
      PixelPattern(op, opOffset, end);
      pos_ = end;
      continue;
    }
    Interpret(op, opOffset, pos_, end);
    if (stopped_) return ParseStatus::kOk;
    pos_ = end;
  }
}

}  // namespace

ParseStatus ParsePicture(const std::uint8_t* data, std::size_t size, InputKind kind, const ParseLimits& limits,
                         Picture* out, std::string* error, const OpcodeSeen* seen) {
  *out = Picture{};
  if (error != nullptr) error->clear();
  std::size_t at = 0;
  if (data == nullptr || !FindPicture(data, size, kind, &at) || at > size) {
    if (error != nullptr) *error = "no picture found at 0, 512 or behind a MacBinary header";
    return ParseStatus::kNotAPicture;
  }
  out->bytes = data + at;
  out->size = size - at;
  try {
    Parser parser(out->bytes, out->size, limits, out, seen);
    const ParseStatus status = parser.Run(error);
    if (status != ParseStatus::kOk) *out = Picture{};
    return status;
  } catch (const std::bad_alloc&) {
    *out = Picture{};
    if (error != nullptr) *error = "out of memory";
    return ParseStatus::kNoMemory;
  }
}

}  // namespace pictrender
