// The C entries of pictfilter/pictrender.h over the picture model and the
// rasterizer. Nothing thrown gets past them: an allocation that fails
// anywhere becomes PICTRENDER_NO_MEMORY.
#include "include/pictfilter/pictrender.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "render/model/picture_parser.h"
#include "render/geometry/work_limits.h"
#include "render/text/mac_roman_text.h"
#include "render/raster/picture_player.h"
#include "render/raster/render_plan.h"
#include "render/text/font_table.h"
#include "render/text/symbol_font_text.h"
#ifdef PICTRENDER_WITH_VECTOR
#include "render/vector/vector_render.h"
#endif

static_assert(PICTRENDER_DEFAULT_MAX_PIXELS == pictrender::kDefaultMaxPixels);

namespace {

// The strings and lists a result or a document points into.
struct Owned {
  std::vector<PictRenderKind> kindList;
  std::vector<std::string> warningText;
  std::vector<const char*> warningList;
  std::vector<std::string> textStrings;
  std::vector<const char*> textList;
  std::string errorText;
};

// What a result owns: the public struct first, its strings and buffers after.
struct ResultBlock : PictRenderResult, Owned {
  pictrender::Canvas canvas;  // the pixels, packed to the chosen format in place
};

struct DocumentBlock : PictRenderDocument, Owned {
  std::vector<std::uint8_t> document;
  std::vector<std::string> fallbackStrings;
  std::vector<const char*> fallbackList;
  std::string fallbackJoined;
};

template <typename Block>
int Fail(Block* r, int status, const char* error) {
  r->error = error;
  return status;
}

template <typename Block>
void SetError(Block* r, const std::string& text) {
  r->errorText = text;
  r->error = r->errorText.c_str();
}


// Each text run's string as the picture stores it, to UTF-8 by its font's
// encoding (Mac OS Roman; Symbol's and Dingbats' own characters), the font
// found as the text drawer finds it: the number TxFont or FontName last set,
// under the name FontName last gave that number. With `played` (the offsets
// of the text opcodes the player played), only those: the fallback text of
// a QuickTime image that was drawn is not on the page.
std::vector<std::string> TextStrings(const pictrender::Picture& picture, const std::vector<std::size_t>* played) {
  std::vector<std::string> strings;
  std::map<std::int16_t, std::string> names;
  std::int16_t font = 0;
  for (const pictrender::Operation& op : picture.ops) {
    if (const auto* change = std::get_if<pictrender::StateChange>(&op.body)) {
      if (change->field == pictrender::StateField::kTxFont || change->field == pictrender::StateField::kFontName) {
        font = static_cast<std::int16_t>(change->a);
      }
      if (change->field == pictrender::StateField::kFontName) names[font] = change->text;
      continue;
    }
    const auto* text = std::get_if<pictrender::TextOp>(&op.body);
    if (text == nullptr) continue;
    if (played != nullptr && !std::binary_search(played->begin(), played->end(), op.offset)) continue;
    const auto name = names.find(font);
    const pictrender::FontEncoding encoding =
        pictrender::ClassicFontFor(font, name != names.end() ? name->second : std::string()).encoding;
    std::string utf8;
    // A NUL (or a byte the font leaves empty) would end the C string early;
    // nothing else is left out.
    for (const char byte : text->bytes) {
      const char32_t c = pictrender::CharacterOf(encoding, static_cast<std::uint8_t>(byte));
      if (c != 0) pictrender::AppendUtf8(&utf8, c);
    }
    strings.push_back(std::move(utf8));
  }
  return strings;
}

// The options as the first release laid them out, ending at max_pixels:
// callers built then pass this size, and the later fields keep their defaults.
constexpr std::size_t kFirstOptionsSize = offsetof(PictRenderOptions, max_operations);

bool ValidOptions(const PictRenderOptions& o) {
  if (o.struct_size < kFirstOptionsSize) return false;
  if (!std::isfinite(o.scale) || o.scale < 0 || !std::isfinite(o.dpi) || o.dpi < 0) return false;
  if (o.pixel_format != PICTRENDER_RGBA8 && o.pixel_format != PICTRENDER_RGB8) return false;
  return o.input <= PICTRENDER_INPUT_BARE;
}

// The picture's part of a result or a document: frame, version, where
// reading stopped, kinds, warnings and text.
template <typename Block>
void DescribePicture(Block* r, const pictrender::Picture& picture, const std::vector<pictrender::KindCount>& kinds,
                     const std::vector<std::string>& warnings, const std::uint8_t* data,
                     const std::vector<std::size_t>* textPlayed) {
  r->frame_top = static_cast<std::int16_t>(picture.frame.top);
  r->frame_left = static_cast<std::int16_t>(picture.frame.left);
  r->frame_bottom = static_cast<std::int16_t>(picture.frame.bottom);
  r->frame_right = static_cast<std::int16_t>(picture.frame.right);
  r->version = picture.version;
  const std::size_t base = picture.bytes != nullptr ? static_cast<std::size_t>(picture.bytes - data) : 0;
  r->stopped_at = picture.reachedEnd ? -1 : static_cast<std::int64_t>(base + picture.stoppedAt);
  r->kindList.clear();
  for (const pictrender::KindCount& k : kinds) r->kindList.push_back(PictRenderKind{k.name, k.found, k.drawn});
  r->warningText = warnings;
  r->warningList.clear();
  for (const std::string& w : r->warningText) r->warningList.push_back(w.c_str());
  r->kind_count = static_cast<std::uint32_t>(r->kindList.size());
  r->kinds = r->kindList.data();
  r->warning_count = static_cast<std::uint32_t>(r->warningList.size());
  r->warnings = r->warningList.empty() ? nullptr : r->warningList.data();
  r->textStrings = TextStrings(picture, textPlayed);
  r->textList.clear();
  for (const std::string& t : r->textStrings) r->textList.push_back(t.c_str());
  r->text_count = static_cast<std::uint32_t>(r->textList.size());
  r->texts = r->textList.empty() ? nullptr : r->textList.data();
}

// `played`: the outcome is of a picture played, whose text runs are those
// it played; otherwise (measured, or refused before playing) every run.
void Describe(ResultBlock* r, const pictrender::Picture& picture, const pictrender::RenderOutcome& out,
              const std::uint8_t* data, bool played) {
  DescribePicture(r, picture, out.kinds, out.warnings, data,
                  played && out.status == pictrender::RenderStatus::kOk ? &out.textPlayed : nullptr);
  r->scale = out.plan.scaleH;
  r->dpi = 72.0 * out.plan.scaleH;
}

// Reads the picture; PICTRENDER_OK, or the failure with its cause in r.
template <typename Block>
int Parse(const std::uint8_t* data, std::size_t size, const PictRenderOptions& o, Block* r,
          pictrender::Picture* picture) {
  std::string why;
  const auto input = o.input == PICTRENDER_INPUT_FILE_HEADER ? pictrender::InputKind::kFileHeader
                     : o.input == PICTRENDER_INPUT_BARE      ? pictrender::InputKind::kBare
                                                             : pictrender::InputKind::kAuto;
  pictrender::ParseLimits limits;
  if (o.max_operations != 0) limits.maxOperations = static_cast<std::size_t>(std::min<std::uint64_t>(o.max_operations, SIZE_MAX));
  if (o.max_model_bytes != 0) limits.maxModelBytes = static_cast<std::size_t>(std::min<std::uint64_t>(o.max_model_bytes, SIZE_MAX));
  const pictrender::ParseStatus ps = pictrender::ParsePicture(data, size, input, limits, picture, &why);
  if (ps == pictrender::ParseStatus::kNoMemory) return Fail(r, PICTRENDER_NO_MEMORY, "out of memory");
  if (ps != pictrender::ParseStatus::kOk) {
    SetError(r, why.empty() ? std::string("not a picture") : why);
    return PICTRENDER_NOT_A_PICTURE;
  }
  return PICTRENDER_OK;
}

std::size_t StopOffsetBase(const pictrender::Picture& picture, const std::uint8_t* data) {
  return picture.bytes != nullptr ? static_cast<std::size_t>(picture.bytes - data) : 0;
}

template <typename Block>
void SetTooLarge(Block* r, const pictrender::CanvasPlan& plan, const PictRenderOptions& o) {
  SetError(r, "the canvas of " + std::to_string(plan.width) + " x " + std::to_string(plan.height) +
                  " pixels passes the limit of " +
                  std::to_string(o.max_pixels == 0 ? PICTRENDER_DEFAULT_MAX_PIXELS : o.max_pixels) + " pixels");
}

int Render(const std::uint8_t* data, std::size_t size, const PictRenderOptions& o, ResultBlock* r) {
  pictrender::Picture picture;
  if (const int parsed = Parse(data, size, o, r, &picture); parsed != PICTRENDER_OK) return parsed;
  pictrender::RenderOptions ro;
  ro.scale.scale = o.scale;
  ro.scale.dpi = o.dpi;
  ro.background = pictrender::Rgba8{o.background[0], o.background[1], o.background[2], o.background[3]};
  ro.maxPixels = o.max_pixels;
  ro.print = (o.flags & PICTRENDER_FLAG_PRINT) != 0;
  ro.leaveOutText = (o.flags & PICTRENDER_FLAG_LEAVE_OUT_TEXT) != 0;
  ro.stopOffsetBase = StopOffsetBase(picture, data);
  pictrender::RenderOutcome out = pictrender::RenderPicture(picture, ro);
  Describe(r, picture, out, data, true);
  r->width = static_cast<std::uint32_t>(out.status == pictrender::RenderStatus::kTooLarge
                                            ? std::min<std::int64_t>(out.plan.width, UINT32_MAX)
                                            : out.canvas.width);
  r->height = static_cast<std::uint32_t>(out.status == pictrender::RenderStatus::kTooLarge
                                             ? std::min<std::int64_t>(out.plan.height, UINT32_MAX)
                                             : out.canvas.height);
  if (out.status == pictrender::RenderStatus::kEmptyFrame) {
    return Fail(r, PICTRENDER_EMPTY_FRAME, "the picture frame has no pixels");
  }
  if (out.status == pictrender::RenderStatus::kTooLarge) {
    SetTooLarge(r, out.plan, o);
    return PICTRENDER_TOO_LARGE;
  }
  r->canvas = std::move(out.canvas);
  auto* bytes = reinterpret_cast<std::uint8_t*>(r->canvas.pixels.data());
  const std::size_t count = r->canvas.pixels.size();
  if (o.pixel_format == PICTRENDER_RGB8) {
    // Packed in place: each pixel's three bytes go no further than where it
    // was, and are read before they are written (a call per pixel cost as
    // much as drawing a bitmap).
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t r = bytes[4 * i], g = bytes[4 * i + 1], b = bytes[4 * i + 2];
      bytes[3 * i] = r;
      bytes[3 * i + 1] = g;
      bytes[3 * i + 2] = b;
    }
    r->channels = 3;
  } else {
    r->channels = 4;
  }
  r->stride = r->width * r->channels;
  r->pixels = bytes;
  return PICTRENDER_OK;
}

