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
  // The rectangle of the operations' coordinates the canvas shows, each
  // axis mapped on its own: the coordinate frame, at the default
  // resolution moved by whole coordinate units (less than a device pixel)
  // so that the bitmap drawn one to one has its pixels on the canvas's.
  Rect shown{};
};

// The rectangle the operations' coordinates are in: an extended version 2
// header's srcRect (a picture stored at its own resolution, whose frame is
// the 72-dpi size; DrawPicture maps it onto the frame, each axis on its
// own), else the frame. A version -1 header's box is taken only when its
// proportions are the frame's (within 1%): otherwise it cannot be the same
// picture.
Rect CoordinateFrame(const Picture& picture);

// No allocation, no limit: the caller compares the size with its limit.
// The canvas is the frame (72 dpi) × the scale.
CanvasPlan PlanCanvas(const Picture& picture, const ScaleChoice& choice);

}  // namespace pictrender
