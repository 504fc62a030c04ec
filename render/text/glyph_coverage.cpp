#include "render/text/glyph_coverage.h"

#include <algorithm>
#include <limits>

#include "render/text/freetype_entries.h"

namespace pictrender {
namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Joins the raster's spans into runs as long as they touch: FreeType hands
// over a row in pieces of constant coverage, often several calls per row.
class RunJoiner {
 public:
  RunJoiner(DeviceOrigin origin, const CoverageSink& sink) : origin_(origin), sink_(sink) {}
  ~RunJoiner() { Flush(); }

  // Raster row `rasterY` (y up), pixels [x, x + n).
  void Add(int rasterY, int x, int n, std::uint8_t coverage) {
    if (n <= 0) return;
    const std::int64_t y = origin_.y - rasterY - 1;
    const std::int64_t deviceX = origin_.x + x;
    if (active_ && y == y_ && deviceX == x_ + static_cast<std::int64_t>(alpha_.size())) {
      alpha_.insert(alpha_.end(), static_cast<std::size_t>(n), coverage);
      return;
    }
    Flush();
    active_ = true;
    y_ = y;
    x_ = deviceX;
    alpha_.assign(static_cast<std::size_t>(n), coverage);
  }

  // Raster row `rasterY`, pixels [x, x + n) of coverages `alpha`.
  void AddRun(std::int64_t rasterY, std::int64_t x, std::int64_t n, const std::uint8_t* alpha) {
    if (n <= 0) return;
    const std::int64_t y = origin_.y - rasterY - 1;
    const std::int64_t deviceX = origin_.x + x;
    if (active_ && y == y_ && deviceX == x_ + static_cast<std::int64_t>(alpha_.size())) {
      alpha_.insert(alpha_.end(), alpha, alpha + n);
      return;
    }
    Flush();
    active_ = true;
    y_ = y;
    x_ = deviceX;
    alpha_.assign(alpha, alpha + n);
  }

  void Flush() {
    if (!active_) return;
    active_ = false;
    const std::int64_t end = x_ + static_cast<std::int64_t>(alpha_.size());
    // Pixels beyond the device's 32-bit coordinates cannot be shown.
    if (y_ < kInt32Min || y_ > kInt32Max || x_ < kInt32Min || end > kInt32Max) return;
    if (sink_.run != nullptr) {
      sink_.run(sink_.context, static_cast<std::int32_t>(x_), static_cast<std::int32_t>(y_), alpha_.data(),
                static_cast<std::int32_t>(alpha_.size()));
    }
  }

 private:
  DeviceOrigin origin_;
  const CoverageSink& sink_;
  bool active_ = false;
  std::int64_t y_ = 0;
  std::int64_t x_ = 0;
  std::vector<std::uint8_t> alpha_;
};

void SpansToJoiner(int y, int count, const FT_Span* spans, void* user) {
  auto* joiner = static_cast<RunJoiner*>(user);
  for (int i = 0; i < count; ++i) joiner->Add(y, spans[i].x, spans[i].len, spans[i].coverage);
}

void SpansToMask(int y, int count, const FT_Span* spans, void* user) {
  auto* mask = static_cast<CoverageMask*>(user);
  const std::int64_t row = std::int64_t{y} - mask->bottom;
  if (row < 0 || row >= mask->height) return;
  std::uint8_t* line = mask->alpha.data() + row * mask->width;
  for (int i = 0; i < count; ++i) {
    const std::int64_t from = std::max<std::int64_t>(spans[i].x, mask->left);
    const std::int64_t to = std::min<std::int64_t>(std::int64_t{spans[i].x} + spans[i].len,
                                                   std::int64_t{mask->left} + mask->width);
    for (std::int64_t x = from; x < to; ++x) {
      std::uint8_t& a = line[x - mask->left];
      a = std::max(a, spans[i].coverage);
    }
  }
}

void SpansToMarkedMask(int y, int count, const FT_Span* spans, void* user) {
  SpansToMask(y, count, spans, user);
  auto* mask = static_cast<CoverageMask*>(user);
  const std::int64_t row = std::int64_t{y} - mask->bottom;
  if (row < 0 || row >= mask->height) return;
  std::uint8_t* line = mask->delivered.data() + row * mask->width;
  for (int i = 0; i < count; ++i) {
    const std::int64_t from = std::max<std::int64_t>(spans[i].x, mask->left);
    const std::int64_t to = std::min<std::int64_t>(std::int64_t{spans[i].x} + spans[i].len,
                                                   std::int64_t{mask->left} + mask->width);
    for (std::int64_t x = from; x < to; ++x) line[x - mask->left] = 1;
  }
}

void Render(FT_Library library, FT_Outline* outline, FT_SpanFunc spans, void* user, const FT_BBox& clip) {
  FT_Raster_Params params{};
  params.source = outline;
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = spans;
  params.user = user;
  params.clip_box = clip;
  Ft().FT_Outline_Render(library, outline, &params);
}

}  // namespace

