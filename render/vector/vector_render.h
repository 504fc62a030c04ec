// A parsed picture written as a vector document (SVG or PDF), played through
// the same state rules as the raster port.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/model/picture_ops.h"
#include "render/raster/picture_player.h"

namespace pictrender {

enum class VectorFormat : std::uint8_t { kSvg, kPdf };

struct VectorOutcome {
  RenderStatus status = RenderStatus::kOk;
  bool written = false;               // false: `error` says why (nothing in `out`)
  std::string error;
  double pageWidth = 0, pageHeight = 0;  // points
  std::vector<KindCount> kinds;       // as RenderOutcome::kinds
  std::vector<std::string> warnings;  // as RenderOutcome::warnings
  std::vector<std::size_t> textPlayed;  // as RenderOutcome::textPlayed
  std::uint64_t elements = 0;         // paths, images and text runs written
  std::uint64_t textRuns = 0;
  // One entry per operation drawn as an embedded raster image because the
  // format has no equivalent: "xor oval", "addOver bitmap", ...
  std::vector<std::string> fallbacks;
  std::uint64_t workLimit = 0, workSpent = 0;
};

// `options.scale` is ignored: a vector page is the frame at 72 points an inch.
// Limits, background and `print` apply as in RenderPicture.
// May throw std::bad_alloc; nothing else.
VectorOutcome RenderVector(const Picture& picture, VectorFormat format, const RenderOptions& options,
                           std::vector<std::uint8_t>& out);

}  // namespace pictrender
