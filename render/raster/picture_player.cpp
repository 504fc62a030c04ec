#include "render/raster/picture_player.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>
#include <string_view>
#include <variant>

#include "render/raster/drawing_procs.h"

namespace pictrender {
namespace {

enum Kind : std::size_t { kBitmap, kQuickTime, kShape, kLine, kRegion, kText, kComment, kKindCount };

// The canvas's largest side: keeps every device coordinate far inside 32 bits.
constexpr std::int64_t kMaxSide = std::int64_t{1} << 24;

// Sentences are built by appending: GCC 12 warns falsely (-Wrestrict) on
// some chains of operator+ over strings.
std::string Count(std::uint32_t n, const char* one, const char* many) {
  std::string s = std::to_string(n);
  s.append(" ").append(n == 1 ? one : many);
  return s;
}

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s.append(p);
  return s;
}

class Player {
 public:
  Player(const Picture& picture, const RenderOptions& options, RenderOutcome* out, DrawingProcs* beside)
      : picture_(picture),
        options_(options),
        out_(out),
        port_(&out->canvas, out->plan.shown),
        raster_(port_, picture),
        beside_(beside) {
    if (beside_ != nullptr) raster_.KeepTouched(&touched_);
    for (std::size_t k = 0; k < kKindCount; ++k) out_->kinds.push_back(KindCount{kKindNames[k]});
    port_.print = options.print;
    port_.leaveOutText = options.leaveOutText;
    // Drawing work in pixels: the canvas eight times over and a little for
    // every byte of the picture, more than any real picture needs (the
    // corpus paints each pixel about once), and bounded however many
    // small records each ask for the whole canvas.
    const std::uint64_t canvasPixels = static_cast<std::uint64_t>(out->canvas.width) * out->canvas.height;
    budget_ = 8 * canvasPixels + 256 * static_cast<std::uint64_t>(picture.size) + (1u << 20);
    out_->workLimit = budget_;
  }

  void Run() {
    const std::vector<Operation>& ops = picture_.ops;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const Operation& op = ops[i];
      if (const auto* s = std::get_if<StateChange>(&op.body); s != nullptr && s->field == StateField::kClipRgn) {
        // Every drawing intersects the clip region, at a cost that grows
        // with the region: its record's size (the word after the opcode)
        // is counted as work each time.
        const std::size_t at = op.offset + (picture_.version == 1 ? 1 : 2);
        clipWork_ = picture_.bytes != nullptr && at + 2 <= picture_.size
                        ? std::max<std::size_t>(1, std::size_t{picture_.bytes[at]} << 8 | picture_.bytes[at + 1])
                        : 1;
      }
      if (op.offset < skipUntil_) continue;  // a drawn image's fallback opcodes
      if (afterDecodedImage_ && IsFallbackStart(op)) continue;
      std::visit([&](const auto& body) { Play(op, body); }, op.body);
    }
    Summarize();
  }

 private:
  KindCount& K(Kind k) { return out_->kinds[k]; }

  // What a picture shows where QuickTime is missing follows the compressed
  // record in one of two forms: one bitmap opcode (NOPs before it allowed),
  // or a PnSize whose vertical is 0x00AE and whose horizontal counts the
  // bytes of fallback opcodes after it. Right after a record that was drawn,
  // true for the opcodes that are that fallback; they are passed over.
  bool IsFallbackStart(const Operation& op) {
    if (std::holds_alternative<SkippedOp>(op.body) && op.opcode == 0x0000) return true;  // NOP: still waiting
    afterDecodedImage_ = false;
    if (std::holds_alternative<BitmapOp>(op.body)) return true;
    const auto* s = std::get_if<StateChange>(&op.body);
    if (s != nullptr && s->field == StateField::kPnSize && s->point.v == 0x00AE) {
      const std::size_t opcodeWidth = picture_.version == 1 ? 1 : 2;
      skipUntil_ = op.offset + opcodeWidth + 4 + static_cast<std::uint16_t>(s->point.h);
      return true;
    }
    return false;
  }

  bool Spend(std::uint64_t pixels) {
    spent_ += pixels;
    out_->workSpent = spent_;
    if (spent_ > budget_) StopAtWorkLimit();
    return !overBudget_;
  }
  void StopAtWorkLimit() {
    if (overBudget_) return;
    overBudget_ = true;
    out_->warnings.push_back(Join({"drawing stopped at the work limit of ", std::to_string(budget_), " pixels"}));
  }

  void Play(const Operation&, const StateChange& c) {
    // The other form of an undrawn image's fallback: the PnSize that
    // counts the opcodes after it (a bitmap is the first form).
    if (awaitingFallback_ && c.field == StateField::kPnSize && c.point.v == 0x00AE) {
      qtProblems_.back().second = true;
      awaitingFallback_ = false;
    }
    if (!port_.Apply(c)) ++unknownColors_;
    raster_.StdState(c);
    if (beside_ != nullptr) beside_->StdState(c);
  }

