// Driving one picture through the filter's whole life cycle and streaming
// the scan lines it delivers to an image encoder.
#pragma once

#include <cstdint>
#include <string>

#include "exit_status.h"
#include "file_type_detect.h"
#include "filter_entries.h"
#include "image_writer.h"

namespace pict2png {

struct ConversionOptions {
  std::int16_t forcedFileId = 0;  // 0: detect from the file
  int pauseEvery = 0;             // >0: stop, save, look ahead, restore at every N-th break
  bool infoOnly = false;          // report, write no image
  OutputFormat format = OutputFormat::kPng;
  std::string output;             // "-" for standard output
  EncoderOptions encoder;
};

// What the filter reported, for --info.
struct ConversionReport {
  FileType detected;
  std::int16_t fileId = 0;
  Frame frame;
  SOFILTERINFO filterInfo{};
  std::int16_t openResult = 0, sectionResult = 0, lastReadResult = 0;
  bool gotHeader = false;
  SOBITMAPHEADER header{};
  std::uint32_t sectionInfo[3] = {};
  int paletteEntries = -1;  // -1: no palette was sent
  std::uint32_t lines = 0, scanLineBreaks = 0, sectionEndBreaks = 0, reads = 0, pauses = 0;
  bool bailedOut = false;
  std::uint32_t outputWidth = 0;
};

Status ConvertPicture(const FilterEntries& filter, const std::string& input, const ConversionOptions& options,
                      ConversionReport* report, std::string* message);

// The report as "name: value" lines.
std::string FormatReport(const std::string& input, const ConversionReport& report);

}  // namespace pict2png
