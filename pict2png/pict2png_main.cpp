// pict2png: converts the first bitmap of PICT pictures to PNG (or netpbm)
// through the filter library, loaded at run time as any host loads it; reads
// the 'PICT' resources of old-Mac containers as well.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "containers/resource_containers.h"
#include "host/file_system.h"
#include "host/filter_entries.h"
#include "host/host_file_stdio.h"
#include "pict2png/command_line.h"
#include "pict2png/exit_status.h"
#include "pict2png/json_text.h"
#include "pict2png/output_names.h"
#include "pict2png/picture_conversion.h"
#include "pict2png/picture_report.h"
#include "pict2png/picture_selection.h"

namespace {

using namespace pict2png;

constexpr const char* kStdinName = "standard input";

int Fail(const std::string& message) {
  std::fprintf(stderr, "pict2png: %s (try --help)\n", message.c_str());
  return static_cast<int>(Status::kUsage);
}

// Files below this size that do not start as a picture are read whole to
// look for a container in them; no input read into memory may be larger.
constexpr std::uintmax_t kContainerLimit = pict2png::kWholeInputLimit;

enum class ReadResult { kOk, kFailed, kTooLarge };

// Reads the stream to its end, at most kContainerLimit bytes (a pipe or a
// device may never end).
ReadResult ReadAll(std::FILE* in, std::vector<std::uint8_t>* bytes) {
  std::uint8_t buffer[65536];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
    if (bytes->size() + n > kContainerLimit) return ReadResult::kTooLarge;
    bytes->insert(bytes->end(), buffer, buffer + n);
    if (n < sizeof buffer) return std::ferror(in) ? ReadResult::kFailed : ReadResult::kOk;
  }
}

// A directory that is an RTFD bundle: it holds the bundle's text, TXT.rtf.
bool IsRtfdBundle(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(FsPath(path) / "TXT.rtf", ec);
}

const char* kTooLarge = "more than 256 MiB from a stream without a size; save it to a file first";

struct Counts {
  unsigned converted = 0, failed = 0, warned = 0;
};

// Claims an output by all its keys (`written` maps each key to the input
// that claimed it): false, with that input, when any key is taken.
bool ClaimKeys(std::map<std::string, std::string>* written, const std::vector<std::string>& keys,
               const std::string& name, std::string* holder) {
  for (const std::string& key : keys) {
    if (const auto at = written->find(key); at != written->end()) {
      *holder = at->second;
      return false;
    }
  }
  for (const std::string& key : keys) written->emplace(key, name);
  return true;
}

// The outputs the inputs of a run claim, shared by the inputs converted at
// once on several threads. An output goes to the first input in the
// command line's order that names it, as with one thread: before an input
// claims, every input before it has made all its claims. An input that is
// a plain picture claims once, as it starts; a container's claims are made
// when it is done.
class Claims {
 public:
  explicit Claims(std::size_t inputs) : final_(inputs, false) {}
  // Claims `key` for input `index` (the input named `name`); false, with
  // the input that has it, when an earlier one claimed it.
  bool Claim(std::size_t index, const std::vector<std::string>& keys, const std::string& name, std::string* holder) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return std::all_of(final_.begin(), final_.begin() + static_cast<std::ptrdiff_t>(index),
                                                 [](bool f) { return f; }); });
    return ClaimKeys(&written_, keys, name, holder);
  }
  // Input `index` claims nothing more.
  void Final(std::size_t index) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (final_[index]) return;
      final_[index] = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> final_;
  std::map<std::string, std::string> written_;  // output key -> the input that wrote it
};

class Run {
 public:
  // With `claims` (several inputs at once) the outputs are claimed there as
  // input `index`, and what the input prints is kept until Flush.
  Run(const CommandLine& cl, const pict2png::FilterEntries& filter, Claims* claims = nullptr, std::size_t index = 0)
      : cl_(cl), filter_(filter), claims_(claims), index_(index) {}

  // One named input, to `output` (empty: the default name).
  void Input(const std::string& name, const std::string& output);
  Status worst() const { return worst_; }
  const Counts& counts() const { return counts_; }
  unsigned pictures() const { return counts_.converted + counts_.failed; }
  // Prints what was kept, in the order it was said.
  void Flush() {
    for (const auto& [stream, text] : kept_) std::fwrite(text.data(), 1, text.size(), stream);
    kept_.clear();
  }