// The kind an operation counts as, by the names of kKindNames; null for a
// change of state or an opcode passed over that is no image.
struct KindOfOp {
  const char* operator()(const pictrender::StateChange&) const { return nullptr; }
  const char* operator()(const pictrender::ShapeOp& s) const {
    return s.kind == pictrender::ShapeKind::kRgn ? "region" : "shape";
  }
  const char* operator()(const pictrender::LineOp&) const { return "line"; }
  const char* operator()(const pictrender::TextOp&) const { return "text"; }
  const char* operator()(const pictrender::BitmapOp&) const { return "bitmap"; }
  const char* operator()(const pictrender::QuickTimeOp&) const { return "quicktime"; }
  const char* operator()(const pictrender::CommentOp&) const { return "comment"; }
  // A bitmap or QuickTime record the model could not read is still one found.
  const char* operator()(const pictrender::SkippedOp& s) const {
    switch (s.record) {
      case pictrender::SkippedRecord::kBitmap: return "bitmap";
      case pictrender::SkippedRecord::kQuickTime: return "quicktime";
      case pictrender::SkippedRecord::kOther: break;
    }
    return nullptr;
  }
};

// The player's largest canvas side (render/raster/picture_player.cpp): a
// canvas it would refuse is refused here too.
constexpr std::int64_t kMaxCanvasSide = std::int64_t{1} << 24;

