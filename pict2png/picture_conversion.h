// Driving one picture through the filter's whole life cycle and streaming
// the scan lines it delivers to an image encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/filter_entries.h"
#include "include/pictfilter/pictrender.h"
#include "pict2png/conversion_report.h"
#include "pict2png/exit_status.h"
#include "pict2png/image_writer.h"

namespace pict2png {

// Whether a picture goes through the filter (its first bitmap) or the
// renderer (the whole picture).
enum class DrawChoice {
  kAuto,         // the filter for a picture that holds one image and nothing else
  kRender,       // --render
  kFirstBitmap,  // --first-bitmap
};

struct RenderChoices {
  DrawChoice draw = DrawChoice::kAuto;
  double dpi = 0, scale = 0;  // 0: the renderer's choice
  std::uint8_t background[4] = {255, 255, 255, 255};
  bool backgroundGiven = false;  // --background: the picture is drawn on it
  std::uint64_t maxPixels = PICTRENDER_DEFAULT_MAX_PIXELS;
  bool print = false;  // --print: the picture as a PostScript printer read it
  bool leaveOutText = false;  // --leave-out-text: text's glyphs not painted
};

struct ConversionOptions {
  std::int16_t forcedFileId = 0;  // 0: detect from the file
  int pauseEvery = 0;             // >0: stop, save, look ahead, restore at every N-th break
  bool infoOnly = false;          // report, write no image
  bool strict = false;            // a warning fails the conversion and leaves no output
  bool noClobber = false;         // an output that exists when it is to be put in place is kept
  OutputFormat format = OutputFormat::kPng;
  std::string output;             // "-" for standard output
  // Set: the filter's bitmap goes to this writer (Begin gets no file) and no
  // file is written; `format` and `output` are then unused.
  ImageWriter* sink = nullptr;
  EncoderOptions encoder;
  RenderChoices render;
};

// No input is read whole into memory beyond this: a stream without a size,
// a file looked into for a container, a picture to be drawn.
constexpr std::uint64_t kWholeInputLimit = std::uint64_t{256} << 20;

// Where the picture's bytes come from: a file, or memory (standard input, a
// resource taken out of a container), which must outlive the conversion.
struct PictureSource {
  std::string path;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  bool inMemory = false;
};

// Converts one picture (with infoOnly, only reports on it); the report holds
// what was found, however the conversion ends.
Status ConvertPicture(const FilterEntries& filter, const PictureSource& source, const ConversionOptions& options,
                      ConversionReport* report, std::string* message);

}  // namespace pict2png