  // printf to `stream`, or kept for Flush when inputs run at once.
#if defined(__MINGW32__)
  __attribute__((format(gnu_printf, 3, 4)))  // MinGW's C++ printf is its ANSI one, %zu included
#elif defined(__GNUC__)
  __attribute__((format(printf, 3, 4)))
#endif
  void Say(std::FILE* stream, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    if (claims_ == nullptr) {
      std::vfprintf(stream, format, args);
    } else {
      std::va_list again;
      va_copy(again, args);
      const int n = std::vsnprintf(nullptr, 0, format, args);
      if (n > 0) {
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
        if (!kept_.empty() && kept_.back().first == stream) {
          kept_.back().second += text;
        } else {
          kept_.emplace_back(stream, std::move(text));
        }
      }
      va_end(again);
    }
    va_end(args);
  }
  // False, told, when an earlier input of the run writes `output`.
  bool ClaimOutput(const std::string& name, const std::string& output) {
    // By its name, which stays the same when an earlier input writes the
    // file, and by the file it is when it exists (another name of it, a link).
    std::string holder;
    std::vector<std::string> keys = {SameNameKey(output)};
    if (std::string file = SameFileKey(output); file != keys[0]) keys.push_back(std::move(file));
    if (claims_ != nullptr ? claims_->Claim(index_, keys, name, &holder) : ClaimKeys(&written_, keys, name, &holder)) {
      return true;
    }
    ++counts_.failed;
    Error(name, Status::kUsage, "would overwrite " + output + ", written earlier in this run from " + holder);
    return false;
  }

  // Memory ran out beyond what a picture's conversion catches: on one
  // thread the run ends there, and so it does on several, after the inputs
  // before this one.
  bool outOfMemory = false;

 private:
  void Error(const std::string& name, Status status, const std::string& message) {
    Say(stderr, "pict2png: %s: %s\n", Printable(name).c_str(), Printable(message).c_str());
    worst_ = pict2png::Worse(worst_, status);
  }
  // A failure before the picture could be read: counted, told, and with
  // --json an object of its own.
  void Unread(const std::string& name, Status status, const std::string& message) {
    ++counts_.failed;
    Error(name, status, message);
    if (cl_.json) {
      Say(stdout, "{\"file\":%s,\"status\":%d,\"error\":%s}\n", JsonString(name).c_str(), static_cast<int>(status),
                  JsonString(message).c_str());
    }
  }
  // `json`: further members for --json (a resource's container and record).
  void Picture(const std::string& name, const pict2png::PictureSource& source, const std::string& output,
               std::int16_t forcedFileId, const std::string& json = {});
  void Container(const std::string& name, const pict2png::ContainerContents& c, const std::string& output);
  void List(const std::string& name, const pict2png::ContainerContents& c);
  void Bundle(const std::string& name, const std::string& output);
  // --id: a resource by id; a document's picture by number or locator.
  pict2png::PictureChoice Choice() const { return {cl_.idGiven, cl_.id, cl_.idLocator}; }

  const CommandLine& cl_;
  const pict2png::FilterEntries& filter_;
  Claims* claims_;
  std::size_t index_;
  std::vector<std::pair<std::FILE*, std::string>> kept_;  // what Say kept, by stream in order
  bool plainPicture_ = false;  // the input is one picture: its one claim is its last
  Status worst_ = Status::kOk;
  Counts counts_;
  bool firstInfo_ = true;
  std::map<std::string, std::string> written_;  // output key -> the input that wrote it
};

