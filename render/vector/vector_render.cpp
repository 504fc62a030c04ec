/*
 * Plays a picture once through the raster renderer with a vector writer beside it, so the pixels
 * and the document come from the same pass. The chosen surface gets the page, then the background,
 * then the drawing. The raster result decides whether the document is finished or refused.
 */
#include "render/vector/vector_render.h"

#include <memory>

#include "render/raster/render_plan.h"
#include "render/vector/pdf_surface.h"
#include "render/vector/region_outline.h"
#include "render/vector/svg_surface.h"
#include "render/vector/vector_writer.h"

namespace pictrender {

VectorOutcome RenderVector(const Picture& picture, VectorFormat format, const RenderOptions& options,
                           std::vector<std::uint8_t>& out) {
  // Cleared before any return, so a refusal never leaves the caller's old bytes behind.
  out.clear();
  VectorOutcome outcome;
  std::unique_ptr<VectorSurface> surface = format == VectorFormat::kSvg ? MakeSvgSurface() : MakePdfSurface();
  // The status stays kOk here, so callers must test `written`.
  if (surface == nullptr) {
    outcome.error = "PDF output is not built";
    return outcome;
  }
  // The page is the frame at 72 points an inch, whatever scale was asked:
  // the raster port beside the writer draws at one pixel a point.
  RenderOptions at72 = options;
  at72.scale = ScaleChoice{1.0, 0.0};
  const CanvasPlan plan = picture.frame.Empty() ? CanvasPlan{} : PlanCanvas(picture, at72.scale);
  // A frame with top 10, left 20, bottom 70, right 140 gives a page 120 by 60.
  outcome.pageWidth = static_cast<double>(plan.width);
  outcome.pageHeight = static_cast<double>(plan.height);
  surface->BeginPage(outcome.pageWidth, outcome.pageHeight);
  if (options.background.a != 0 && plan.width > 0 && plan.height > 0) {
    VectorPath page;
    AppendRect(&page, 0, 0, outcome.pageWidth, outcome.pageHeight);
    VectorPaint paint;
    paint.color = Rgb8{options.background.r, options.background.g, options.background.b};
    surface->FillPath(page, paint);
    ++outcome.elements;
  }
  VectorWriter writer(*surface, picture, &outcome);
  const RenderOutcome raster = RenderPictureBeside(picture, at72, &writer);
  writer.Finish(raster.canvas);
  outcome.status = raster.status;
  outcome.kinds = raster.kinds;
  outcome.warnings = raster.warnings;
  outcome.textPlayed = raster.textPlayed;
  outcome.workLimit = raster.workLimit;
  outcome.workSpent = raster.workSpent;
  // Refusals return before EndPage, dropping what the surface already holds.
  if (raster.status == RenderStatus::kEmptyFrame) {
    outcome.error = "the picture frame is empty";
    return outcome;
  }
  if (raster.status == RenderStatus::kTooLarge) {
    outcome.error = "the picture is larger than the pixel limit";
    return outcome;
  }
  // A local buffer keeps partial output from a failed EndPage out of `out`.
  std::vector<std::uint8_t> bytes;
  if (!surface->EndPage(bytes, outcome.error)) return outcome;
  out = std::move(bytes);
  outcome.written = true;
  return outcome;
}

}  // namespace pictrender
