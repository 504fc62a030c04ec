// The canvas a picture is drawn on: its size from the frame and the scale
// the options ask for, or by default the finest scale at which some bitmap
// (or QuickTime image) of the picture is drawn one to one, keeping the
// frame's proportions (within 1%) and at most 16 (1152 dpi).
#pragma once

#include <cstdint>

#include "render/model/picture_ops.h"

namespace pictrender {

struct ScaleChoice {
  double scale = 0;  // device pixels per picture point; 0: by dpi
  double dpi = 0;    // 0 with scale 0: by the picture's images
};

struct CanvasPlan {
  std::int64_t width = 0;
  std::int64_t height = 0;
  double scaleH = 1;  // canvas / frame on each axis
  double scaleV = 1;
};

// The rectangle the operations' coordinates are in: an extended version 2
// header's srcRect (a picture stored at its own resolution, whose frame is
// the 72-dpi size), else the frame. A header box whose proportions are not
// the frame's (within 1%) is not taken: it cannot be the same picture.
Rect CoordinateFrame(const Picture& picture);

// No allocation, no limit: the caller compares the size with its limit.
// The canvas is the frame (72 dpi) × the scale.
CanvasPlan PlanCanvas(const Picture& picture, const ScaleChoice& choice);

}  // namespace pictrender