void Run::Picture(const std::string& name, const pict2png::PictureSource& source, const std::string& output,
                  std::int16_t forcedFileId, const std::string& json) {
  pict2png::ConversionOptions options = cl_.conversion;
  options.forcedFileId = forcedFileId;
  options.output = output;
  options.format = FormatFor(output, cl_);
  options.noClobber = cl_.noClobber;  // checked here first, and again as the file is put in place
  if (!options.infoOnly && output != "-" && KindOf(output) != Kind::kOther) {
    const bool claimed = ClaimOutput(name, output);
    if (claims_ != nullptr && plainPicture_) claims_->Final(index_);
    if (!claimed) return;
    if (cl_.noClobber && KindOf(output) != Kind::kMissing) {
      ++counts_.failed;
      Error(name, Status::kFileError, output + " exists (--no-clobber)");
      return;
    }
  }
  pict2png::ConversionReport report;
  std::string why;
  Status status = Status::kNoMemory;
  try {
    status = pict2png::ConvertPicture(filter_, source, options, &report, &why);
  } catch (const std::bad_alloc&) {
    why = "out of memory";
  }
  // Only what was read as a picture is described; a file that is none is
  // refused, as its conversion is.
  const bool picture = report.scanned && report.scan.end != ScanEnd::kNotPicture && status != Status::kFileError;
  if (options.infoOnly) {
    if (cl_.json) {
      Say(stdout, "%s", pict2png::InfoJsonLine(name, report, cl_.verbose, status, why, json).c_str());
    } else if (picture) {
      Say(stdout, "%s%s", firstInfo_ ? "" : "\n", pict2png::DescribePicture(name, report, cl_.verbose).c_str());
      firstInfo_ = false;
    }
  }
  if (status == Status::kOk) {
    ++counts_.converted;
  } else {
    ++counts_.failed;
  }
  if (status != Status::kOk) Error(name, status, why);
  const bool warned = !report.warnings.empty() && status == Status::kOk;
  if (warned) ++counts_.warned;
  if (!cl_.quiet && warned && !options.infoOnly) {
    for (const std::string& w : report.warnings) {
      Say(stderr, "pict2png: %s: warning: %s\n", Printable(name).c_str(), Printable(w).c_str());
    }
  }
  if (cl_.verbose && !options.infoOnly && report.rendered && report.render.vector) {
    const pict2png::RenderReport& d = report.render;
    const std::string counts = std::to_string(d.elements) + " elements, " + std::to_string(d.textRuns) + " text runs, " +
                               std::to_string(d.fallbacks.size()) + " fallbacks";
    std::fprintf(stderr, "pict2png: %s: version %d, %u bytes, written as %s on a page of %g x %g pt, %s, render result %d%s%s\n",
                 Printable(name).c_str(), report.scan.version, report.fileSize, d.vectorFormat, d.pageWidth, d.pageHeight,
                 counts.c_str(), d.status, report.wrote ? " -> " : "",
                 report.wrote ? (output == "-" ? "standard output" : Printable(output).c_str()) : "");
  } else if (cl_.verbose && !options.infoOnly && report.rendered) {
    const pict2png::RenderReport& d = report.render;
    Say(stderr, "pict2png: %s: version %d, %u bytes, drawn on %u x %u at %g dpi, render result %d%s%s\n",
                 Printable(name).c_str(), report.scan.version, report.fileSize, d.width, d.height, d.dpi, d.status,
                 report.wrote ? " -> " : "", report.wrote ? (output == "-" ? "standard output" : Printable(output).c_str()) : "");
  } else if (cl_.verbose && !options.infoOnly && report.scanned) {
    const PictureScan& s = report.scan;
    Say(stderr, "pict2png: %s: version %d, %u bytes, %s, %u band%s, filter result %d%s%s\n", Printable(name).c_str(),
                 s.version, report.fileSize, pict2png::DeliveredKind(report).c_str(), s.bands, s.bands == 1 ? "" : "s",
                 report.openResult != 0 ? report.openResult : report.lastReadResult, report.wrote ? " -> " : "",
                 report.wrote ? (output == "-" ? "standard output" : Printable(output).c_str()) : "");
  }
}

