// Corrupt rows the filter cannot notice: a packed row whose runs do not use
// exactly its stored byte count (a count of FF FF on a short row reads far
// into the next rows), or an image after whose last row the data does not
// go on as a picture. The filter delivers such rows as it reads them; this
// walk of the delivered bands, by the reader's own byte reader, record
// reader and row count rules, tells pict2png where the damage begins. It
// lives beside the scan, on the reader's internals, and like the scan is
// not part of the filter.
#pragma once

#include <cstdint>
#include <memory>

#include "pict/picture_scan.h"

struct RowUsage {
  bool checked = false;       // false: out of memory, or nothing to check
  std::uint32_t badRow = 0;   // 1-based image row whose runs miss its count; 0 for none
  bool strayAfter = false;    // the data after the image's last row is no opcode
};

// The check row by row beside the decode: each row is checked as the filter
// delivers it, while its bytes are fresh, instead of by a walk of its own
// before the decode. It reads the host file object `file` (the host's file
// procedures first; one of its own, not the filter's, whose position it
// would move) from its first byte: the picture starts at `pictureStart`
// (its picSize), read as `fileId`, with the bands `scan` found.
class RowUsageCheck {
 public:
  RowUsageCheck();
  ~RowUsageCheck();
  RowUsageCheck(const RowUsageCheck&) = delete;
  RowUsageCheck& operator=(const RowUsageCheck&) = delete;

  // False when there is nothing to check (or no memory): Finish then tells
  // nothing. `scan` must outlive the check.
  bool Start(void* file, std::int16_t fileId, std::uint32_t pictureStart, const PictureScan& scan);
  // The image's next `rows` rows; nothing once a bad row was found.
  void Advance(std::uint32_t rows = 1);
  // The rows not checked yet, and what follows the image.
  RowUsage Finish();

 private:
  bool NextBand();  // to the next band with rows, or past the last: false when the walk is over
  bool Stop();      // the walk is over: its memory goes back; false

  struct Walk;  // the reader's state over the file, and where the walk is
  const PictureScan* scan_ = nullptr;
  std::unique_ptr<Walk> walk_;  // null once the walk is over
  RowUsage result_;
};

// The whole check in one walk.
RowUsage CheckRowUsage(void* file, std::int16_t fileId, std::uint32_t pictureStart, const PictureScan& scan);
