// What one conversion found out: what the filter reported through its
// results and output routines, and what the picture scan saw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/pictfilter/pictfilter.h"
#include "pict/picture_scan.h"
#include "pict2png/file_type_detect.h"

namespace pict2png {

// What the renderer made of the picture: the canvas, and per kind how many
// records the picture holds (for --info, measured without drawing).
struct RenderedKind {
  std::string name;
  std::uint32_t found = 0;
};
struct RenderReport {
  std::uint32_t width = 0, height = 0;  // also the size refused over --max-pixels
  double dpi = 0, scale = 0;
  int status = -1;                      // pictrender_render's (or _measure's) result; -1: not rendered
  std::int64_t stoppedAt = -1;
  std::vector<RenderedKind> kinds;
  std::vector<std::string> texts;       // each text run's string, UTF-8, in the picture's order
  // Written (or, for --info, would be written) as a vector document.
  bool vector = false;
  const char* vectorFormat = "";        // "svg" or "pdf"
  double pageWidth = 0, pageHeight = 0;  // points
  std::uint64_t elements = 0, textRuns = 0;
  std::vector<std::string> fallbacks;   // operations embedded as pixels
};

// What the filter reported and what the scan found, for --info and messages.
struct ConversionReport {
  std::uint32_t fileSize = 0;
  FileType detected;
  std::int16_t fileId = 0;
  Frame frame;
  bool scanned = false;
  PictureScan scan;
  SOFILTERINFO filterInfo{};
  std::int16_t openResult = 0, sectionResult = 0, lastReadResult = 0;
  bool gotHeader = false;
  SOBITMAPHEADER header{};
  std::uint32_t sectionInfo[3] = {};
  int paletteEntries = -1;  // -1: no palette was sent
  std::uint32_t lines = 0, scanLineBreaks = 0, sectionEndBreaks = 0, reads = 0, pauses = 0;
  bool bailedOut = false;
  std::uint32_t outputWidth = 0;
  std::uint32_t hDpi = 0, vDpi = 0;        // what the PNG's pHYs carries; 0: none
  std::vector<std::string> warnings;      // what the picture holds that was not delivered
  bool wrote = false;                      // an output file was written
  bool rendered = false;                   // drawn by the renderer, not the filter's bitmap
  RenderReport render;
};

}  // namespace pict2png