void Run::List(const std::string& name, const pict2png::ContainerContents& c) {
  const bool document = pict2png::IsDocumentKind(c.kind);
  if (!cl_.json && document) {
    Say(stdout, "%s: %s (%s), %zu picture%s\n", Printable(name).c_str(), c.documentKind.c_str(),
                pict2png::ContainerKindName(c.kind), c.pictures.size(), c.pictures.size() == 1 ? "" : "s");
  } else if (!cl_.json) {
    Say(stdout, "%s: %s, %zu 'PICT' resource%s%s\n", Printable(name).c_str(), pict2png::ContainerKindName(c.kind),
                c.pictures.size(), c.pictures.size() == 1 ? "" : "s", c.hasDataFork ? ", and a data fork" : "");
  }
  std::string resources;
  for (const pict2png::PictResource& p : c.pictures) {
    if (!Choice().Matches(p)) continue;
    std::string kind;
    if (!p.error.empty()) {
      kind = "cannot be delivered: " + p.error;
    } else {
      pict2png::HostFile file;
      file.OpenMemory(p.data.data(), p.data.size());
      PictureScan s;
      std::int16_t fileId = 5004;
      if (p.maybeFileHeader) {
        // A document's picture may keep its file header: told by content.
        std::uint8_t head[pict2png::kDetectBytes] = {};
        const std::size_t n = std::min(sizeof head, p.data.size());
        std::copy_n(p.data.begin(), n, head);
        fileId = pict2png::DetectFileType(head, n).fileId;
      }
      if (ScanPicture(&file, fileId, &s) && s.version != 0) {
        kind = "PICT version " + std::to_string(s.version) + ", ";
        if (s.hasImage) {
          kind += std::to_string(s.image.pixelSize) + "-bit " +
                  (s.image.kind == ScannedKind::kBitMap ? "BitMap"
                   : s.image.kind == ScannedKind::kIndexed ? "indexed PixMap" : "direct PixMap");
        } else {
          kind += "drawing only";
        }
      } else {
        kind = "not a PICT picture";
      }
      if (p.compressed) kind += ", compressed ('dcmp' " + std::to_string(p.decompressorId) + ")";
      if (!p.warning.empty()) kind += "; " + p.warning;
    }
    if (cl_.json && document) {
      resources += std::string(resources.empty() ? "" : ",") + "{\"id\":" + std::to_string(p.id) +
                   ",\"locator\":" + JsonString(p.locator) + ",\"name\":" + JsonString(p.name) +
                   ",\"size\":" + std::to_string(p.storedSize) +
                   (p.hintWidth != 0 ? ",\"sizeHint\":[" + std::to_string(p.hintWidth) + "," + std::to_string(p.hintHeight) + "]"
                                     : std::string()) +
                   ",\"kind\":" + JsonString(kind) + "}";
    } else if (document) {
      std::string hint;
      if (p.hintWidth != 0) hint = "  " + std::to_string(p.hintWidth) + " x " + std::to_string(p.hintHeight) + " pt";
      Say(stdout, "  #%d  %s%s  %u bytes%s  %s\n", p.id, Printable(p.locator).c_str(),
                  p.name.empty() ? "" : ("  \"" + Printable(p.name) + "\"").c_str(), p.storedSize, hint.c_str(), kind.c_str());
    } else if (cl_.json) {
      resources += std::string(resources.empty() ? "" : ",") + "{\"type\":\"PICT\",\"id\":" + std::to_string(p.id) +
                   ",\"name\":" + JsonString(p.name) + ",\"size\":" + std::to_string(p.storedSize) +
                   ",\"kind\":" + JsonString(kind) + "}";
    } else {
      Say(stdout, "  id %d  name \"%s\"  %u bytes  %s\n", p.id, Printable(p.name).c_str(), p.storedSize, kind.c_str());
    }
  }
  if (cl_.json && document) {
    Say(stdout, "{\"container\":%s,\"kind\":%s,\"document\":%s,\"pictures\":[%s],\"status\":%d,\"error\":%s}\n",
                JsonString(name).c_str(), JsonString(pict2png::ContainerKindName(c.kind)).c_str(),
                JsonString(c.documentKind).c_str(), resources.c_str(),
                c.error.empty() ? 0 : static_cast<int>(Status::kFileError), c.error.empty() ? "null" : JsonString(c.error).c_str());
  } else if (cl_.json) {
    Say(stdout, "{\"container\":%s,\"kind\":%s,\"dataFork\":%s,\"resources\":[%s],\"status\":%d,\"error\":%s}\n",
                JsonString(name).c_str(), JsonString(pict2png::ContainerKindName(c.kind)).c_str(),
                c.hasDataFork ? "true" : "false", resources.c_str(), c.error.empty() ? 0 : static_cast<int>(Status::kFileError),
                c.error.empty() ? "null" : JsonString(c.error).c_str());
  }
}

void Run::Container(const std::string& name, const pict2png::ContainerContents& c, const std::string& output) {
  if (const std::string broken = pict2png::BrokenContainerMessage(c); !broken.empty()) {
    Unread(name, Status::kFileError, broken);
    return;
  }
  if (cl_.list) {
    List(name, c);
    if (!c.error.empty()) Error(name, Status::kFileError, c.error);
    return;
  }
  const bool document = pict2png::IsDocumentKind(c.kind);
  if (document && cl_.conversion.infoOnly && !cl_.json) {
    // What the document is comes before what its pictures are.
    Say(stdout, "%s%s: %s (%s), %zu picture%s\n", firstInfo_ ? "" : "\n", Printable(name).c_str(), c.documentKind.c_str(),
                pict2png::ContainerKindName(c.kind), c.pictures.size(), c.pictures.size() == 1 ? "" : "s");
    firstInfo_ = true;  // its first picture follows without a blank line
  }
  const std::vector<pict2png::SelectedPicture> items = pict2png::SelectPictures(name, c, Choice());
  if (items.empty()) {
    Unread(name, Status::kNoBitmap, pict2png::NoPictureMessage(c, Choice()));
    if (document && !c.error.empty()) Error(name, Status::kFileError, c.error);
    return;
  }
  if (!output.empty() && items.size() > 1) {
    ++counts_.failed;
    Error(name, Status::kUsage, "holds " + std::to_string(items.size()) + " pictures for one output; pick one with --id");
    return;
  }
  for (const pict2png::SelectedPicture& item : items) {
    if (item.resource != nullptr && !item.resource->error.empty()) {
      Unread(item.label, Status::kNoBitmap, item.resource->error);
      continue;
    }
    if (item.resource != nullptr && !item.resource->warning.empty() && !cl_.quiet) {
      Say(stderr, "pict2png: %s: warning: %s\n", Printable(item.label).c_str(),
                   Printable(item.resource->warning).c_str());
    }
    pict2png::PictureSource source;
    source.inMemory = true;
    source.bytes = item.bytes->data();
    source.size = item.bytes->size();
    std::string out = output;
    if (out.empty()) {
      out = DefaultOutput(name == kStdinName ? std::string("stdin") : name, cl_, FormatFor("x.png", cl_), item.suffix);
    }
    Picture(item.label, source, out, item.fileId, item.json);
  }
  if (!c.error.empty()) Error(name, Status::kFileError, c.error);
}

