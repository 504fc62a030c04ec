// The C entries of pictfilter/pictrender.h over the picture model and the
// rasterizer. Nothing thrown gets past them: an allocation that fails
// anywhere becomes PICTRENDER_NO_MEMORY.
#include "include/pictfilter/pictrender.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "render/model/picture_parser.h"
#include "render/geometry/work_limits.h"
#include "render/raster/picture_player.h"
#include "render/raster/render_plan.h"

static_assert(PICTRENDER_DEFAULT_MAX_PIXELS == pictrender::kDefaultMaxPixels);

namespace {

// What a result owns: the public struct first, its strings and buffers after.
struct ResultBlock : PictRenderResult {
  pictrender::Canvas canvas;  // the pixels, packed to the chosen format in place
  std::vector<PictRenderKind> kindList;
  std::vector<std::string> warningText;
  std::vector<const char*> warningList;
  std::string errorText;
};

int Fail(ResultBlock* r, int status, const char* error) {
  r->error = error;
  return status;
}

void SetError(ResultBlock* r, const std::string& text) {
  r->errorText = text;
  r->error = r->errorText.c_str();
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

void Describe(ResultBlock* r, const pictrender::Picture& picture, const pictrender::RenderOutcome& out,
              const std::uint8_t* data) {
  r->frame_top = static_cast<std::int16_t>(picture.frame.top);
  r->frame_left = static_cast<std::int16_t>(picture.frame.left);
  r->frame_bottom = static_cast<std::int16_t>(picture.frame.bottom);
  r->frame_right = static_cast<std::int16_t>(picture.frame.right);
  r->version = picture.version;
  const std::size_t base = picture.bytes != nullptr ? static_cast<std::size_t>(picture.bytes - data) : 0;
  r->stopped_at = picture.reachedEnd ? -1 : static_cast<std::int64_t>(base + picture.stoppedAt);
  r->kindList.clear();
  for (const pictrender::KindCount& k : out.kinds) r->kindList.push_back(PictRenderKind{k.name, k.found, k.drawn});
  r->warningText = out.warnings;
  r->warningList.clear();
  for (const std::string& w : r->warningText) r->warningList.push_back(w.c_str());
  r->kind_count = static_cast<std::uint32_t>(r->kindList.size());
  r->kinds = r->kindList.data();
  r->warning_count = static_cast<std::uint32_t>(r->warningList.size());
  r->warnings = r->warningList.empty() ? nullptr : r->warningList.data();
  r->scale = out.plan.scaleH;
  r->dpi = 72.0 * out.plan.scaleH;
}

// Reads the picture; PICTRENDER_OK, or the failure with its cause in r.
int Parse(const std::uint8_t* data, std::size_t size, const PictRenderOptions& o, ResultBlock* r,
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

void SetTooLarge(ResultBlock* r, const pictrender::CanvasPlan& plan, const PictRenderOptions& o) {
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
  ro.stopOffsetBase = StopOffsetBase(picture, data);
  pictrender::RenderOutcome out = pictrender::RenderPicture(picture, ro);
  Describe(r, picture, out, data);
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
    Describe(r, picture, out, data);
    return Fail(r, PICTRENDER_EMPTY_FRAME, "the picture frame has no pixels");
  }
  out.plan = pictrender::PlanCanvas(picture, pictrender::ScaleChoice{o.scale, o.dpi});
  Describe(r, picture, out, data);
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

// The checks and the result every entry shares around `work` (Render or Measure).
int Entry(int (*work)(const std::uint8_t*, std::size_t, const PictRenderOptions&, ResultBlock*), const uint8_t* data,
          size_t size, const PictRenderOptions* options, PictRenderResult** result) {
  if (result == nullptr) return PICTRENDER_BAD_ARGUMENT;
  *result = nullptr;
  auto* r = new (std::nothrow) ResultBlock();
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
  r->canvas = pictrender::Canvas{};
  r->pixels = nullptr;
  r->kinds = nullptr;
  r->kind_count = 0;
  r->warnings = nullptr;
  r->warning_count = 0;
  return Fail(r, PICTRENDER_NO_MEMORY, "out of memory");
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
  return Entry(Render, data, size, options, result);
}

PICTRENDER_API int pictrender_measure(const uint8_t* data, size_t size, const PictRenderOptions* options,
                                      PictRenderResult** result) {
  return Entry(Measure, data, size, options, result);
}

PICTRENDER_API void pictrender_free(PictRenderResult* result) {
  delete static_cast<ResultBlock*>(result);
}

PICTRENDER_API const char* pictrender_version(void) { return PICTRENDER_VERSION_STRING; }

}  // extern "C"