  DrawCall Call() const {
    DrawCall call;
    call.port = &port_;
    call.allowance = budget_ > spent_ ? budget_ - spent_ : 0;
    call.hilite = raster_.HiliteArmed();
    return call;
  }
  // The same drawing for the procedures beside the raster ones, after it.
  DrawCall Beside(DrawCall call) const {
    call.touched = &touched_;
    return call;
  }

  void Play(const Operation&, const BitmapOp& op) {
    // The rotated text's picture for screens: drawn as text. (The
    // procedures beside decide for themselves.)
    if (raster_.InRotatedBlockAfterText()) {
      if (beside_ != nullptr && !overBudget_) beside_->StdBits(op, nullptr, Beside(Call()));
      return;
    }
    // The first bitmap after an image left undrawn is its fallback.
    if (awaitingFallback_) {
      qtProblems_.back().second = true;
      awaitingFallback_ = false;
    }
    ++K(kBitmap).found;
    if (overBudget_) return;
    const BitmapOp* b = &op;
    BitmapOp placed;
    if (uncompressedMatrix_) {
      // The image of an UncompressedQuickTime record: its destination
      // through the record's matrix (scale and translation).
      Rect dst;
      if (QuickTimePlacedRect(uncompressedMatrix_->data(), op.dstRect, &dst) && !(dst == op.dstRect)) {
        placed = op;
        placed.dstRect = dst;
        b = &placed;
      }
      uncompressedMatrix_.reset();
    }
    // Its matte, laid over the bitmap's own pixels.
    std::optional<QuickTimeMatte> matte;
    if (uncompressedMatte_) {
      matte.emplace(std::move(*uncompressedMatte_), uncompressedMatteRect_,
                    Rect{0, 0, static_cast<std::int32_t>(op.map.bounds.Height()), static_cast<std::int32_t>(op.map.bounds.Width())});
      uncompressedMatte_.reset();
    }
    const DrawCall call = Call();
    const BitmapOutcome r = raster_.StdBits(*b, matte ? &*matte : nullptr, call);
    if (beside_ != nullptr) beside_->StdBits(*b, matte ? &*matte : nullptr, Beside(call));
    Spend(r.pixels + clipWork_);
    if (r.drawn) ++K(kBitmap).drawn;
    if (!r.problem.empty()) bitmapProblems_.push_back(r.problem);
  }

  void Play(const Operation&, const QuickTimeOp& q) {
    awaitingFallback_ = false;
    uncompressedMatrix_.reset();
    uncompressedMatte_.reset();
    ++K(kQuickTime).found;
    if (overBudget_) return;
    // Decoded pixels are work as painted ones are, from the same budget:
    // many huge images stop at the work limit, whatever each one's size.
    QuickTimeLimits limits;
    limits.maxPixels = options_.maxDecodePixels != 0 ? options_.maxDecodePixels : kDefaultMaxPixels;
    limits.workUnits = budget_ > spent_ ? budget_ - spent_ : 0;
    const DrawCall call = Call();
    QuickTimeOutcome r = raster_.StdQuickTime(q, limits, call);
    if (beside_ != nullptr) {
      // The procedures beside draw what the raster drew, where it placed it.
      touched_ = r.status == QuickTimeOutcome::kDrawn ? Region(port_.DeviceRect(r.placed)) : Region();
      beside_->StdQuickTime(q, limits, Beside(call));
    }
    if (r.status == QuickTimeOutcome::kImageFollows) ReadUncompressedMatte(q.record, limits, &r);
    out_->decodedPixels += r.decodedPixels;
    Spend(r.decodedPixels + r.pixels + clipWork_);
    if (r.matteNotDecoded) ++mattesNotDecoded_;
    if (r.status == QuickTimeOutcome::kOverWorkLimit) {
      StopAtWorkLimit();
      qtProblems_.emplace_back(Join({"(codec '", r.codec, "', over the work limit)"}), false);
      return;
    }
    if (r.status == QuickTimeOutcome::kImageFollows) {
      ++K(kQuickTime).drawn;  // by the bitmap that follows
      uncompressedMatrix_.emplace();
      std::copy(std::begin(q.record.matrix), std::end(q.record.matrix), uncompressedMatrix_->begin());
      return;
    }
    if (r.status == QuickTimeOutcome::kDrawn) {
      ++K(kQuickTime).drawn;
      afterDecodedImage_ = true;
      return;
    }
    const char* tail = r.status == QuickTimeOutcome::kUnsupportedCodec ? "')"
                       : r.status == QuickTimeOutcome::kCorrupt        ? "', data not decoded)"
                       : r.status == QuickTimeOutcome::kTooLarge       ? "', image over the pixel limit)"
                       : r.status == QuickTimeOutcome::kEmpty          ? "', no pixels in its data)"
                                                                       : "', matrix not placeable)";
    qtProblems_.emplace_back(Join({"(codec '", r.codec, tail}), false);
    awaitingFallback_ = true;
  }