// An RTFD bundle: the directory's files, read within the input cap.
void Run::Bundle(const std::string& name, const std::string& output) {
  std::string shown = name;
  while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
  std::vector<pict2png::BundleFile> files;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(name), ec)) {
    std::error_code fileEc;
    if (!entry.is_regular_file(fileEc)) continue;
    const std::uintmax_t size = entry.file_size(fileEc);
    if (fileEc || size > kContainerLimit - total) {
      Unread(shown, Status::kFileError, fileEc ? "cannot read: " + fileEc.message()
                                               : std::string("an RTFD bundle of more than 256 MiB"));
      return;
    }
    total += size;
    pict2png::BundleFile file;
    file.name = Utf8Name(entry.path().filename());
    std::FILE* f = OpenFile(Utf8Name(entry.path()), "rb");
    const bool read = f != nullptr && ReadAll(f, &file.bytes) == ReadResult::kOk;
    if (f != nullptr) std::fclose(f);
    if (!read) {
      Unread(shown + "/" + file.name, Status::kFileError, std::string("cannot read: ") + std::strerror(errno));
      return;
    }
    files.push_back(std::move(file));
  }
  if (ec) {
    Unread(shown, Status::kFileError, "cannot read: " + ec.message());
    return;
  }
  pict2png::ContainerContents contents;
  pict2png::ReadRtfdBundle(files, &contents);
  Container(shown, contents, output);
}

void Run::Input(const std::string& name, const std::string& output) {
  const bool fromStdin = name == "-";
  const std::string shown = fromStdin ? kStdinName : name;
  std::vector<std::uint8_t> bytes;
  bool inMemory = false;
  std::error_code ec;
  const std::filesystem::file_status st = fromStdin ? std::filesystem::file_status() : std::filesystem::status(FsPath(name), ec);
  if (!fromStdin && !ec && st.type() == std::filesystem::file_type::directory && IsRtfdBundle(name)) {
    Bundle(name, output);
    return;
  }
  if (!fromStdin && (ec || st.type() == std::filesystem::file_type::directory)) {
    Unread(shown, Status::kFileError,
           std::string("cannot read: ") + (ec ? ec.message() : std::string(std::strerror(EISDIR))));
    return;
  }
  if (fromStdin || st.type() != std::filesystem::file_type::regular) {
    // Standard input, a pipe, a FIFO, a device: no size to trust and no
    // seeking, so read into memory, as far as the cap.
    std::FILE* f = fromStdin ? stdin : OpenFile(name, "rb");
    ReadResult got = ReadResult::kFailed;
    if (f != nullptr) {
      got = ReadAll(f, &bytes);
      if (f != stdin) std::fclose(f);
    }
    if (got != ReadResult::kOk) {
      Unread(shown, Status::kFileError,
             got == ReadResult::kTooLarge ? std::string(kTooLarge) : std::string("cannot read: ") + std::strerror(errno));
      return;
    }
    inMemory = true;
  } else {
    // A file that starts as a plain picture is streamed; anything else small
    // enough is read whole to look for a container.
    std::FILE* f = OpenFile(name, "rb");
    if (f != nullptr) {
      std::uint8_t head[pict2png::kDetectBytes] = {};
      const std::size_t n = std::fread(head, 1, sizeof head, f);
      const pict2png::FileType t = pict2png::DetectFileType(head, n);
      const std::uintmax_t size = std::filesystem::file_size(FsPath(name), ec);
      if ((!t.recognised || t.macBinary) && !ec && size <= kContainerLimit && cl_.conversion.forcedFileId == 0) {
        std::rewind(f);
        inMemory = ReadAll(f, &bytes) == ReadResult::kOk;
        if (!inMemory) bytes.clear();
      }
      std::fclose(f);
    }
  }
  const std::string out = !output.empty() ? output : fromStdin ? std::string("-") : std::string();
  if (inMemory && cl_.conversion.forcedFileId == 0) {
    pict2png::ContainerContents contents;
    if (pict2png::ReadAsContainer(bytes.data(), bytes.size(), cl_.list, &contents)) {
      Container(shown, contents, out);
      return;
    }
  }
  if (cl_.list || cl_.idGiven) {
    // What --info would say of a file it cannot read says --list too.
    if (inMemory && bytes.empty()) {
      Unread(shown, Status::kNoBitmap, "an empty file");
    } else if (cl_.idGiven && !cl_.list) {
      Unread(shown, Status::kNoBitmap, "not a container: --id picks a resource of a container");
    } else if (cl_.json) {
      Say(stdout, "{\"container\":null,\"file\":%s,\"status\":0,\"error\":null}\n", JsonString(shown).c_str());
    } else {
      Say(stdout, "%s: not a container (no resource fork)\n", Printable(shown).c_str());
    }
    if (cl_.list) return;
    if (cl_.idGiven) return;
  }
  pict2png::PictureSource source;
  source.path = name;
  if (inMemory) {
    source.inMemory = true;
    source.bytes = bytes.data();
    source.size = bytes.size();
  }
  plainPicture_ = true;
  Picture(shown, source, out.empty() ? DefaultOutput(name, cl_, FormatFor("x.png", cl_)) : out,
          cl_.conversion.forcedFileId);
}

