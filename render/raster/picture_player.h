// Plays a parsed picture's operations, in one pass, on a port over a new
// canvas, and tells per kind what it found and drew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/geometry/work_limits.h"
#include "render/model/picture_ops.h"
#include "render/raster/canvas.h"
#include "render/raster/render_plan.h"

namespace pictrender {

struct RenderOptions {
  ScaleChoice scale;
  Rgba8 background{255, 255, 255, 255};
  std::uint64_t maxPixels = kDefaultMaxPixels;  // 0: the same
  // Each QuickTime image's decoded pixels (and its matte's), apart from the
  // canvas: a small canvas still shows a large image scaled down. 0: the
  // default. The work limit bounds their total.
  std::uint64_t maxDecodePixels = kDefaultMaxPixels;
  // False (the default): the picture as QuickDraw drew it on a screen, its
  // comments passed over and their stand-ins drawn, pattern mode 23 not
  // drawn. True: as a PostScript printer read it, PolySmooth and the text
  // rotation comments followed and mode 23 drawn as srcCopy.
  bool print = false;
  // Text's glyphs left unpainted (its pen moves as ever): beside a full
  // rendering, where the text's ink is.
  bool leaveOutText = false;
  std::size_t stopOffsetBase = 0;  // added to the picture's stop offset in the warning (a file header, say)
};

enum class RenderStatus : std::uint8_t { kOk, kTooLarge, kEmptyFrame };

struct KindCount {
  const char* name;
  std::uint32_t found = 0;
  std::uint32_t drawn = 0;
};

struct RenderOutcome {
  RenderStatus status = RenderStatus::kOk;
  CanvasPlan plan;  // also for kTooLarge: the size that was asked for
  Canvas canvas;
  std::vector<KindCount> kinds;       // every kind, in a fixed order
  std::vector<std::string> warnings;  // sentences: what was not drawn, and why
  // The offsets of the text opcodes played, in order: not those passed over
  // as a drawn QuickTime image's fallback, whose words are not on the page.
  std::vector<std::size_t> textPlayed;
  // The work limit in units and the units spent; of them, the pixels the
  // QuickTime images (and mattes) were decoded to, which stay within it.
  std::uint64_t workLimit = 0;
  std::uint64_t workSpent = 0;
  std::uint64_t decodedPixels = 0;
};

// Kind names, in the order RenderOutcome::kinds lists them.
inline constexpr const char* kKindNames[] = {"bitmap", "quicktime", "shape", "line", "region", "text", "comment"};

// May throw std::bad_alloc (the canvas, rows); nothing else.
RenderOutcome RenderPicture(const Picture& picture, const RenderOptions& options);

class DrawingProcs;
// RenderPicture, with `beside` (when not null) given every state change and
// drawing right after the raster drawers, with the same state: a second
// backend played by the one state machine, the raster canvas beside it.
RenderOutcome RenderPictureBeside(const Picture& picture, const RenderOptions& options, DrawingProcs* beside);

}  // namespace pictrender