// What pictrender_render would say of the picture before drawing it: the
// parse, the canvas's plan and the records found, no canvas and no image
// decoded.
int Measure(const std::uint8_t* data, std::size_t size, const PictRenderOptions& o, ResultBlock* r) {
  pictrender::Picture picture;
  if (const int parsed = Parse(data, size, o, r, &picture); parsed != PICTRENDER_OK) return parsed;
  pictrender::RenderOutcome out;
  for (const char* name : pictrender::kKindNames) out.kinds.push_back(pictrender::KindCount{name});
  for (const pictrender::Operation& op : picture.ops) {
    const char* kind = std::visit(KindOfOp{}, op.body);
    if (kind == nullptr) continue;
    for (pictrender::KindCount& k : out.kinds) {
      if (std::strcmp(k.name, kind) == 0) ++k.found;
    }
  }
  if (!picture.reachedEnd) {
    out.warnings.push_back("picture stopped at byte " + std::to_string(StopOffsetBase(picture, data) + picture.stoppedAt) +
                           ": " + picture.stopReason);
  }
  if (picture.frame.Empty()) {
    Describe(r, picture, out, data, false);
    return Fail(r, PICTRENDER_EMPTY_FRAME, "the picture frame has no pixels");
  }
  out.plan = pictrender::PlanCanvas(picture, pictrender::ScaleChoice{o.scale, o.dpi});
  Describe(r, picture, out, data, false);
  r->width = static_cast<std::uint32_t>(std::min<std::int64_t>(out.plan.width, UINT32_MAX));
  r->height = static_cast<std::uint32_t>(std::min<std::int64_t>(out.plan.height, UINT32_MAX));
  const std::uint64_t maxPixels = o.max_pixels == 0 ? PICTRENDER_DEFAULT_MAX_PIXELS : o.max_pixels;
  if (out.plan.width > kMaxCanvasSide || out.plan.height > kMaxCanvasSide ||
      static_cast<std::uint64_t>(out.plan.width) * static_cast<std::uint64_t>(out.plan.height) > maxPixels) {
    SetTooLarge(r, out.plan, o);
    return PICTRENDER_TOO_LARGE;
  }
  r->channels = o.pixel_format == PICTRENDER_RGB8 ? 3 : 4;
  r->stride = r->width * r->channels;
  return PICTRENDER_OK;
}

