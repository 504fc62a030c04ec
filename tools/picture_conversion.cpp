/*
 * Converts one picture by driving a filter library through its callbacks. ConvertPicture detects
 * the file type, wraps the input for the filter and registers the On... routines, which find their
 * Session through the user pointer. The header and palette must have arrived before rows are
 * written, so the output is created only when the first line comes. A routine cannot return an
 * error itself: it records the failure in the Session, and the read loop and the checks after it
 * turn that into a status and message. FormatReport prints what the routines collected along the
 * way.
 */
#include "picture_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "file_system.h"
#include "host_file_stdio.h"

namespace pict2png {

namespace {

// The output file: written under a temporary name and renamed into place
// only when the image is complete, so a failed run leaves nothing behind.
class OutputFile {
 public:
  explicit OutputFile(std::string path) : path_(std::move(path)) {}
  // Does nothing after Commit, which clears file_ on each path, so a finished image is not deleted
  // here.
  ~OutputFile() { Discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // On failure file_ stays null, so a later Discard neither closes nor removes anything.
  std::FILE* Create(std::string* why) {
    if (path_ == "-") {
      SetBinaryMode(stdout);
      file_ = stdout;
      return file_;
    }
    // The suffix is added to the whole path, so out.png is written as out.png.pict2png-part in the
    // same directory and the final rename stays within one file system.
    temp_ = path_ + ".pict2png-part";
    file_ = std::fopen(temp_.c_str(), "wb");
    if (file_ == nullptr) *why = std::strerror(errno);
    return file_;
  }

  // Call this only after the writer has finished, since it closes the stream. With no file created
  // there is nothing to commit, and that counts as success.
  bool Commit(std::string* why) {
    if (file_ == nullptr) return true;
    if (file_ == stdout) {
      file_ = nullptr;
      if (std::fflush(stdout) != 0) {
        *why = std::strerror(errno);
        return false;
      }
      return true;
    }
    // fclose writes out the last buffered bytes, so a full disk may show up only here. The stream
    // is gone whatever the result, hence file_ is cleared before the result is looked at.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) {
      *why = std::strerror(errno);
      // With file_ already null, Discard would no longer remove the partial file, so it has to go
      // here.
      std::remove(temp_.c_str());
      return false;
    }
    if (!RenameOver(temp_, path_, why)) {
      std::remove(temp_.c_str());
      return false;
    }
    return true;
  }

  // Standard output is flushed but not closed, and what was already sent there cannot be taken
  // back. A real file is closed before it is removed.
  void Discard() {
    if (file_ == nullptr) return;
    if (file_ == stdout) {
      std::fflush(stdout);
    } else {
      std::fclose(file_);
      std::remove(temp_.c_str());
    }
    file_ = nullptr;
  }

 private:
  std::string path_, temp_;
  std::FILE* file_ = nullptr;
};

// Everything the output routines need, reached through User1.
struct Session {
  // Both pointers are borrowed from ConvertPicture's caller and are set before the filter can call
  // any routine.
  const ConversionOptions* options = nullptr;
  ConversionReport* report = nullptr;
  std::vector<Rgb> palette;
  bool inPalette = false;
  // Bytes of one row that carry pixels. It is known only after the header was checked, and it sets
  // how much is compared and copied when looking ahead.
  std::size_t lineBytes = 0;

  // Declared before the writer so that it is destroyed after it: the writer goes away while its
  // stream is still open.
  std::unique_ptr<OutputFile> output;
  std::unique_ptr<ImageWriter> writer;
  bool begun = false;
  Status failure = Status::kOk;  // set by a routine; stops the reading
  std::string failureMessage;

  bool ended = false;  // the section-end break came

  // Looking ahead one line during a pause: lines and breaks are kept apart.
  bool lookingAhead = false;
  // Stays false when the look-ahead meets the end of the section, in which case there is nothing
  // to compare afterwards.
  bool lookaheadGotLine = false;
  std::vector<std::uint8_t> lookaheadLine;
  bool compareNext = false;  // the next delivered line must equal lookaheadLine