// An existing file pict2png would read: a picture, or a container.
bool NamesAPicture(const std::string& path) {
  std::FILE* f = OpenFile(path, "rb");
  if (f == nullptr) return false;
  std::uint8_t head[pict2png::kDetectBytes] = {};
  const std::size_t n = std::fread(head, 1, sizeof head, f);
  bool picture = pict2png::DetectFileType(head, n).recognised;
  std::error_code ec;
  if (!picture && std::filesystem::file_size(FsPath(path), ec) <= kContainerLimit && !ec) {
    std::vector<std::uint8_t> bytes;
    std::rewind(f);
    pict2png::ContainerContents contents;
    picture = ReadAll(f, &bytes) == ReadResult::kOk && pict2png::ReadContainer(bytes.data(), bytes.size(), &contents);
  }
  std::fclose(f);
  return picture;
}

// The outputs an input would get by default: one, or for a container one per
// picture it holds (NAME-ID.png, and NAME.png for a picture data fork).
std::vector<std::string> DefaultOutputsOf(const std::string& input, const CommandLine& cl) {
  const OutputFormat format = FormatFor("x.png", cl);
  std::vector<std::string> outputs;
  std::FILE* f = OpenFile(input, "rb");
  std::vector<std::uint8_t> bytes;
  pict2png::ContainerContents contents;
  std::error_code ec;
  const bool container = f != nullptr && std::filesystem::file_size(FsPath(input), ec) <= kContainerLimit && !ec &&
                         ReadAll(f, &bytes) == ReadResult::kOk && ReadContainer(bytes.data(), bytes.size(), &contents) &&
                         !(DetectFileType(bytes.data(), std::min(bytes.size(), pict2png::kDetectBytes)).recognised &&
                           contents.pictures.empty());
  if (f != nullptr) std::fclose(f);
  if (!container) return {DefaultOutput(input, cl, format)};
  if (contents.hasDataFork && !cl.idGiven &&
      DetectFileType(contents.dataFork.data(), std::min(contents.dataFork.size(), pict2png::kDetectBytes)).recognised) {
    outputs.push_back(DefaultOutput(input, cl, format));
  }
  for (const pict2png::PictResource& p : contents.pictures) {
    if (!cl.idGiven || p.id == cl.id) outputs.push_back(DefaultOutput(input, cl, format, "-" + std::to_string(p.id)));
  }
  return outputs;
}

int Main(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "pict2png: out of memory\n");
    return static_cast<int>(Status::kNoMemory);
  }
}

