#include "pict2png/picture_rendering.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "include/pictfilter/pictrender.h"
#include "pict2png/file_type_detect.h"
#include "pict2png/image_writer.h"
#include "pict2png/output_file.h"
#include "pict2png/refusal_messages.h"

namespace pict2png {

namespace {

struct FreeResult {
  void operator()(PictRenderResult* r) const { pictrender_free(r); }
};
using RenderResult = std::unique_ptr<PictRenderResult, FreeResult>;
struct FreeDocument {
  void operator()(PictRenderDocument* d) const { pictrender_free_document(d); }
};
using RenderDocument = std::unique_ptr<PictRenderDocument, FreeDocument>;

// The colours of an RGB canvas in the order met, up to 256: a small open
// hash, so that a photograph gives up at its 257th colour after a few rows.
class ColourTable {
 public:
  static constexpr std::uint32_t kLimit = 256;

  // False once a colour beyond the limit is met.
  bool Add(std::uint32_t rgb) {
    std::uint32_t slot = Slot(rgb);
    while (keys_[slot] != 0) {
      if (keys_[slot] == rgb + 1) return true;
      slot = (slot + 1) & (kSlots - 1);
    }
    if (colours_.size() == kLimit) return false;
    keys_[slot] = rgb + 1;
    indices_[slot] = static_cast<std::uint8_t>(colours_.size());
    colours_.push_back(Rgb{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                           static_cast<std::uint8_t>(rgb)});
    return true;
  }
  // The index of a colour Add took.
  std::uint8_t IndexOf(std::uint32_t rgb) const {
    std::uint32_t slot = Slot(rgb);
    while (keys_[slot] != rgb + 1 && keys_[slot] != 0) slot = (slot + 1) & (kSlots - 1);
    return indices_[slot];
  }
  const std::vector<Rgb>& colours() const { return colours_; }