  // The matte of an UncompressedQuickTime record, kept for the bitmap
  // that is its image.
  void ReadUncompressedMatte(const QuickTimeRecord& rec, const QuickTimeLimits& limits, QuickTimeOutcome* r) {
    DecodedImage image;
    std::uint64_t pixels = 0;
    const MatteRead read = ReadQuickTimeMatte(rec, limits, &image, &pixels);
    r->decodedPixels += pixels;
    if (read == MatteRead::kRead) {
      uncompressedMatte_.emplace(std::move(image));
      uncompressedMatteRect_ = rec.matteRect;
    } else if (read == MatteRead::kOverWorkLimit) {
      StopAtWorkLimit();
    } else if (read == MatteRead::kNotDecoded) {
      r->matteNotDecoded = true;
    }
  }

  void Play(const Operation&, const ShapeOp& s) {
    EndFallback();
    DrawShape(s.kind == ShapeKind::kRgn ? kRegion : kShape, s);
  }
  void Play(const Operation&, const LineOp& l) {
    EndFallback();
    DrawLine(l);
  }
  static ShapeOutcome Std(DrawingProcs& procs, const ShapeOp& op, const DrawCall& call) {
    switch (op.kind) {
      case ShapeKind::kRect: return procs.StdRect(op, call);
      case ShapeKind::kRRect: return procs.StdRRect(op, call);
      case ShapeKind::kOval: return procs.StdOval(op, call);
      case ShapeKind::kArc: return procs.StdArc(op, call);
      case ShapeKind::kPoly: return procs.StdPoly(op, call);
      case ShapeKind::kRgn: return procs.StdRgn(op, call);
    }
    return ShapeOutcome{};
  }
  void DrawShape(Kind k, const ShapeOp& op) {
    ++K(k).found;
    if (overBudget_) return;
    const DrawCall call = Call();
    const ShapeOutcome r = Std(raster_, op, call);
    if (beside_ != nullptr) Std(*beside_, op, Beside(call));
    Tally(k, r);
  }
  void DrawLine(const LineOp& op) {
    const LineEnds ends = ResolveLine(op, port_.pen.location);
    port_.pen.location = ends.end;
    ++K(kLine).found;
    if (overBudget_) return;
    const DrawCall call = Call();
    const ShapeOutcome r = raster_.StdLine(op, ends, call);
    if (beside_ != nullptr) beside_->StdLine(op, ends, Beside(call));
    Tally(kLine, r);
  }
  void Tally(Kind k, const ShapeOutcome& r) {
    Spend(r.pixels + clipWork_);
    if (r.overLimit) StopAtWorkLimit();
    if (r.drawn) ++K(k).drawn;
  }
  void Play(const Operation& op, const TextOp& t) {
    EndFallback();
    out_->textPlayed.push_back(op.offset);
    port_.text.location = NextTextLocation(port_.text.location, t);
    port_.pen.location = port_.text.location;
    ++K(kText).found;
    if (overBudget_) return;
    const DrawCall call = Call();
    const TextDrawOutcome r = raster_.StdText(t, call);
    if (beside_ != nullptr) beside_->StdText(t, Beside(call));
    Spend(r.pixels);
    if (r.drawn) ++K(kText).drawn;
  }
  void Play(const Operation&, const CommentOp& c) {
    ++K(kComment).found;
    if (raster_.StdComment(c, options_.print, port_)) ++K(kComment).drawn;
    if (beside_ != nullptr) beside_->StdComment(c, options_.print, port_);
  }
  // A bitmap or QuickTime opcode the model passed over: its record could not
  // be read (a depth or mask it does not take, parts that do not fit).
  void Play(const Operation&, const SkippedOp& skipped) {
    if (skipped.record == SkippedRecord::kBitmap) {
      EndFallback();
      ++K(kBitmap).found;
      bitmapProblems_.push_back("record not read");
    } else if (skipped.record == SkippedRecord::kQuickTime) {
      ++K(kQuickTime).found;
      qtProblems_.emplace_back("(record not read)", false);
      awaitingFallback_ = true;
    }
  }

  void EndFallback() { awaitingFallback_ = false; }