  // The first failure wins, so a follow-on error cannot hide the cause.
  void Fail(Status s, std::string message) {
    if (failure != Status::kOk) return;
    failure = s;
    failureMessage = std::move(message);
  }
  bool BeginImage();
  void TakeLine(const std::uint8_t* line);
};

Session* Of(void* user1) { return static_cast<Session*>(user1); }

// Runs at the first delivered line, not at the header. A picture that fails before any line
// therefore creates no output file. Returns false after recording the failure.
bool Session::BeginImage() {
  begun = true;
  const SOBITMAPHEADER& h = report->header;
  ImageLayout layout;
  layout.width = report->outputWidth;
  layout.height = h.wImageLength;
  layout.hDpi = h.wHDpi;
  layout.vDpi = h.wVDpi;
  switch (h.wImageFlags) {
    case SO_BITMAP_1BIT:
      layout.kind = PixelKind::kBilevel;
      layout.bitsPerPixel = 1;
      break;
    case SO_BITMAP_INDEXED:
      layout.kind = PixelKind::kIndexed;
      layout.bitsPerPixel = static_cast<int>(h.wBitsPerPixel);
      layout.palette = palette;
      // The count is -1 only if no palette was completed. A palette that came with no entries
      // gives 0 and gets no ramp.
      if (report->paletteEntries < 0) {
        // No colour table came: show the indices as a grey ramp.
        const unsigned n = 1u << layout.bitsPerPixel;
        for (unsigned i = 0; i < n; ++i) {
          // Index 0 becomes white and the highest index black: with 4 bits, n is 16 and the values
          // run 255, 238, ... 0. Depths are limited to 1, 4 and 8 beforehand, so n - 1 is never
          // zero.
          const auto v = static_cast<std::uint8_t>(255 - i * 255 / (n - 1));
          layout.palette.push_back(Rgb{v, v, v});
        }
      }
      break;
    default:
      layout.kind = PixelKind::kRgb;
      layout.bitsPerPixel = 24;
      break;
  }
  std::string why;
  std::FILE* out = output->Create(&why);
  if (out == nullptr) {
    Fail(Status::kFileError, "cannot write " + options->output + ": " + why);
    return false;
  }
  if (!writer->Begin(out, layout, &why)) {
    Fail(Status::kFileError, "cannot write " + options->output + ": " + why);
    return false;
  }
  return true;
}

// Takes a line that counts towards the image. After a failure, further lines are dropped silently
// until the next break stops the filter.
void Session::TakeLine(const std::uint8_t* line) {
  if (failure != Status::kOk) return;
  if (compareNext) {
    // Cleared first, so only the one line after a resume is checked.
    compareNext = false;
    if (std::memcmp(line, lookaheadLine.data(), lineBytes) != 0) {
      // The line counter has not moved yet, so the number given is that of the lines accepted
      // before this one.
      Fail(Status::kFilterFault, "line " + std::to_string(report->lines) +
                                     " differs after the reading position was restored");
      return;
    }
  }
  // Counted before the info-only exit, so that --info can report the lines too.
  ++report->lines;
  if (options->infoOnly || report->outputWidth == 0) return;  // an empty image is reported at the end
  if (!begun && !BeginImage()) return;
  std::string why;
  // Guards the encoder, which was promised exactly wImageLength rows. In an info-only run surplus
  // lines are caught by the count check at the end of ConvertPicture.
  if (report->lines > report->header.wImageLength) {
    Fail(Status::kFilterFault, "the filter delivered more lines than its header announced");
  } else if (!writer->WriteRow(line, &why)) {
    Fail(Status::kFileError, "cannot write " + options->output + ": " + why);
  }
}

void OnSectionInfo(std::uint32_t a, std::uint32_t b, std::uint32_t c, void* u1, void*) {
  Session* s = Of(u1);
  s->report->sectionInfo[0] = a;
  s->report->sectionInfo[1] = b;
  s->report->sectionInfo[2] = c;
}

void OnBitmapHeader(SOBITMAPHEADER* h, void* u1, void*) {
  Session* s = Of(u1);
  // Copied, because the report is read long after this call has returned.
  s->report->header = *h;
  s->report->gotHeader = true;
}

void OnStartPalette(void* u1, void*) {
  Session* s = Of(u1);
  // A second palette replaces the first instead of adding to it.
  s->palette.clear();
  s->inPalette = true;
}

void OnPaletteEntry(char r, char g, char b, void* u1, void*) {
  Session* s = Of(u1);
  if (s->inPalette) {
    // A plain char may be signed, so a component of 255 can arrive as -1; the cast restores it.
    s->palette.push_back(Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
  }
}

void OnEndPalette(void* u1, void*) {
  Session* s = Of(u1);
  s->inPalette = false;
  // Moving the count away from -1 is what tells BeginImage that a palette came.
  s->report->paletteEntries = static_cast<int>(s->palette.size());
}

// During a look-ahead the first line is only kept for comparison and later ones are dropped.
// Neither the line count nor the image changes, because the same line will be delivered again.
std::uint16_t OnScanLine(std::uint8_t* line, void* u1, void*) {
  Session* s = Of(u1);
  if (s->lookingAhead) {
    if (!s->lookaheadGotLine) std::memcpy(s->lookaheadLine.data(), line, s->lineBytes);
    s->lookaheadGotLine = true;
    return 0;
  }
  s->TakeLine(line);
  return 0;
}

// Returning 1 stops the current read, 0 lets it go on. The look-ahead test comes first so that its
// breaks are not counted and cannot end the section; the resumed read meets them again.
std::uint16_t OnBreak(std::uint16_t kind, std::uint32_t, void* u1, void*) {
  Session* s = Of(u1);
  if (s->lookingAhead) return 1;  // one line is enough
  if (kind == SO_SECTIONENDBREAK) {
    ++s->report->sectionEndBreaks;
    s->ended = true;
    return 0;
  }
  ++s->report->scanLineBreaks;
  if (s->failure != Status::kOk) return 1;
  const int every = s->options->pauseEvery;
  // With pauseEvery 7 the reading stops at breaks 7, 14 and so on. Testing for a positive value
  // first keeps the remainder from dividing by zero.
  return every > 0 && s->report->scanLineBreaks % static_cast<std::uint32_t>(every) == 0 ? 1 : 0;
}

void OnBailOut(std::uint16_t, void* u1, void*) {
  Session* s = Of(u1);
  // Bad data met while looking ahead is ignored here, since the resumed read comes to the same
  // place.
  if (!s->lookingAhead) s->report->bailedOut = true;
}

// The cast drops the signature, so the compiler no longer checks that a routine matches the output
// slot it is registered for.
template <typename F>
VWPROC AsProc(F* f) {
  return reinterpret_cast<VWPROC>(f);
}

// The instance and the wrapped file, given back in the order the filter
// expects whichever way the conversion ends.
class Instance {
 public:
  explicit Instance(const VWRTNS& vw) : vw_(vw) {}
  // Undoes the set-up in reverse: close, unwrap, free. Each step has its own guard, so an early
  // return from a half-finished set-up works as well.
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

const char* TypeName(std::int16_t id) {
  switch (id) {
    case PICTFILTER_TYPE_PICT1: return "Macintosh PICT (version 1, file header)";
    case PICTFILTER_TYPE_PICT2: return "Macintosh (PICT2) (version 2, file header)";
    case PICTFILTER_TYPE_BARE: return "Macintosh (PICT) (no file header)";
    default: return "unknown";
  }
}

}  // namespace

// Each failure sets the message; success leaves it alone. The report is filled as far as the run
// got.
Status ConvertPicture(const FilterEntries& filter, const std::string& input, const ConversionOptions& options,
                      ConversionReport* report, std::string* message) {
  const VWRTNS& vw = filter.vw();
  HostFile file;
  std::string why;
  if (!file.Open(input, &why)) {
    *message = "cannot read: " + why;
    return Status::kFileError;
  }
  std::uint8_t head[kDetectBytes] = {};
  const std::size_t headSize = file.ReadAt(0, head, sizeof head);
  // The filter has to meet the file from its start, whatever the probe read.
  if (file.failed() || !file.Rewind()) {
    *message = std::string("cannot read: ") + std::strerror(errno);
    return Status::kFileError;
  }
  report->detected = DetectFileType(head, headSize);
  // Detection runs even with a forced type, so the report can show both.
  report->fileId = options.forcedFileId != 0 ? options.forcedFileId : report->detected.fileId;
  report->frame = ReadFrame(head, headSize, FrameOffset(report->fileId, head, headSize));

  Session session;
  session.options = &options;
  session.report = report;
  // An info-only run leaves writer and output null, and TakeLine returns before it would use them.
  if (!options.infoOnly) {
    session.writer = MakeImageWriter(options.format, options.encoder);
    if (session.writer == nullptr) {
      *message = "this build writes no such format";
      return Status::kUsage;
    }
    session.output = std::make_unique<OutputFile>(options.output);
  }

  // Declared after the file and the session, so it is destroyed first: closing may still need the
  // wrapped file and the session.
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
  vw.SetSoRtn(SO_PUTSECTIONINFO, AsProc(OnSectionInfo), proc);
  vw.SetSoRtn(SO_PUTBITMAPHEADER, AsProc(OnBitmapHeader), proc);
  vw.SetSoRtn(SO_STARTPALETTE, AsProc(OnStartPalette), proc);
  vw.SetSoRtn(SO_PUTPALETTEENTRY, AsProc(OnPaletteEntry), proc);
  vw.SetSoRtn(SO_ENDPALETTE, AsProc(OnEndPalette), proc);
  vw.SetSoRtn(SO_PUTSCANLINEDATA, AsProc(OnScanLine), proc);
  vw.SetSoRtn(SO_PUTBREAK, AsProc(OnBreak), proc);
  vw.SetSoRtn(SO_BAILOUT, AsProc(OnBailOut), proc);

  report->openResult = vw.StreamOpen(hFile, report->fileId, nullptr, &report->filterInfo, proc);
  instance.open_ = true;  // closing after a failed open releases nothing
  switch (report->openResult) {
    case PICTFILTER_OK:
      break;
    case PICTFILTER_ERR_NOBITMAP:
      *message = "no bitmap the filter can deliver (result -7)";
      return Status::kNoBitmap;
    case PICTFILTER_ERR_MEMORY:
      *message = "out of memory (result -6)";
      return Status::kNoMemory;
    default:
      *message = "the filter's open gave result " + std::to_string(report->openResult);
      return Status::kFilterFault;
  }
  // A read error is remembered by the file object. By now errno may have been overwritten, so the
  // general I/O error text is used.
  if (file.failed()) {
    *message = std::string("cannot read: ") + std::strerror(EIO);
    return Status::kFileError;
  }

  // The result is only reported. Whether the section is usable is judged by the header that
  // OnBitmapHeader received.
  report->sectionResult = vw.StreamSection(hFile, proc);
  const SOBITMAPHEADER& h = report->header;
  if (!report->gotHeader) {
    *message = "the filter sent no bitmap header";
    return Status::kFilterFault;
  }
  // Later steps rely on these pairs: BeginImage treats whatever is not 1-bit or indexed as 24-bit
  // RGB.
  const bool kindKnown = (h.wImageFlags == SO_BITMAP_1BIT && h.wBitsPerPixel == 1) ||
                         (h.wImageFlags == SO_BITMAP_INDEXED &&
                          (h.wBitsPerPixel == 1 || h.wBitsPerPixel == 4 || h.wBitsPerPixel == 8)) ||
                         (h.wImageFlags == SO_BITMAP_DIRECT && h.wBitsPerPixel == 24);
  if (!kindKnown) {
    *message = "the filter announced an image of kind " + std::to_string(h.wImageFlags) + " at " +
               std::to_string(h.wBitsPerPixel) + " bits per pixel";
    return Status::kFilterFault;
  }
  // Rounded up to whole bytes: 12 pixels of 1 bit need (12 + 7) / 8 = 2 bytes, 10 pixels of 8 bits
  // need 10.
  session.lineBytes = (static_cast<std::size_t>(h.wImageWidth) * h.wBitsPerPixel + 7) / 8;
  report->outputWidth = h.wImageWidth;
  if (options.pauseEvery > 0) {
    try {
      session.lookaheadLine.assign(session.lineBytes, 0);
    } catch (const std::bad_alloc&) {
      *message = "out of memory";
      return Status::kNoMemory;
    }
  }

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
    // StreamTell stores the position in the instance and GetData copies it out; SetData and
    // StreamSeek take the same way back, so the order of each pair matters.
    view_pict_save saved{};
    vw.StreamTell(hFile, proc);
    vw.GetData(&saved, proc);
    session.lookingAhead = true;
    session.lookaheadGotLine = false;
    // The result is ignored, because an error here comes up again when the resumed read reaches
    // the same line.
    vw.StreamRead(hFile, proc);
    session.lookingAhead = false;
    vw.SetData(&saved, proc);
    vw.StreamSeek(hFile, proc);
    session.compareNext = session.lookaheadGotLine;
  }

  // The order decides which cause is named: our own failure first, then a read error, which could
  // otherwise pass for corrupt data.
  if (session.failure != Status::kOk) {
    *message = session.failureMessage;
    return session.failure;
  }
  if (file.failed()) {
    *message = std::string("cannot read: ") + std::strerror(EIO);
    return Status::kFileError;
  }
  if (report->bailedOut || report->lastReadResult == PICTFILTER_ERR_CORRUPT) {
    *message = "corrupt bitmap data after line " + std::to_string(report->lines) + " (result " +
               std::to_string(report->lastReadResult) + ")";
    return Status::kCorrupt;
  }
  if (report->lastReadResult != 0) {
    *message = "the filter's read gave result " + std::to_string(report->lastReadResult);
    return Status::kFilterFault;
  }
  if (report->lines != h.wImageLength) {
    *message = "the filter delivered " + std::to_string(report->lines) + " of " +
               std::to_string(h.wImageLength) + " lines";
    return Status::kFilterFault;
  }
  // Comes before the test for an empty bitmap, so --info succeeds on a picture without rows.
  if (options.infoOnly) return Status::kOk;
  // No image was begun in this case, so the writer must not be finished.
  if (h.wImageLength == 0 || report->outputWidth == 0) {
    *message = "the bitmap is empty (" + std::to_string(report->outputWidth) + " x " +
               std::to_string(h.wImageLength) + "), nothing to write";
    return Status::kNoBitmap;
  }
  // Finish has to put the last bytes into the stream before Commit closes and renames it. If
  // Finish fails, Commit is skipped and the destructor discards the partial file.
  if (!session.writer->Finish(&why) || !session.output->Commit(&why)) {
    *message = "cannot write " + options.output + ": " + why;
    return Status::kFileError;
  }
  return Status::kOk;
}

std::string FormatReport(const std::string& input, const ConversionReport& r) {
  std::string out;
  auto line = [&out](const char* name, const std::string& value) {
    out += name;
    out += ": ";
    out += value;
    out += '\n';
  };
  auto num = [](long long v) { return std::to_string(v); };
  line("file", input);
  line("file type", num(r.fileId) + " " + TypeName(r.fileId) +
                        (r.detected.recognised ? (r.detected.macBinary ? ", detected behind a MacBinary header" : ", detected")
                                               : ", not detected"));
  if (r.frame.present) {
    line("frame", "top " + num(r.frame.top) + " left " + num(r.frame.left) + " bottom " + num(r.frame.bottom) +
                      " right " + num(r.frame.right) + " (" + num(r.frame.width()) + " x " +
                      num(r.frame.height()) + ")");
  }
  line("open result", num(r.openResult));
  // After a failed open the fields below still hold their defaults, so they are left out.
  if (r.openResult != 0) return out;
  const char* name = r.filterInfo.szFilterName;
  // The search is bounded by the array, so a name that fills it without a terminator is still read
  // correctly.
  line("filter name", std::string(name, std::find(name, name + sizeof r.filterInfo.szFilterName, '\0')));
  line("section info", num(r.sectionInfo[0]) + " " + num(r.sectionInfo[1]) + " " + num(r.sectionInfo[2]));
  line("section result", num(r.sectionResult));
  const SOBITMAPHEADER& h = r.header;
  line("header size", num(h.wStructSize));
  line("image flags", num(h.wImageFlags));
  line("image width", num(h.wImageWidth));
  line("image length", num(h.wImageLength));
  line("tile width", num(h.wTileWidth));
  line("tile length", num(h.wTileLength));
  line("bits per pixel", num(h.wBitsPerPixel));
  line("planes", num(h.wNPlanes));
  line("resolution", num(h.wHDpi) + " x " + num(h.wVDpi) + " dpi");
  line("palette entries", r.paletteEntries < 0 ? std::string("none") : num(r.paletteEntries));
  line("output width", num(r.outputWidth));
  line("lines delivered", num(r.lines));
  line("scan-line breaks", num(r.scanLineBreaks));
  line("section-end breaks", num(r.sectionEndBreaks));
  line("reads", num(r.reads));
  line("pauses", num(r.pauses));
  line("bailed out", r.bailedOut ? "yes" : "no");
  line("last read result", num(r.lastReadResult));
  return out;
}

}  // namespace pict2png