// Releases what a failed entry built; the block keeps only the status's cause.
void LetGo(ResultBlock* r) {
  r->canvas = pictrender::Canvas{};
  r->pixels = nullptr;
}
void LetGo(DocumentBlock* r) {
  r->document.clear();
  r->document.shrink_to_fit();
  r->bytes = nullptr;
  r->size = 0;
  r->fallbacks = nullptr;
  r->fallback_count = 0;
  r->fallback_text = "";
}

// The checks and the result every entry shares around `work` (Render,
// Measure or WriteDocument).
template <typename Block, typename Public>
int Entry(int (*work)(const std::uint8_t*, std::size_t, const PictRenderOptions&, Block*), const uint8_t* data,
          size_t size, const PictRenderOptions* options, Public** result, Block* made) {
  if (result == nullptr) {
    delete made;
    return PICTRENDER_BAD_ARGUMENT;
  }
  *result = nullptr;
  Block* r = made;
  if (r == nullptr) return PICTRENDER_NO_MEMORY;
  *result = r;
  r->stopped_at = -1;
  PictRenderOptions o;
  pictrender_default_options(&o);
  // A caller's struct shorter than the first release's is refused before
  // more of it is read; of a longer one, only what it holds is read.
  const bool shortOptions = options != nullptr && options->struct_size < kFirstOptionsSize;
  if (options != nullptr && !shortOptions) {
    std::memcpy(&o, options, std::min<std::size_t>(options->struct_size, sizeof o));
    o.struct_size = sizeof o;
  }
  if ((data == nullptr && size != 0) || shortOptions || !ValidOptions(o)) {
    return Fail(r, PICTRENDER_BAD_ARGUMENT, "bad argument: null data, or options out of range");
  }
  try {
    return work(data != nullptr ? data : reinterpret_cast<const std::uint8_t*>(""), size, o, r);
  } catch (const std::bad_alloc&) {
  } catch (...) {
  }
  // Whatever was built is let go; the result keeps only the status's cause.
  LetGo(r);
  r->texts = nullptr;
  r->text_count = 0;
  r->kinds = nullptr;
  r->kind_count = 0;
  r->warnings = nullptr;
  r->warning_count = 0;
  return Fail(r, PICTRENDER_NO_MEMORY, "out of memory");
}