 private:
  static constexpr std::uint32_t kSlots = 1024;  // a quarter full at most: short probes
  static std::uint32_t Slot(std::uint32_t rgb) { return (rgb * 2654435761u) >> 22; }
  std::uint32_t keys_[kSlots] = {};  // colour + 1; 0: empty
  std::uint8_t indices_[kSlots] = {};
  std::vector<Rgb> colours_;
};

std::uint32_t RgbAt(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// True when the canvas has at most 256 colours, all then in `table`.
bool FewColours(const PictRenderResult& r, ColourTable* table) {
  for (std::uint32_t y = 0; y < r.height; ++y) {
    const std::uint8_t* p = r.pixels + static_cast<std::size_t>(y) * r.stride;
    std::uint32_t last = RgbAt(p) ^ 1u;  // not the first pixel's colour
    for (std::uint32_t x = 0; x < r.width; ++x, p += 3) {
      const std::uint32_t c = RgbAt(p);
      if (c == last) continue;
      if (!table->Add(c)) return false;
      last = c;
    }
  }
  return true;
}

int PaletteDepth(std::size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

std::string Count(std::uint64_t n) { return std::to_string(n); }

// `width` x `height`: the canvas refused over the limit.
Status Refused(const char* error, std::uint32_t width, std::uint32_t height, int status, const ConversionReport& report,
               const ConversionOptions& options, const std::uint8_t* bytes, std::size_t size, std::string* message) {
  const std::string cause = error != nullptr ? error : "";
  switch (status) {
    case PICTRENDER_TOO_LARGE:
      *message = "the picture would be drawn on " + Count(width) + " x " + Count(height) + " pixels (" +
                 Count(static_cast<std::uint64_t>(width) * height) + "), more than the limit of " +
                 Count(options.render.maxPixels) + " (--max-pixels)";
      return Status::kNoBitmap;
    case PICTRENDER_FORMAT_UNAVAILABLE:
      *message = "this build cannot write the format" + (cause.empty() ? std::string() : ": " + cause);
      return Status::kUsage;
    case PICTRENDER_EMPTY_FRAME:
      *message = "the picture frame is empty, nothing to draw";
      return Status::kNoBitmap;
    case PICTRENDER_NO_MEMORY:
      *message = "out of memory (drawing the picture)";
      return Status::kNoMemory;
    case PICTRENDER_NOT_A_PICTURE:
      if (report.scanned && report.scan.end == ScanEnd::kNotPicture) {
        *message = RefusalCause(report, options, bytes, size);
      } else {
        *message = "not a picture the renderer can read" + (cause.empty() ? std::string() : ": " + cause);
      }
      return Status::kNoBitmap;
    default:
      *message = "the renderer refused the request" + (cause.empty() ? std::string() : ": " + cause);
      return Status::kUsage;
  }
}

// Why the renderer stopped early when the picture's data is corrupt, as a
// message; empty when it read to the end or the data only ends early (a cut
// picture is a warning, as the filter's premature end is). The renderer
// says why in its warning "picture stopped at byte N: REASON", and the
// reasons for a cut picture all begin "the data ends".
template <typename Result>
std::string CorruptStop(const Result& r) {
  if (r.stopped_at < 0) return {};
  constexpr char kStopped[] = "picture stopped at byte ";
  for (std::uint32_t i = 0; i < r.warning_count; ++i) {
    const std::string w = r.warnings[i];
    const std::size_t colon = w.find(": ");
    if (w.rfind(kStopped, 0) != 0 || colon == std::string::npos) continue;
    if (w.compare(colon + 2, 13, "the data ends") == 0) return {};
    return "corrupt picture data at byte " + std::to_string(r.stopped_at) + ": " + w.substr(colon + 2);
  }
  return {};
}

// The canvas's rows to the writer, as RGB(A) or as palette indices.
bool WriteCanvas(const PictRenderResult& r, const ColourTable* palette, int depth, ImageWriter* writer,
                 std::string* why) {
  std::vector<std::uint8_t> packed;
  if (palette != nullptr) packed.assign((static_cast<std::size_t>(r.width) * depth + 7) / 8, 0);
  for (std::uint32_t y = 0; y < r.height; ++y) {
    const std::uint8_t* row = r.pixels + static_cast<std::size_t>(y) * r.stride;
    if (palette != nullptr) {
      std::fill(packed.begin(), packed.end(), 0);
      // Pixels per byte as a power of two: shifts, not divisions, per pixel.
      const unsigned log2PerByte = depth == 1 ? 3 : depth == 2 ? 2 : depth == 4 ? 1 : 0;
      const std::uint32_t lastInByte = (1u << log2PerByte) - 1;
      std::uint32_t last = RgbAt(row) ^ 1u;
      std::uint8_t index = 0;
      for (std::uint32_t x = 0; x < r.width; ++x) {
        const std::uint32_t c = RgbAt(row + 3 * static_cast<std::size_t>(x));
        if (c != last) {
          index = palette->IndexOf(c);
          last = c;
        }
        const unsigned shift = static_cast<unsigned>(depth) * (lastInByte - (x & lastInByte));
        packed[x >> log2PerByte] = static_cast<std::uint8_t>(packed[x >> log2PerByte] | index << shift);
      }
      row = packed.data();
    }
    if (!writer->WriteRow(row, why)) return false;
  }
  return true;
}

void ReportPicture(const PictRenderKind* kinds, std::uint32_t kindCount, const char* const* texts,
                   std::uint32_t textCount, const char* const* warnings, std::uint32_t warningCount,
                   ConversionReport* report) {
  for (std::uint32_t k = 0; k < kindCount; ++k) {
    report->render.kinds.push_back(RenderedKind{kinds[k].name != nullptr ? kinds[k].name : "", kinds[k].found});
  }
  for (std::uint32_t t = 0; t < textCount; ++t) report->render.texts.emplace_back(texts[t]);
  report->warnings.clear();
  for (std::uint32_t w = 0; w < warningCount; ++w) report->warnings.emplace_back(warnings[w]);
}

// The picture as an SVG or PDF document, written whole; for --info written
// to memory only, for what it holds (its elements, its fallbacks).
Status WriteDocument(const std::uint8_t* bytes, std::size_t size, const PictRenderOptions& o,
                     const std::uint8_t* head, std::size_t headSize, const ConversionOptions& options,
                     ConversionReport* report, std::string* message) {
  const int format = options.format == OutputFormat::kPdf ? PICTRENDER_FORMAT_PDF : PICTRENDER_FORMAT_SVG;
  PictRenderDocument* raw = nullptr;
  const int status = pictrender_render_vector(bytes, size, &o, format, &raw);
  RenderDocument d(raw);
  if (d == nullptr) {
    *message = "out of memory (drawing the picture)";
    return Status::kNoMemory;
  }
  RenderReport& rr = report->render;
  rr.status = status;
  rr.vector = true;
  rr.vectorFormat = format == PICTRENDER_FORMAT_PDF ? "pdf" : "svg";
  rr.pageWidth = d->page_width;
  rr.pageHeight = d->page_height;
  rr.width = static_cast<std::uint32_t>(d->page_width);
  rr.height = static_cast<std::uint32_t>(d->page_height);
  rr.dpi = 72;
  rr.scale = 1;
  rr.stoppedAt = d->stopped_at;
  rr.elements = d->element_count;
  rr.textRuns = d->text_run_count;
  for (std::uint32_t f = 0; f < d->fallback_count; ++f) rr.fallbacks.emplace_back(d->fallbacks[f]);
  ReportPicture(d->kinds, d->kind_count, d->texts, d->text_count, d->warnings, d->warning_count, report);
  if (status != PICTRENDER_OK) return Refused(d->error, rr.width, rr.height, status, *report, options, head, headSize, message);
  const std::string corrupt = CorruptStop(*d);
  if (!corrupt.empty() && (options.strict || options.infoOnly)) {
    *message = corrupt;
    return Status::kCorrupt;
  }
  if (options.infoOnly) return Status::kOk;
  if (options.strict && !report->warnings.empty()) {
    *message = report->warnings.front() + " (--strict)";
    return Status::kStrictWarning;
  }
  OutputFile output(options.output, options.noClobber);
  std::string why;
  std::FILE* out = output.Create(&why);
  if (out == nullptr) {
    *message = output.FailureMessage(why);
    return Status::kFileError;
  }
  if (std::fwrite(d->bytes, 1, d->size, out) != d->size) why = "write failed";
  if (!why.empty() || !output.Commit(&why)) {
    *message = output.FailureMessage(why);
    return Status::kFileError;
  }
  report->wrote = true;
  if (!corrupt.empty()) {
    *message = corrupt;
    return Status::kCorrupt;
  }
  return Status::kOk;
}

}  // namespace

bool DrawsWholePicture(const PictureScan& scan, const ConversionOptions& options) {
  if (IsVectorFormat(options.format)) return true;  // a document is always the whole picture
  switch (options.render.draw) {
    case DrawChoice::kRender: return true;
    case DrawChoice::kFirstBitmap: return false;
    case DrawChoice::kAuto: break;
  }
  if (options.render.dpi > 0 || options.render.scale > 0) return true;  // only a drawing can be scaled
  if (options.render.backgroundGiven) return true;                       // nor have a canvas
  if (scan.end == ScanEnd::kNotPicture) return false;                    // the filter's refusal names the cause
  const bool oneImage =
      scan.hasImage && scan.drawing == 0 && scan.text == 0 && scan.quickTime == 0 && scan.furtherBitmaps == 0;
  return !oneImage;
}

Status RenderWholePicture(const PictureSource& source, HostFile* file, const ConversionOptions& options,
                          ConversionReport* report, std::string* message) {
  report->rendered = true;
  std::vector<std::uint8_t> read;
  const std::uint8_t* bytes = source.bytes;
  std::size_t size = source.size;
  if (!source.inMemory) {
    // The renderer takes the picture whole; its first bitmap alone streams.
    if (file->size > kWholeInputLimit) {
      *message = "more than 256 MiB to draw, the cap of any input read whole; --first-bitmap streams its bitmap";
      return Status::kFileError;
    }
    try {
      read.resize(file->size);
    } catch (const std::bad_alloc&) {
      *message = "out of memory (reading the picture)";
      return Status::kNoMemory;
    }
    if (file->ReadAt(0, read.data(), read.size()) != read.size() || file->failed()) {
      *message = "cannot read: the file ended or failed while it was read whole";
      return Status::kFileError;
    }
    bytes = read.data();
    size = read.size();
  }

  const bool alpha = options.render.background[3] != 255;
  PictRenderOptions o;
  pictrender_default_options(&o);
  o.dpi = options.render.dpi;
  o.scale = options.render.scale;
  std::memcpy(o.background, options.render.background, 4);
  o.max_pixels = options.render.maxPixels;
  if (options.render.print) o.flags |= PICTRENDER_FLAG_PRINT;
  if (options.render.leaveOutText) o.flags |= PICTRENDER_FLAG_LEAVE_OUT_TEXT;
  o.pixel_format = alpha ? PICTRENDER_RGBA8 : PICTRENDER_RGB8;
  // The type pict2png settled on; behind MacBinary the renderer finds its own way.
  o.input = report->fileId == PICTFILTER_TYPE_BARE                        ? PICTRENDER_INPUT_BARE
            : report->detected.macBinary && options.forcedFileId == 0 ? PICTRENDER_INPUT_AUTO
                                                                        : PICTRENDER_INPUT_FILE_HEADER;
  if (IsVectorFormat(options.format)) {
    std::uint8_t head[kDetectBytes] = {};
    const std::size_t headSize = std::min(size, kDetectBytes);
    if (headSize != 0) std::memcpy(head, bytes, headSize);
    return WriteDocument(bytes, size, o, head, headSize, options, report, message);
  }
  PictRenderResult* raw = nullptr;
  // --info needs the canvas's size and what the picture holds, not its
  // pixels: measured, a picture costs its reading and no drawing.
  const int status = options.infoOnly ? pictrender_measure(bytes, size, &o, &raw) : pictrender_render(bytes, size, &o, &raw);
  RenderResult r(raw);
  // From here on only the canvas is needed (and the head, for a refusal's cause).
  std::uint8_t head[kDetectBytes] = {};
  const std::size_t headSize = std::min(size, kDetectBytes);
  if (headSize != 0) std::memcpy(head, bytes, headSize);
  std::vector<std::uint8_t>().swap(read);
  if (r == nullptr) {
    *message = "out of memory (drawing the picture)";
    return Status::kNoMemory;
  }
  RenderReport& rr = report->render;
  rr.status = status;
  rr.width = r->width;
  rr.height = r->height;
  rr.dpi = r->dpi;
  rr.scale = r->scale;
  rr.stoppedAt = r->stopped_at;
  ReportPicture(r->kinds, r->kind_count, r->texts, r->text_count, r->warnings, r->warning_count, report);
  if (status != PICTRENDER_OK) return Refused(r->error, r->width, r->height, status, *report, options, head, headSize, message);
  report->hDpi = report->vDpi = static_cast<std::uint32_t>(r->dpi + 0.5);
  // Drawn or given as stored, a corrupt picture is status 4: kept as far as
  // it was drawn, and with --strict (or for --info) not written.
  const std::string corrupt = CorruptStop(*r);
  if (!corrupt.empty() && (options.strict || options.infoOnly)) {
    *message = corrupt;
    return Status::kCorrupt;
  }
  if (options.infoOnly) return Status::kOk;

  ColourTable table;
  const bool palette = !alpha && FewColours(*r, &table);
  if (options.strict && !report->warnings.empty()) {
    *message = report->warnings.front() + " (--strict)";
    return Status::kStrictWarning;
  }

  ImageLayout layout;
  layout.width = r->width;
  layout.height = r->height;
  layout.hDpi = layout.vDpi = r->dpi;
  const int depth = palette ? PaletteDepth(table.colours().size()) : 24;
  if (palette) {
    layout.kind = PixelKind::kIndexed;
    layout.bitsPerPixel = depth;
    layout.palette = table.colours();
  } else {
    layout.kind = alpha ? PixelKind::kRgba : PixelKind::kRgb;
    layout.bitsPerPixel = alpha ? 32 : 24;
  }
  std::unique_ptr<ImageWriter> writer = MakeImageWriter(options.format, options.encoder);
  if (writer == nullptr) {
    *message = "this build writes no such format";
    return Status::kUsage;
  }
  OutputFile output(options.output, options.noClobber);
  std::string why;
  std::FILE* out = output.Create(&why);
  if (out == nullptr || !writer->Begin(out, layout, &why) ||
      !WriteCanvas(*r, palette ? &table : nullptr, depth, writer.get(), &why) || !writer->Finish(&why) ||
      !output.Commit(&why)) {
    *message = output.FailureMessage(why);
    return Status::kFileError;
  }
  report->wrote = true;
  if (!corrupt.empty()) {
    *message = corrupt;
    return Status::kCorrupt;
  }
  return Status::kOk;
}

}  // namespace pict2png