  void Summarize() {
    std::vector<std::string>& w = out_->warnings;
    const auto notDrawn = [&](Kind k, const char* one, const char* many) {
      const KindCount& c = K(k);
      if (c.found > c.drawn) w.push_back(Join({Count(c.found - c.drawn, one, many), " not drawn"}));
    };
    // One sentence per QuickTime image not drawn, naming its codec.
    // Images left undrawn for the same reason share one sentence with
    // their count, in the order each reason first came.
    std::vector<std::pair<std::string, std::uint32_t>> sentences;
    for (const auto& [why, fallback] : qtProblems_) {
      std::string tail = Join({why, fallback ? " not drawn: fallback drawn" : " not drawn: no fallback"});
      auto same = std::find_if(sentences.begin(), sentences.end(), [&](const auto& e) { return e.first == tail; });
      if (same == sentences.end()) {
        sentences.emplace_back(std::move(tail), 1);
      } else {
        ++same->second;
      }
    }
    for (const auto& [tail, count] : sentences) {
      w.push_back(Join({Count(count, "QuickTime image", "QuickTime images"), " ", tail}));
    }
    const KindCount& b = K(kBitmap);
    if (b.found > b.drawn) {
      std::string s = Join({Count(b.found - b.drawn, "bitmap", "bitmaps"), " not drawn"});
      for (const std::string& p : bitmapProblems_) {
        if (p != "rows end early") {
          s.append(" (").append(p).append(")");
          break;
        }
      }
      w.push_back(s);
    }
    std::uint32_t partial = 0;
    for (const std::string& p : bitmapProblems_) partial += p == "rows end early" ? 1u : 0u;
    if (partial != 0) w.push_back(Join({Count(partial, "bitmap", "bitmaps"), " drawn in part: rows end early"}));
    notDrawn(kShape, "shape", "shapes");
    notDrawn(kLine, "line", "lines");
    notDrawn(kRegion, "region", "regions");
    notDrawn(kText, "text", "texts");
    if (mattesNotDecoded_ != 0) {
      w.push_back(Join({Count(mattesNotDecoded_, "QuickTime matte", "QuickTime mattes"),
                        " not decoded: the image drawn without it"}));
    }
    if (unknownColors_ != 0) {
      w.push_back(Join({Count(unknownColors_, "old-style colour", "old-style colours"),
                        " outside QuickDraw's eight ignored"}));
    }
    if (!picture_.reachedEnd) {
      w.push_back(Join({"picture stopped at byte ", std::to_string(options_.stopOffsetBase + picture_.stoppedAt), ": ",
                        picture_.stopReason}));
    }
  }

  const Picture& picture_;
  const RenderOptions& options_;
  RenderOutcome* out_;
  GraphicsPort port_;
  RasterProcs raster_;
  DrawingProcs* beside_;
  Region touched_;
  std::uint64_t budget_ = 0;
  std::uint64_t spent_ = 0;
  std::uint64_t clipWork_ = 1;
  bool overBudget_ = false;
  bool afterDecodedImage_ = false;
  std::size_t skipUntil_ = 0;
  std::optional<std::array<std::int32_t, 9>> uncompressedMatrix_;
  std::optional<DecodedImage> uncompressedMatte_;
  Rect uncompressedMatteRect_{};
  std::uint32_t mattesNotDecoded_ = 0;
  std::uint32_t unknownColors_ = 0;
  std::vector<std::string> bitmapProblems_;
  std::vector<std::pair<std::string, bool>> qtProblems_;  // why; whether a fallback bitmap followed
  bool awaitingFallback_ = false;
};

}  // namespace

RenderOutcome RenderPicture(const Picture& picture, const RenderOptions& options) {
  return RenderPictureBeside(picture, options, nullptr);
}

RenderOutcome RenderPictureBeside(const Picture& picture, const RenderOptions& options, DrawingProcs* beside) {
  RenderOutcome out;
  if (picture.frame.Empty()) {
    out.status = RenderStatus::kEmptyFrame;
    for (const char* name : kKindNames) out.kinds.push_back(KindCount{name});
    return out;
  }
  out.plan = PlanCanvas(picture, options.scale);
  const std::uint64_t maxPixels = options.maxPixels == 0 ? kDefaultMaxPixels : options.maxPixels;
  if (out.plan.width > kMaxSide || out.plan.height > kMaxSide ||
      static_cast<std::uint64_t>(out.plan.width) * static_cast<std::uint64_t>(out.plan.height) > maxPixels) {
    out.status = RenderStatus::kTooLarge;
    for (const char* name : kKindNames) out.kinds.push_back(KindCount{name});
    return out;
  }
  Rgba8 bg = options.background;
  out.canvas.Reset(static_cast<std::int32_t>(out.plan.width), static_cast<std::int32_t>(out.plan.height), bg);
  Player player(picture, options, &out, beside);
  player.Run();
  return out;
}

}  // namespace pictrender