ResultBlock* MakeResult() { return new (std::nothrow) ResultBlock(); }

DocumentBlock* MakeDocument() {
  auto* d = new (std::nothrow) DocumentBlock();
  if (d != nullptr) d->fallback_text = "";
  return d;
}

// The picture written as a document of d->format, which the entry has checked.
int WriteDocument(const std::uint8_t* data, std::size_t size, const PictRenderOptions& o, DocumentBlock* d) {
  pictrender::Picture picture;
  if (const int parsed = Parse(data, size, o, d, &picture); parsed != PICTRENDER_OK) return parsed;
  const std::vector<pictrender::KindCount> noKinds;
  DescribePicture(d, picture, noKinds, {}, data, nullptr);
  const double pageWidth = static_cast<double>(picture.frame.right) - picture.frame.left;
  const double pageHeight = static_cast<double>(picture.frame.bottom) - picture.frame.top;
  if (picture.frame.Empty()) return Fail(d, PICTRENDER_EMPTY_FRAME, "the picture frame has no pixels");
  // The page at 72 dpi is the canvas of anything the format draws as pixels:
  // a page render would refuse at that size is refused here too.
  const pictrender::CanvasPlan plan = pictrender::PlanCanvas(picture, pictrender::ScaleChoice{1, 0});
  const std::uint64_t maxPixels = o.max_pixels == 0 ? PICTRENDER_DEFAULT_MAX_PIXELS : o.max_pixels;
  d->page_width = pageWidth;
  d->page_height = pageHeight;
  if (plan.width > kMaxCanvasSide || plan.height > kMaxCanvasSide ||
      static_cast<std::uint64_t>(plan.width) * static_cast<std::uint64_t>(plan.height) > maxPixels) {
    SetTooLarge(d, plan, o);
    return PICTRENDER_TOO_LARGE;
  }
  pictrender::RenderOptions ro;
  ro.scale.scale = 1;
  ro.background = pictrender::Rgba8{o.background[0], o.background[1], o.background[2], o.background[3]};
  ro.maxPixels = o.max_pixels;
  ro.print = (o.flags & PICTRENDER_FLAG_PRINT) != 0;
  ro.stopOffsetBase = StopOffsetBase(picture, data);
#ifdef PICTRENDER_WITH_VECTOR
  const auto format = d->format == PICTRENDER_FORMAT_PDF ? pictrender::VectorFormat::kPdf : pictrender::VectorFormat::kSvg;
  pictrender::VectorOutcome out = pictrender::RenderVector(picture, format, ro, d->document);
  DescribePicture(d, picture, out.kinds, out.warnings, data,
                  out.status == pictrender::RenderStatus::kOk ? &out.textPlayed : nullptr);
  if (out.pageWidth > 0 && out.pageHeight > 0) {
    d->page_width = out.pageWidth;
    d->page_height = out.pageHeight;
  }
  d->element_count = out.elements;
  d->text_run_count = out.textRuns;
  d->fallbackStrings = std::move(out.fallbacks);
  for (const std::string& f : d->fallbackStrings) {
    d->fallbackList.push_back(f.c_str());
    if (!d->fallbackJoined.empty()) d->fallbackJoined += "; ";
    d->fallbackJoined += f;
  }
  d->fallback_count = static_cast<std::uint32_t>(d->fallbackList.size());
  d->fallbacks = d->fallbackList.empty() ? nullptr : d->fallbackList.data();
  d->fallback_text = d->fallbackJoined.c_str();
  if (out.status == pictrender::RenderStatus::kEmptyFrame) {
    return Fail(d, PICTRENDER_EMPTY_FRAME, "the picture frame has no pixels");
  }
  if (out.status == pictrender::RenderStatus::kTooLarge) {
    SetTooLarge(d, plan, o);
    return PICTRENDER_TOO_LARGE;
  }
  if (!out.written) {
    d->document.clear();
    SetError(d, out.error.empty() ? std::string("the document could not be written") : out.error);
    return PICTRENDER_FORMAT_UNAVAILABLE;
  }
  d->bytes = d->document.data();
  d->size = d->document.size();
  return PICTRENDER_OK;
#else
  (void)ro;
  return Fail(d, PICTRENDER_FORMAT_UNAVAILABLE, "this build writes no SVG or PDF (built without the PNG encoder)");
#endif
}

}  // namespace

