// A whole picture drawn by the renderer (libpictrender, through its C
// interface) and written as an image: RGB, RGBA on a transparent canvas, or
// a palette when the drawing has at most 256 colours.
#pragma once

#include <string>

#include "host/host_file_stdio.h"
#include "pict/picture_scan.h"
#include "pict2png/conversion_report.h"
#include "pict2png/exit_status.h"
#include "pict2png/picture_conversion.h"

namespace pict2png {

// True when the picture is to be drawn rather than given as its first
// bitmap: asked for, or anything beyond one image (one bitmap and the bands
// continuing it) in the picture.
bool DrawsWholePicture(const PictureScan& scan, const ConversionOptions& options);

// Draws the picture `file` holds (all of it read into memory unless `source`
// is already there) and writes it to options.output; with infoOnly only
// measures it (pictrender_measure: the canvas and what it holds, no pixels).
Status RenderWholePicture(const PictureSource& source, HostFile* file, const ConversionOptions& options,
                          ConversionReport* report, std::string* message);

}  // namespace pict2png
