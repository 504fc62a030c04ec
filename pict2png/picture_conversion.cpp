#include "pict2png/picture_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "host/host_file_stdio.h"
#include "pict/row_usage_check.h"
#include "pict2png/conversion_session.h"
#include "pict2png/picture_rendering.h"
#include "pict2png/refusal_messages.h"

namespace pict2png {

namespace {

// The instance and the wrapped file, given back in the order the filter
// expects whichever way the conversion ends.
class Instance {
 public:
  explicit Instance(const VWRTNS& vw) : vw_(vw) {}
  ~Instance() {
    if (open_) vw_.StreamClose(wrapper_, proc_);
    if (wrapper_ != nullptr) {
      void* back = nullptr;
      vw_.LocalDown(wrapper_, &back, proc_);
    }
    if (proc_ != nullptr) vw_.FreeProc(proc_);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  HPROC proc_ = nullptr;
  void* wrapper_ = nullptr;
  bool open_ = false;

 private:
  const VWRTNS& vw_;
};

// The picture's first bitmap, through the filter's open, section and reads.
Status ThroughFilter(const FilterEntries& filter, HostFile& file, const PictureSource& readable,
                     const ConversionOptions& options, ConversionReport* report, std::string* message,
                     const std::uint8_t* head, std::size_t headSize) {
  const VWRTNS& vw = filter.vw();
  std::string why;
  // Rows whose runs miss their byte count: the filter delivers them as read.
  // Over memory each row is checked as it is delivered, through a file object
  // of its own; a file read through stdio is checked before, in a walk of
  // its own.
  const std::size_t frameAt = FrameOffset(report->fileId, head, headSize);
  const bool toCheck = !report->scan.dataEndsInImage && frameAt >= 2;
  const auto pictureStart = static_cast<std::uint32_t>(frameAt - 2);
  RowUsage usage;
  HostFile checkFile;
  RowUsageCheck rowCheck;
  bool checkingAlong = false;
  if (toCheck && readable.inMemory) {
    checkFile.OpenMemory(readable.bytes, readable.size);
    checkingAlong = rowCheck.Start(&checkFile, report->fileId, pictureStart, report->scan);
  } else if (toCheck) {
    usage = CheckRowUsage(&file, report->fileId, pictureStart, report->scan);
    if (file.failed() || !file.Rewind()) {
      *message = std::string("cannot read: ") + std::strerror(errno);
      return Status::kFileError;
    }
  }

  Session session;
  if (checkingAlong) session.rowCheck = &rowCheck;
  session.options = &options;
  session.report = report;
  if (!options.infoOnly && options.sink != nullptr) {
    session.writer = options.sink;
  } else if (!options.infoOnly) {
    session.ownWriter = MakeImageWriter(options.format, options.encoder);
    if (session.ownWriter == nullptr) {
      *message = "this build writes no such format";
      return Status::kUsage;
    }
    session.writer = session.ownWriter.get();
    session.output = std::make_unique<OutputFile>(options.output, options.noClobber);
  }

  Instance instance(vw);
  instance.proc_ = vw.AllocProc();
  if (instance.proc_ == nullptr) {
    *message = "out of memory (no instance)";
    return Status::kNoMemory;
  }
  vw.SetUser(&session, nullptr, instance.proc_);
  vw.LocalUp(&file, &instance.wrapper_, instance.proc_);
  if (instance.wrapper_ == nullptr) {
    *message = "out of memory (no file wrapper)";
    return Status::kNoMemory;
  }
  // Only now: wrapping resets every output slot.
  HPROC proc = instance.proc_;
  void* hFile = instance.wrapper_;
  InstallOutputRoutines(vw, proc);

  report->openResult = vw.StreamOpen(hFile, report->fileId, nullptr, &report->filterInfo, proc);
  instance.open_ = true;  // closing after a failed open releases nothing
  switch (report->openResult) {
    case PICTFILTER_OK:
      break;
    case PICTFILTER_ERR_NOBITMAP:
      *message = RefusalCause(*report, options, head, headSize);
      return Status::kNoBitmap;
    case PICTFILTER_ERR_MEMORY:
      *message = "out of memory (result -6)";
      return Status::kNoMemory;
    default:
      *message = "the filter's open gave result " + std::to_string(report->openResult);
      return Status::kFilterFault;
  }
  if (file.failed()) {
    *message = std::string("cannot read: ") + std::strerror(EIO);
    return Status::kFileError;
  }

  report->sectionResult = vw.StreamSection(hFile, proc);
  const SOBITMAPHEADER& h = report->header;
  if (!report->gotHeader) {
    *message = "the filter sent no bitmap header";
    return Status::kFilterFault;
  }
  const bool kindKnown = (h.wImageFlags == SO_BITMAP_1BIT && h.wBitsPerPixel == 1) ||
                         (h.wImageFlags == SO_BITMAP_INDEXED &&
                          (h.wBitsPerPixel == 1 || h.wBitsPerPixel == 4 || h.wBitsPerPixel == 8)) ||
                         (h.wImageFlags == SO_BITMAP_DIRECT && h.wBitsPerPixel == 24);
  if (!kindKnown) {
    *message = "the filter announced an image of kind " + std::to_string(h.wImageFlags) + " at " +
               std::to_string(h.wBitsPerPixel) + " bits per pixel";
    return Status::kFilterFault;
  }
  session.lineBytes = (static_cast<std::size_t>(h.wImageWidth) * h.wBitsPerPixel + 7) / 8;
  report->outputWidth = h.wImageWidth;
  session.replicateFiveBits = h.wImageFlags == SO_BITMAP_DIRECT && report->scan.hasImage &&
                              report->scan.image.kind == ScannedKind::kDirect && report->scan.image.pixelSize == 16;
  // A BitMap record carries no resolution; a PixMap its own, direct ones too
  // (for which the filter reports none).
  if (report->scan.hasImage && report->scan.image.kind != ScannedKind::kBitMap) {
    report->hDpi = report->scan.image.hDpi;
    report->vDpi = report->scan.image.vDpi;
  }
  if (options.pauseEvery > 0) {
    try {
      session.lookaheadLine.assign(session.lineBytes, 0);
    } catch (const std::bad_alloc&) {
      *message = "out of memory";
      return Status::kNoMemory;
    }
  }

  // Where the data ends inside the bitmap, the rest are blank lines.
  if (report->scan.dataEndsInImage) session.blankFrom = report->scan.rowsFound;

  // Every read either delivers a line or ends the section; a read that does
  // neither would repeat forever.
  while (!session.ended && !report->bailedOut && session.failure == Status::kOk) {
    const std::uint32_t before = report->lines;
    report->lastReadResult = vw.StreamRead(hFile, proc);
    ++report->reads;
    if (report->lastReadResult != 0 || session.ended || session.failure != Status::kOk) break;
    if (report->lines == before) {
      *message = "the filter's read delivered nothing";
      return Status::kFilterFault;
    }
    if (options.pauseEvery <= 0) continue;
    // Stopped at a pause: save, read one line ahead, then go back and make
    // sure the same line comes again.
    ++report->pauses;
    view_pict_save saved{};
    vw.StreamTell(hFile, proc);
    vw.GetData(&saved, proc);
    session.lookingAhead = true;
    session.lookaheadGotLine = false;
    vw.StreamRead(hFile, proc);
    session.lookingAhead = false;
    vw.SetData(&saved, proc);
    vw.StreamSeek(hFile, proc);
    session.compareNext = session.lookaheadGotLine;
  }

  if (session.failure != Status::kOk) {
    *message = session.failureMessage;
    return session.failure;
  }
  if (file.failed()) {
    *message = std::string("cannot read: ") + std::strerror(EIO);
    return Status::kFileError;
  }
  const bool corrupt = report->bailedOut || report->lastReadResult == PICTFILTER_ERR_CORRUPT;
  if (!corrupt && report->lastReadResult != 0) {
    *message = "the filter's read gave result " + std::to_string(report->lastReadResult);
    return Status::kFilterFault;
  }
  if (!corrupt && report->lines != h.wImageLength) {
    *message = "the filter delivered " + std::to_string(report->lines) + " of " +
               std::to_string(h.wImageLength) + " lines";
    return Status::kFilterFault;
  }
  report->warnings = Warnings(report->scan);
  const std::uint32_t decoded = report->lines;
  if (checkingAlong && !corrupt) usage = rowCheck.Finish();
  std::string corruptMessage;
  // Delivered in full, but from damaged rows: kept as delivered, and told.
  const bool misread = !corrupt && usage.checked && (usage.badRow != 0 || usage.strayAfter);
  if (misread) {
    corruptMessage = usage.badRow != 0
                         ? "corrupt bitmap data from row " + std::to_string(usage.badRow) + " of " +
                               std::to_string(h.wImageLength) + ": its packed runs do not use exactly its byte count"
                         : "corrupt bitmap data: after its last row the data does not go on as a picture";
    if (options.infoOnly) report->warnings.push_back(corruptMessage);
    if (options.strict || options.infoOnly) {
      *message = corruptMessage;
      return Status::kCorrupt;
    }
  }
  if (corrupt) {
    corruptMessage = "corrupt bitmap data after row " + std::to_string(decoded) + " of " +
                     std::to_string(h.wImageLength) + " (result " + std::to_string(report->lastReadResult) + ")";
    if (options.strict || options.infoOnly) {
      *message = corruptMessage;
      return Status::kCorrupt;
    }
    // As with a premature end: keep the rows decoded, leave the rest blank.
    corruptMessage += ": rows " + std::to_string(decoded + 1) + " to " + std::to_string(h.wImageLength) + " left blank";
    session.blankFrom = std::min(session.blankFrom, decoded);
    const std::vector<std::uint8_t> blank(session.lineBytes + 8, 0);
    while (report->lines < h.wImageLength && session.failure == Status::kOk) session.TakeLine(blank.data());
    if (session.failure != Status::kOk) {
      *message = session.failureMessage;
      return session.failure;
    }
  }
  if (options.infoOnly) return Status::kOk;
  if (h.wImageLength == 0 || report->outputWidth == 0) {
    *message = "the bitmap is empty (" + std::to_string(report->outputWidth) + " x " +
               std::to_string(h.wImageLength) + "), nothing to write";
    return Status::kNoBitmap;
  }
  if (options.strict && !report->warnings.empty()) {
    *message = report->warnings.front() + " (--strict)";
    return Status::kStrictWarning;
  }
  if (!session.writer->Finish(&why) || (session.output != nullptr && !session.output->Commit(&why))) {
    *message = session.output != nullptr ? session.output->FailureMessage(why) : "cannot write: " + why;
    return Status::kFileError;
  }
  report->wrote = true;
  if (corrupt || misread) {
    *message = corruptMessage;
    return Status::kCorrupt;
  }
  return Status::kOk;
}

}  // namespace

Status ConvertPicture(const FilterEntries& filter, const PictureSource& source, const ConversionOptions& options,
                      ConversionReport* report, std::string* message) {
  HostFile file;
  std::string why;
  // A file within the cap is mapped: the scan, the row check, the filter's
  // look-ahead and the decode then walk memory, and the file is read from
  // the system once instead of by each walk. Where it cannot be mapped, or
  // beyond the cap, it is read through stdio.
  PictureSource fromMemory = source;
  if (source.inMemory) {
    file.OpenMemory(source.bytes, source.size);
  } else if (!file.Open(source.path, &why)) {
    *message = "cannot read: " + why;
    return Status::kFileError;
  } else if (file.size <= kWholeInputLimit && file.Map()) {
    fromMemory.inMemory = true;
    fromMemory.bytes = file.mapped();
    fromMemory.size = file.size;
  }
  report->fileSize = file.size;
  std::uint8_t head[kDetectBytes] = {};
  const std::size_t headSize = file.ReadAt(0, head, sizeof head);
  if (file.failed() || !file.Rewind()) {
    *message = std::string("cannot read: ") + std::strerror(errno);
    return Status::kFileError;
  }
  if (headSize == 0) {
    *message = "an empty file";
    return Status::kNoBitmap;
  }
  report->detected = DetectFileType(head, headSize);
  report->fileId = options.forcedFileId != 0 ? options.forcedFileId : report->detected.fileId;
  report->frame = ReadFrame(head, headSize, FrameOffset(report->fileId, head, headSize));

  // What the picture holds, by one walk of the reader's own opcode table.
  report->scanned = ScanPicture(&file, report->fileId, &report->scan);
  if (!report->scanned) {
    *message = "out of memory";
    return Status::kNoMemory;
  }
  if (file.failed() || !file.Rewind()) {
    *message = std::string("cannot read: ") + std::strerror(errno);
    return Status::kFileError;
  }

  if (DrawsWholePicture(report->scan, options)) {
    // Read as a type it is not, a picture may pass for one that holds only
    // drawing: what it is tells more than what the renderer would make of it.
    if (options.forcedFileId != 0 && report->detected.recognised && report->detected.fileId != options.forcedFileId) {
      *message = RefusalCause(*report, options, head, headSize);
      return Status::kNoBitmap;
    }
    return RenderWholePicture(fromMemory, &file, options, report, message);
  }
  const Status status = ThroughFilter(filter, file, fromMemory, options, report, message, head, headSize);
  // A picture whose one bitmap the filter cannot give (a depth it does not
  // take, say) is still drawn, unless the bitmap alone was asked for.
  if (status == Status::kNoBitmap && options.render.draw == DrawChoice::kAuto &&
      report->openResult == PICTFILTER_ERR_NOBITMAP && report->scan.hasImage) {
    if (!file.Rewind()) {
      *message = std::string("cannot read: ") + std::strerror(errno);
      return Status::kFileError;
    }
    ConversionReport fresh;  // what the scan found, not what the filter's refusal left
    fresh.fileSize = report->fileSize;
    fresh.detected = report->detected;
    fresh.fileId = report->fileId;
    fresh.frame = report->frame;
    fresh.scanned = report->scanned;
    fresh.scan = report->scan;
    *report = fresh;
    return RenderWholePicture(fromMemory, &file, options, report, message);
  }
  return status;
}

}  // namespace pict2png
