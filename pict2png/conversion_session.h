// The session of one conversion: what the filter's output routines receive
// (the header, the palette, the lines and the breaks), and the image they
// stream to the writer as the lines come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/filter_entries.h"
#include "pict/row_usage_check.h"
#include "pict2png/exit_status.h"
#include "pict2png/image_writer.h"
#include "pict2png/output_file.h"
#include "pict2png/picture_conversion.h"

namespace pict2png {

// Everything the output routines need, reached through User1.
struct Session {
  const ConversionOptions* options = nullptr;
  ConversionReport* report = nullptr;
  std::vector<Rgb> palette;
  bool inPalette = false;
  std::size_t lineBytes = 0;

  std::unique_ptr<OutputFile> output;  // null when the rows go to a sink
  std::unique_ptr<ImageWriter> ownWriter;
  ImageWriter* writer = nullptr;  // ownWriter, or the caller's sink
  bool begun = false;
  Status failure = Status::kOk;  // set by a routine; stops the reading
  std::string failureMessage;

  bool ended = false;  // the section-end break came

  // Lines from this one on have no data: the filter delivers them as zero
  // bytes, and they are written as white (blankLine) in every kind of image.
  std::uint32_t blankFrom = UINT32_MAX;
  std::vector<std::uint8_t> blankLine;

  // Looking ahead one line during a pause: lines and breaks are kept apart.
  bool lookingAhead = false;
  bool lookaheadGotLine = false;
  std::vector<std::uint8_t> lookaheadLine;
  bool compareNext = false;  // the next delivered line must equal lookaheadLine

  // The image is of 16-bit pixels: the filter's components (5 bits shifted
  // left 3) are widened by bit replication before they are written.
  bool replicateFiveBits = false;
  std::vector<std::uint8_t> widened;

  // Set: each line the filter delivers is a row for this check too.
  RowUsageCheck* rowCheck = nullptr;

  void Fail(Status s, std::string message) {
    if (failure != Status::kOk) return;
    failure = s;
    failureMessage = std::move(message);
  }
  bool BeginImage();
  void TakeLine(const std::uint8_t* line);
};

// The filter's 16-bit components, v << 3, as bit replication widens the
// five bits (v << 3 | v >> 2), the values the renderer draws: white is 255.
void ReplicateFiveBits(const std::uint8_t* from, std::size_t n, std::uint8_t* to);

// Installs the session's output routines in the instance; they find the
// session through User1. Wrapping the file resets every slot, so after it.
void InstallOutputRoutines(const VWRTNS& vw, HPROC proc);

}  // namespace pict2png