bool OutlineBatch::Fits(int points, int contours) const {
  return points_.size() + static_cast<std::size_t>(std::max(points, 0)) <= kMaxPoints &&
         contours_.size() + static_cast<std::size_t>(std::max(contours, 0)) <= kMaxPoints;
}

void OutlineBatch::Append(FT_Outline* outline) {
  if (outline->n_points <= 0 || outline->n_contours <= 0) return;
  if (Ft().FT_Outline_Get_Orientation(outline) == FT_ORIENTATION_POSTSCRIPT) Ft().FT_Outline_Reverse(outline);
  const auto base = static_cast<short>(points_.size());
  points_.insert(points_.end(), outline->points, outline->points + outline->n_points);
  tags_.insert(tags_.end(), outline->tags, outline->tags + outline->n_points);
  for (int i = 0; i < outline->n_contours; ++i) contours_.push_back(static_cast<short>(base + outline->contours[i]));
}

void OutlineBatch::AppendFrom(const OutlineBatch& from, std::size_t firstPoint, std::size_t points,
                              std::size_t firstContour, std::size_t contours) {
  const auto base = static_cast<std::ptrdiff_t>(points_.size()) - static_cast<std::ptrdiff_t>(firstPoint);
  const auto p = static_cast<std::ptrdiff_t>(firstPoint);
  const auto n = static_cast<std::ptrdiff_t>(points);
  points_.insert(points_.end(), from.points_.begin() + p, from.points_.begin() + p + n);
  tags_.insert(tags_.end(), from.tags_.begin() + p, from.tags_.begin() + p + n);
  for (std::size_t i = firstContour; i < firstContour + contours; ++i) {
    contours_.push_back(static_cast<short>(from.contours_[i] + base));
  }
}

void OutlineBatch::Clear() {
  points_.clear();
  tags_.clear();
  contours_.clear();
}

FT_Outline OutlineBatch::View() {
  FT_Outline outline{};
  outline.n_points = static_cast<short>(points_.size());
  outline.n_contours = static_cast<short>(contours_.size());
  outline.points = points_.data();
  outline.tags = tags_.data();
  outline.contours = contours_.data();
  outline.flags = FT_OUTLINE_NONE;
  return outline;
}

// The part of a raster box (pixels, relative to `origin`, y up) that lands
// in the sink's wanted area; false when none does.
bool ClipToWanted(DeviceOrigin origin, const CoverageSink& sink, std::int64_t* left, std::int64_t* bottom,
                  std::int64_t* right, std::int64_t* top) {
  // Device x = origin.x + raster x; device y = origin.y - raster y - 1.
  *left = std::max<std::int64_t>(*left, std::int64_t{sink.clipLeft} - origin.x);
  *right = std::min<std::int64_t>(*right, std::int64_t{sink.clipRight} - origin.x);
  *bottom = std::max<std::int64_t>(*bottom, origin.y - std::int64_t{sink.clipBottom});
  *top = std::min<std::int64_t>(*top, origin.y - std::int64_t{sink.clipTop});
  return *left < *right && *bottom < *top;
}

bool OutlineClip(const FT_Outline& outline, DeviceOrigin origin, const CoverageSink& sink, FT_BBox* clip) {
  if (outline.n_points <= 0) return false;
  // The clip is the outline's own box (whole pixels, outwards) within the
  // reach and the wanted area: the rasterizer walks the outline once per
  // band of the clip's height and visits the clip's pixels, so a glyph far
  // larger than the canvas costs only what it shows.
  FT_BBox box;
  Ft().FT_Outline_Get_CBox(&outline, &box);
  const std::int64_t reach = OutlineBatch::kMaxReach;
  std::int64_t left = std::clamp<std::int64_t>((static_cast<std::int64_t>(box.xMin) >> 6) - 1, -reach, reach);
  std::int64_t bottom = std::clamp<std::int64_t>((static_cast<std::int64_t>(box.yMin) >> 6) - 1, -reach, reach);
  std::int64_t right = std::clamp<std::int64_t>(((static_cast<std::int64_t>(box.xMax) + 63) >> 6) + 1, -reach, reach);
  std::int64_t top = std::clamp<std::int64_t>(((static_cast<std::int64_t>(box.yMax) + 63) >> 6) + 1, -reach, reach);
  if (!ClipToWanted(origin, sink, &left, &bottom, &right, &top)) return false;
  if (!sink.Spend(static_cast<std::uint64_t>((right - left) * (top - bottom)))) return false;
  *clip = FT_BBox{static_cast<FT_Pos>(left), static_cast<FT_Pos>(bottom), static_cast<FT_Pos>(right),
                  static_cast<FT_Pos>(top)};
  return true;
}

void RenderOutlineInClip(FT_Library library, FT_Outline* outline, DeviceOrigin origin, const CoverageSink& sink,
                         const FT_BBox& clip) {
  if (outline->n_points <= 0) return;
  RunJoiner joiner(origin, sink);
  Render(library, outline, SpansToJoiner, &joiner, clip);
}