namespace {

int Main(int argc, char** argv) {
  pict2png::SetBinaryMode(stdin);  // a picture on standard input is bytes, not text
  // UTF-8 arguments, on Windows from the UTF-16 command line.
  std::vector<std::string> args = pict2png::Utf8Arguments(argc, argv);
  std::vector<char*> argvUtf8 = {argv[0]};
  for (std::string& a : args) argvUtf8.push_back(a.data());
  argvUtf8.push_back(nullptr);
  CommandLine cl;
  const std::string wrong = Parse(static_cast<int>(argvUtf8.size() - 1), argvUtf8.data(), &cl);
  if (!wrong.empty()) return Fail(wrong);
  if (cl.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  pict2png::FilterEntries filter;
  std::string message;
  if (cl.version) {
    std::printf("pict2png %s\n", PICT2PNG_VERSION);
    if (filter.Load(cl.library, &message)) {
      char date[12] = {}, time[9] = {};
      filter.vw().GetInfo(date, VW_INFO_BUILDDATE, nullptr);
      filter.vw().GetInfo(time, VW_INFO_BUILDTIME, nullptr);
      std::uint32_t check = 0;
      filter.vw().GetInfo(&check, VW_INFO_CHECKVALUE, nullptr);
      std::printf("filter library %s, built %.11s %.8s, check value 0x%08X\n", filter.path().c_str(), date, time,
                  static_cast<unsigned>(check));
    } else {
      std::printf("filter library: %s\n", message.c_str());
    }
    return 0;
  }
  if (cl.names.empty()) {
    if (isatty(STDIN_FILENO)) return Fail("no input picture named");
    cl.names.push_back("-");
  }

  // Pair the names with their outputs, and refuse what cannot work before
  // anything is read or written.
  std::vector<std::pair<std::string, std::string>> jobs;
  const bool converting = !cl.conversion.infoOnly && !cl.list;
  if (!cl.output.empty()) {
    if (cl.names.size() != 1) return Fail("--output takes exactly one input");
    jobs.emplace_back(cl.names[0], cl.output);
  } else if (cl.names.size() == 2 && converting && KindOf(cl.names[1]) == Kind::kDirectory && cl.outputDir.empty() &&
             !IsRtfdBundle(cl.names[1])) {
    // As cp does: an existing directory takes the output (not a bundle, which is an input).
    cl.outputDir = cl.names[1];
    jobs.emplace_back(cl.names[0], std::string());
  } else if (cl.names.size() == 2 && converting) {
    // The output, unless it names a picture to read or has a PICT extension.
    const std::string& second = cl.names[1];
    const std::string ext = Extension(second);
    const Kind kind = KindOf(second);
    const bool isOutput = second == "-" || kind == Kind::kOther ||
                          (kind == Kind::kRegular ? !NamesAPicture(second)
                                                  : !IsRtfdBundle(second) && (ext.empty() || !IsPictExtension(ext)));
    if (isOutput) {
      jobs.emplace_back(cl.names[0], second);
    } else {
      for (const std::string& name : cl.names) jobs.emplace_back(name, std::string());
    }
  } else {
    for (const std::string& name : cl.names) jobs.emplace_back(name, std::string());
  }
  // Standard output by a device name is standard output, and written as "-"
  // (opening the device anew would truncate or reposition what the shell gave).
  for (auto& job : jobs) {
    if (IsStandardOutput(job.second)) job.second = "-";
  }
  const auto stdinJobs = std::count_if(jobs.begin(), jobs.end(), [](const auto& job) { return job.first == "-"; });
  if (stdinJobs > 1) return Fail("standard input can be read only once");
  if (stdinJobs > 0 && !cl.outputDir.empty() && converting) {
    return Fail("-d goes with named inputs, not standard input: name the output with -o");
  }
  if (converting) {
    // Binary data on a terminal helps no one; -o - asks for it all the same.
    for (const auto& [input, output] : jobs) {
      const bool toStdout = output == "-" || (output.empty() && input == "-");
      if (toStdout && cl.output != "-" && isatty(STDOUT_FILENO)) {
        return Fail("standard output is a terminal; redirect it, or ask with -o -");
      }
    }
    std::set<std::string> inputs;  // by file identity, whatever the spelling
    for (const auto& [input, output] : jobs) {
      if (input != "-") inputs.insert(SameFileKey(input));
    }
    std::vector<std::pair<std::string, std::string>> seen;  // output key, input
    for (const auto& [input, output] : jobs) {
      if (!output.empty()) {
        const std::string bad = CheckOutputName(output);
        if (!bad.empty()) return Fail(bad);
        if (const std::string conflict = VectorConflict(cl, FormatFor(output, cl)); !conflict.empty()) return Fail(conflict);
        if (output != "-" && KindOf(output) != Kind::kOther && inputs.count(SameFileKey(output)) != 0) {
          return Fail("the output " + output + " is an input; name another output");
        }
        continue;
      }
      if (input == "-") continue;
      const std::string out = DefaultOutput(input, cl, FormatFor("x.png", cl));
      const std::string key = SameFileKey(out);
      if (inputs.count(key) != 0) {
        return Fail(input + " would write " + out + ", which is an input; convert it into another directory with -d");
      }
      for (const auto& [otherKey, other] : seen) {
        if (otherKey != key) continue;
        // Of one name: which files would both write, containers' pictures by id.
        std::string both;
        std::set<std::string> mine;
        for (const std::string& o : DefaultOutputsOf(input, cl)) mine.insert(SameFileKey(o));
        for (const std::string& o : DefaultOutputsOf(other, cl)) {
          if (mine.count(SameFileKey(o)) != 0) both += (both.empty() ? "" : ", ") + o;
        }
        if (both.empty()) continue;
        return Fail(other + " and " + input + " would both write " + both +
                    "; convert them into different directories or one at a time with -o");
      }
      seen.emplace_back(key, input);
    }
    if (!cl.outputDir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(FsPath(cl.outputDir), ec);
      if (ec || KindOf(cl.outputDir) != Kind::kDirectory) {
        std::fprintf(stderr, "pict2png: cannot create the output directory %s: %s\n", cl.outputDir.c_str(),
                     ec ? ec.message().c_str() : "not a directory");
        return static_cast<int>(Status::kFileError);
      }
    }
  }
  if (!cl.list && !filter.Load(cl.library, &message)) {
    std::fprintf(stderr, "pict2png: %s\n", message.c_str());
    return static_cast<int>(Status::kLibrary);
  }

  // Several inputs to convert go on several threads, a picture each, their
  // files and messages the same as on one (the messages printed input by
  // input in the command line's order). One input, standard input or output,
  // --info and --list go on this thread alone.
  const unsigned threads = cl.conversion.encoder.threads != 0 ? cl.conversion.encoder.threads
                                                              : std::max(1u, std::thread::hardware_concurrency());
#ifdef _WIN32
  // Under Wine, pict2png.exe with several pictures at once sometimes stays
  // alive after its last one (one thread left waiting in the system, all of
  // ours joined; the cause is not found yet): one at a time there.
  const bool kPicturesAtOnce = false;
#else
  const bool kPicturesAtOnce = true;
#endif
  const bool atOnce = kPicturesAtOnce && converting && jobs.size() > 1 && threads > 1 && stdinJobs == 0 &&
                      std::none_of(jobs.begin(), jobs.end(), [](const auto& job) { return job.second == "-"; });
  Status worst = Status::kOk;
  Counts counts;
  if (!atOnce) {
    Run run(cl, filter);
    for (const auto& [input, output] : jobs) run.Input(input, output);
    worst = run.worst();
    counts = run.counts();
  } else {
    // Pictures at once (no more than the cores: more would only hold more
    // memory), and each one's PNG compressed on its share of the threads.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto workers = static_cast<unsigned>(std::min<std::size_t>(std::min(threads, cores), jobs.size()));
    CommandLine shared = cl;
    shared.conversion.encoder.threads = std::max(1u, threads / workers);
    Claims claims(jobs.size());
    std::vector<std::unique_ptr<Run>> runs;
    for (std::size_t i = 0; i < jobs.size(); ++i) runs.push_back(std::make_unique<Run>(shared, filter, &claims, i));
    // Each input's messages are printed as soon as it and every input before
    // it are done, by the thread that finished the last of them.
    std::vector<char> done(jobs.size(), 0);
    std::size_t printed = 0;
    bool outOfMemory = false;
    std::mutex doneMutex;
    std::atomic<std::size_t> next{0};
    auto printReady = [&] {
      while (!outOfMemory && printed < jobs.size() && done[printed] != 0) {
        Run& run = *runs[printed];
        run.Flush();
        if (run.outOfMemory) {
          outOfMemory = true;  // as on one thread: the run ends here
          break;
        }
        worst = pict2png::Worse(worst, run.worst());
        counts.converted += run.counts().converted;
        counts.failed += run.counts().failed;
        counts.warned += run.counts().warned;
        runs[printed++].reset();
      }
    };
    auto work = [&] {
      for (std::size_t i; (i = next.fetch_add(1)) < jobs.size();) {
        try {
          runs[i]->Input(jobs[i].first, jobs[i].second);
        } catch (const std::bad_alloc&) {
          runs[i]->outOfMemory = true;
          next = jobs.size();  // no input after it is started
        }
        claims.Final(i);
        std::lock_guard<std::mutex> lock(doneMutex);
        done[i] = 1;
        printReady();
      }
    };
    std::vector<std::thread> pool;
    try {
      for (unsigned t = 1; t < workers; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer threads than asked: the ones there are (and this one) do it all.
    }
    work();
    for (std::thread& t : pool) t.join();
    if (outOfMemory) {
      std::fflush(stdout);
      std::fprintf(stderr, "pict2png: out of memory\n");
      return static_cast<int>(Status::kNoMemory);
    }
  }
  if (std::fflush(stdout) != 0 && worst == Status::kOk) {
    std::fprintf(stderr, "pict2png: cannot write standard output\n");
    worst = Status::kFileError;
  }
  if (!cl.quiet && converting && counts.converted + counts.failed > 1) {
    // Counted by status: converted is status 0, with or without warnings.
    std::fprintf(stderr, "pict2png: %u converted, %u failed, %u with warnings\n", counts.converted, counts.failed,
                 counts.warned);
  }
  return static_cast<int>(worst);
}

}  // namespace
