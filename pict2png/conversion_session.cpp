#include "pict2png/conversion_session.h"

#include <cstring>

namespace pict2png {

namespace {

Session* Of(void* user1) { return static_cast<Session*>(user1); }

// The palette index blank lines are written with: white's, added to the
// palette when it lacks white and has room, else the lightest entry's.
unsigned WhiteIndex(std::vector<Rgb>* palette, int bitsPerPixel) {
  unsigned lightest = 0;
  int best = -1;
  for (std::size_t i = 0; i < palette->size(); ++i) {
    const Rgb& c = (*palette)[i];
    if (c.r == 255 && c.g == 255 && c.b == 255) return static_cast<unsigned>(i);
    if (c.r + c.g + c.b > best) {
      best = c.r + c.g + c.b;
      lightest = static_cast<unsigned>(i);
    }
  }
  if (palette->size() < (std::size_t{1} << bitsPerPixel)) {
    palette->push_back(Rgb{255, 255, 255});
    return static_cast<unsigned>(palette->size() - 1);
  }
  return lightest;
}

}  // namespace

void ReplicateFiveBits(const std::uint8_t* from, std::size_t n, std::uint8_t* to) {
  for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<std::uint8_t>(from[i] | from[i] >> 5);
}

bool Session::BeginImage() {
  begun = true;
  const SOBITMAPHEADER& h = report->header;
  ImageLayout layout;
  layout.width = report->outputWidth;
  layout.height = h.wImageLength;
  layout.hDpi = report->hDpi;
  layout.vDpi = report->vDpi;
  switch (h.wImageFlags) {
    case SO_BITMAP_1BIT:
      layout.kind = PixelKind::kBilevel;
      layout.bitsPerPixel = 1;
      break;
    case SO_BITMAP_INDEXED:
      layout.kind = PixelKind::kIndexed;
      layout.bitsPerPixel = static_cast<int>(h.wBitsPerPixel);
      layout.palette = palette;
      if (report->paletteEntries < 0) {
        // No colour table came: show the indices as a grey ramp.
        const unsigned n = 1u << layout.bitsPerPixel;
        for (unsigned i = 0; i < n; ++i) {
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
  // A blank line's white: clear bits for a BitMap, white's index, FF bytes.
  // (Past the line, the padding a writer may read, as for any line.)
  blankLine.assign(lineBytes + 8, 0);
  if (layout.kind == PixelKind::kRgb) {
    blankLine.assign(lineBytes + 8, 0xFF);
  } else if (layout.kind == PixelKind::kIndexed) {
    const unsigned index = WhiteIndex(&layout.palette, layout.bitsPerPixel);
    std::uint8_t byte = 0;
    for (int bit = 0; bit < 8; bit += layout.bitsPerPixel) byte = static_cast<std::uint8_t>(byte << layout.bitsPerPixel | index);
    blankLine.assign(lineBytes + 8, byte);
  }
  std::string why;
  std::FILE* out = nullptr;
  if (output != nullptr) {
    out = output->Create(&why);
    if (out == nullptr) {
      Fail(Status::kFileError, "cannot write " + options->output + ": " + why);
      return false;
    }
  }
  if (!writer->Begin(out, layout, &why)) {
    Fail(Status::kFileError, "cannot write " + options->output + ": " + why);
    return false;
  }
  return true;
}

void Session::TakeLine(const std::uint8_t* line) {
  if (failure != Status::kOk) return;
  if (compareNext) {
    compareNext = false;
    if (std::memcmp(line, lookaheadLine.data(), lineBytes) != 0) {
      Fail(Status::kFilterFault, "line " + std::to_string(report->lines) +
                                     " differs after the reading position was restored");
      return;
    }
  }
  ++report->lines;
  if (options->infoOnly || report->outputWidth == 0) return;  // an empty image is reported at the end
  if (!begun && !BeginImage()) return;
  std::string why;
  if (report->lines > report->header.wImageLength) {
    Fail(Status::kFilterFault, "the filter delivered more lines than its header announced");
  } else {
    // Rows the data does not hold are blank (white); 16-bit rows widen
    // their five-bit components by replication, as the renderer does.
    const std::uint8_t* row = report->lines > blankFrom ? blankLine.data() : line;
    if (replicateFiveBits) {
      widened.resize(lineBytes);
      ReplicateFiveBits(row, lineBytes, widened.data());
      row = widened.data();
    }
    if (!writer->WriteRow(row, &why)) Fail(Status::kFileError, "cannot write " + options->output + ": " + why);
  }
}

namespace {

void OnSectionInfo(std::uint32_t a, std::uint32_t b, std::uint32_t c, void* u1, void*) {
  Session* s = Of(u1);
  s->report->sectionInfo[0] = a;
  s->report->sectionInfo[1] = b;
  s->report->sectionInfo[2] = c;
}

void OnBitmapHeader(SOBITMAPHEADER* h, void* u1, void*) {
  Session* s = Of(u1);
  s->report->header = *h;
  s->report->gotHeader = true;
}

void OnStartPalette(void* u1, void*) {
  Session* s = Of(u1);
  s->palette.clear();
  s->inPalette = true;
}

void OnPaletteEntry(char r, char g, char b, void* u1, void*) {
  Session* s = Of(u1);
  if (s->inPalette) {
    s->palette.push_back(Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
  }
}

void OnEndPalette(void* u1, void*) {
  Session* s = Of(u1);
  s->inPalette = false;
  s->report->paletteEntries = static_cast<int>(s->palette.size());
}

std::uint16_t OnScanLine(std::uint8_t* line, void* u1, void*) {
  Session* s = Of(u1);
  if (s->lookingAhead) {
    if (!s->lookaheadGotLine) std::memcpy(s->lookaheadLine.data(), line, s->lineBytes);
    s->lookaheadGotLine = true;
    return 0;
  }
  if (s->rowCheck != nullptr) s->rowCheck->Advance();
  s->TakeLine(line);
  return 0;
}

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
  return every > 0 && s->report->scanLineBreaks % static_cast<std::uint32_t>(every) == 0 ? 1 : 0;
}

void OnBailOut(std::uint16_t, void* u1, void*) {
  Session* s = Of(u1);
  if (!s->lookingAhead) s->report->bailedOut = true;
}

template <typename F>
VWPROC AsProc(F* f) {
  return reinterpret_cast<VWPROC>(f);
}

}  // namespace

void InstallOutputRoutines(const VWRTNS& vw, HPROC proc) {
  vw.SetSoRtn(SO_PUTSECTIONINFO, AsProc(OnSectionInfo), proc);
  vw.SetSoRtn(SO_PUTBITMAPHEADER, AsProc(OnBitmapHeader), proc);
  vw.SetSoRtn(SO_STARTPALETTE, AsProc(OnStartPalette), proc);
  vw.SetSoRtn(SO_PUTPALETTEENTRY, AsProc(OnPaletteEntry), proc);
  vw.SetSoRtn(SO_ENDPALETTE, AsProc(OnEndPalette), proc);
  vw.SetSoRtn(SO_PUTSCANLINEDATA, AsProc(OnScanLine), proc);
  vw.SetSoRtn(SO_PUTBREAK, AsProc(OnBreak), proc);
  vw.SetSoRtn(SO_BAILOUT, AsProc(OnBailOut), proc);
}

}  // namespace pict2png