void RenderOutlineToSink(FT_Library library, FT_Outline* outline, DeviceOrigin origin, const CoverageSink& sink) {
  FT_BBox clip;
  if (OutlineClip(*outline, origin, sink, &clip)) RenderOutlineInClip(library, outline, origin, sink, clip);
}

bool MaskBoxFor(const FT_Outline& outline, std::int32_t grow, std::int32_t shiftRight, std::int32_t shiftDown,
                std::int64_t maxPixels, DeviceOrigin origin, const CoverageSink& sink, CoverageMask* mask) {
  if (outline.n_points <= 0) return false;
  FT_BBox box;
  Ft().FT_Outline_Get_CBox(&outline, &box);
  // 26.6 to whole pixels, outwards.
  std::int64_t left = (static_cast<std::int64_t>(box.xMin) >> 6) - grow;
  std::int64_t bottom = (static_cast<std::int64_t>(box.yMin) >> 6) - grow - shiftDown;
  std::int64_t right = ((static_cast<std::int64_t>(box.xMax) + 63) >> 6) + grow + shiftRight;
  std::int64_t top = ((static_cast<std::int64_t>(box.yMax) + 63) >> 6) + grow;
  const std::int64_t reach = OutlineBatch::kMaxReach;
  if (left < -reach || bottom < -reach || right > reach || top > reach) return false;
  // Only the wanted part, with a margin for the ring that reaches into it
  // from outside: the mask's pixels are what the styles combine.
  std::int64_t wl = left, wb = bottom, wr = right, wt = top;
  if (!ClipToWanted(origin, sink, &wl, &wb, &wr, &wt)) {
    mask->width = mask->height = 0;
    mask->alpha.clear();
    return true;
  }
  left = wl;
  bottom = wb;
  right = wr;
  top = wt;
  const std::int64_t width = right - left;
  const std::int64_t height = top - bottom;
  if (width <= 0 || height <= 0 || width * height > maxPixels) return false;
  if (!sink.Spend(static_cast<std::uint64_t>(width * height))) {
    mask->width = mask->height = 0;
    mask->alpha.clear();
    return true;
  }
  mask->left = static_cast<std::int32_t>(left);
  mask->bottom = static_cast<std::int32_t>(bottom);
  mask->width = static_cast<std::int32_t>(width);
  mask->height = static_cast<std::int32_t>(height);
  mask->alpha.assign(static_cast<std::size_t>(width * height), 0);
  return true;
}

void RenderOutlineToMask(FT_Library library, FT_Outline* outline, CoverageMask* mask) {
  if (outline->n_points <= 0 || mask->width <= 0 || mask->height <= 0) return;
  const FT_BBox clip{mask->left, mask->bottom, mask->left + mask->width, mask->bottom + mask->height};
  const bool marked = mask->delivered.size() == mask->alpha.size();
  Render(library, outline, marked ? SpansToMarkedMask : SpansToMask, mask, clip);
}

void EmitMask(const CoverageMask& mask, DeviceOrigin origin, const CoverageSink& sink) {
  RunJoiner joiner(origin, sink);
  for (std::int32_t row = 0; row < mask.height; ++row) {
    const std::uint8_t* line = mask.alpha.data() + static_cast<std::size_t>(row) * mask.width;
    for (std::int32_t x = 0; x < mask.width;) {
      if (line[x] == 0) {
        ++x;
        continue;
      }
      std::int32_t end = x;
      while (end < mask.width && line[end] != 0) ++end;
      for (std::int32_t i = x; i < end; ++i) joiner.Add(mask.bottom + row, mask.left + i, 1, line[i]);
      x = end;
    }
  }
}

void EmitMaskInClip(const CoverageMask& mask, std::int64_t dx, std::int64_t dy, const FT_BBox& clip,
                    DeviceOrigin origin, const CoverageSink& sink) {
  RunJoiner joiner(origin, sink);
  const std::int64_t fromX = std::max<std::int64_t>(0, clip.xMin - dx - mask.left);
  const std::int64_t toX = std::min<std::int64_t>(mask.width, clip.xMax - dx - mask.left);
  // The rasterizer gives its rows bottom up; so do these.
  for (std::int32_t row = 0; row < mask.height; ++row) {
    const std::int64_t y = dy + mask.bottom + row;
    if (y < clip.yMin || y >= clip.yMax) continue;
    const std::uint8_t* line = mask.alpha.data() + static_cast<std::size_t>(row) * mask.width;
    const std::uint8_t* given = mask.delivered.data() + static_cast<std::size_t>(row) * mask.width;
    for (std::int64_t x = fromX; x < toX;) {
      if (given[x] == 0) {
        ++x;
        continue;
      }
      std::int64_t end = x;
      while (end < toX && given[end] != 0) ++end;
      joiner.AddRun(y, dx + mask.left + x, end - x, line + x);
      x = end;
    }
  }
}

}  // namespace pictrender