extern "C" {

PICTRENDER_API void pictrender_default_options(PictRenderOptions* options) {
  if (options == nullptr) return;
  std::memset(options, 0, sizeof *options);
  options->struct_size = sizeof *options;
  options->pixel_format = PICTRENDER_RGBA8;
  options->input = PICTRENDER_INPUT_AUTO;
  options->background[0] = options->background[1] = options->background[2] = options->background[3] = 255;
  options->max_pixels = PICTRENDER_DEFAULT_MAX_PIXELS;
}

PICTRENDER_API int pictrender_render(const uint8_t* data, size_t size, const PictRenderOptions* options,
                                     PictRenderResult** result) {
  return Entry(Render, data, size, options, result, result != nullptr ? MakeResult() : nullptr);
}

PICTRENDER_API int pictrender_measure(const uint8_t* data, size_t size, const PictRenderOptions* options,
                                      PictRenderResult** result) {
  return Entry(Measure, data, size, options, result, result != nullptr ? MakeResult() : nullptr);
}

PICTRENDER_API void pictrender_free(PictRenderResult* result) {
  delete static_cast<ResultBlock*>(result);
}

PICTRENDER_API int pictrender_render_vector(const uint8_t* data, size_t size, const PictRenderOptions* options,
                                            int format, PictRenderDocument** document) {
  DocumentBlock* d = document != nullptr ? MakeDocument() : nullptr;
  if (d != nullptr) d->format = static_cast<std::uint32_t>(format);
  if (d != nullptr && format != PICTRENDER_FORMAT_SVG && format != PICTRENDER_FORMAT_PDF) {
    *document = d;
    d->stopped_at = -1;
    return Fail(d, PICTRENDER_BAD_ARGUMENT, "bad argument: the format is neither PICTRENDER_FORMAT_SVG nor PICTRENDER_FORMAT_PDF");
  }
  // The format reaches the work through the block, made with it.
  return Entry(WriteDocument, data, size, options, document, d);
}

PICTRENDER_API void pictrender_free_document(PictRenderDocument* document) {
  delete static_cast<DocumentBlock*>(document);
}

PICTRENDER_API const char* pictrender_version(void) { return PICTRENDER_VERSION_STRING; }

}  // extern "C"
