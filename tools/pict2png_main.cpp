// pict2png: converts the first bitmap of PICT pictures to PNG (or netpbm)
// through the filter library, loaded at run time as any host loads it; reads
// the 'PICT' resources of old-Mac containers as well.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "exit_status.h"
#include "filter_entries.h"
#include "host_file_stdio.h"
#include "picture_conversion.h"
#include "resource_containers.h"

namespace {

using pict2png::OutputFormat;
using pict2png::Status;

const char kUsage[] =
    "usage: pict2png [options] INPUT [OUTPUT]\n"
    "       pict2png [options] INPUT INPUT...\n"
    "       ... | pict2png [options] [-] [OUTPUT]\n"
    "\n"
    "Converts the first bitmap of each PICT picture to an image file, and every\n"
    "'PICT' resource of AppleDouble, resource-fork, MacBinary and BinHex 4.0\n"
    "files (recognised by their structure) to NAME-ID.png.\n"
    "\n"
    "Output:\n"
    "  OUTPUT defaults to INPUT with .png. A second name is OUTPUT unless it is\n"
    "  an existing file or has a PICT extension (.pict .pct .pic) or none.\n"
    "  '-' as INPUT (or no INPUT, when standard input is not a terminal) reads\n"
    "  standard input and writes standard output; '-' as OUTPUT is standard\n"
    "  output, netpbm there unless --format says otherwise. Two inputs that would\n"
    "  write the same file are refused before anything is converted.\n"
    "  -o, --output=FILE      write to FILE (one input only)\n"
    "  -d, --output-dir=DIR   write the default output names into DIR (created\n"
    "                         when missing)\n"
    "  -f, --format=FMT       png, ppm, pgm, pbm or pnm (default: by OUTPUT's\n"
    "                         extension, else png)\n"
    "  -1 ... -9              PNG compression level, 1 fastest, 9 smallest\n"
    "      --fast, --best     the same as -1 and -9\n"
    "      --threads=N        compress PNG on N threads (0: one per processor)\n"
    "\n"
    "Input:\n"
    "  -t, --type=TYPE        file type: v1 or 1510 (version 1 with file header),\n"
    "                         v2 or 1506 (version 2 with file header), bare or\n"
    "                         5004 (no header); default: detected from the file\n"
    "      --list             list a container's 'PICT' resources (id, name, size,\n"
    "                         kind); convert nothing\n"
    "      --id=N             convert only the resource with id N\n"
    "\n"
    "Reports:\n"
    "      --info             describe each picture (type, version, frame,\n"
    "                         resolution, bitmap, what else it holds); no image\n"
    "      --json             with --info: one JSON object per picture\n"
    "  -q, --quiet            print errors only\n"
    "  -v, --verbose          per-file details; with --info, the filter's record\n"
    "      --strict           a warning fails the conversion and leaves no output\n"
    "  -h, --help             show this help\n"
    "  -V, --version          show the version\n"
    "  --                     end of options\n"
    "\n"
    "Warnings (on standard error; the image is still written): the picture also\n"
    "holds drawing commands or text, which are not rendered; further bitmaps\n"
    "beyond the delivered image; a QuickTime image of which only the fallback\n"
    "bitmap was delivered; the data ends inside the bitmap (rows left blank).\n"
    "Corrupt bitmap data keeps the rows decoded before it, the rest left blank\n"
    "(exit status 4; with --strict no output).\n"
    "\n"
    "Exit status: 0 success, 1 a warning under --strict, 2 usage, 3 no bitmap the\n"
    "filter can deliver (the message names the cause), 4 corrupt bitmap data,\n"
    "5 unreadable input or unwritable output, 6 out of memory, 7 filter library\n"
    "unusable, 8 filter misbehaved; with several inputs, the largest.\n"
    "\n"
    "Testing:\n"
    "      --pause-every=N    stop at every N-th scan-line break, save the reading\n"
    "                         position, read a line ahead, restore it and go on\n"
    "  -l, --library=PATH     the filter library (default: beside the program,\n"
    "                         its lib directory, or the build tree)\n";

constexpr const char* kStdinName = "standard input";

struct CommandLine {
  std::string library;
  std::string output, outputDir;
  bool formatGiven = false;
  OutputFormat format = OutputFormat::kPng;
  pict2png::ConversionOptions conversion;
  std::vector<std::string> names;
  bool help = false, version = false, list = false, json = false, quiet = false, verbose = false;
  bool idGiven = false;
  int id = 0;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Extension(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()) return {};
  if (dot == (slash == std::string::npos ? 0 : slash + 1)) return {};  // a dot file
  return Lower(path.substr(dot));
}

bool FormatFromName(const std::string& name, OutputFormat* format) {
  static const struct {
    const char* name;
    OutputFormat format;
  } kFormats[] = {{"png", OutputFormat::kPng}, {"ppm", OutputFormat::kPpm}, {"pgm", OutputFormat::kPgm},
                  {"pbm", OutputFormat::kPbm}, {"pnm", OutputFormat::kPnm}};
  for (const auto& f : kFormats) {
    if (name == f.name) {
      *format = f.format;
      return true;
    }
  }
  return false;
}

const char* FormatExtension(OutputFormat f) {
  switch (f) {
    case OutputFormat::kPpm: return ".ppm";
    case OutputFormat::kPgm: return ".pgm";
    case OutputFormat::kPbm: return ".pbm";
    case OutputFormat::kPnm: return ".pnm";
    case OutputFormat::kPng: break;
  }
  return ".png";
}

bool IsPictExtension(const std::string& ext) { return ext.empty() || ext == ".pict" || ext == ".pct" || ext == ".pic"; }

bool WritableExtension(const std::string& ext) {
  OutputFormat ignored;
  return !ext.empty() && FormatFromName(ext.substr(1), &ignored);
}

enum class Kind { kMissing, kRegular, kDirectory, kOther };

Kind KindOf(const std::string& path) {
  // /dev/stdout and the like stand for whatever they are opened on.
  if (path.compare(0, 5, "/dev/") == 0) return Kind::kOther;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return Kind::kMissing;
  switch (st.st_mode & S_IFMT) {
    case S_IFREG: return Kind::kRegular;
    case S_IFDIR: return Kind::kDirectory;
    default: return Kind::kOther;
  }
}

// An output name pict2png can write: standard output, a device, or a file
// whose extension names a format (or has none: PNG).
std::string CheckOutputName(const std::string& name) {
  if (name == "-" || KindOf(name) == Kind::kOther) return {};
  const std::string ext = Extension(name);
  if (ext.empty() || WritableExtension(ext)) return {};
  return "cannot write " + ext + " files: the output formats are png, ppm, pgm, pbm and pnm";
}

bool ParseNumber(const char* text, int low, int high, int* value) {
  const char* end = text + std::strlen(text);
  int v = 0;
  const auto [at, error] = std::from_chars(text, end, v);
  if (error != std::errc() || at != end || at == text || v < low || v > high) return false;
  *value = v;
  return true;
}

enum LongOnly { kFast = 256, kBest, kThreads, kList, kId, kInfo, kJson, kStrict, kPauseEvery };

// Returns an empty string on success, else what is wrong.
std::string Parse(int argc, char** argv, CommandLine* cl) {
  static const option kOptions[] = {
      {"output", required_argument, nullptr, 'o'},   {"output-dir", required_argument, nullptr, 'd'},
      {"format", required_argument, nullptr, 'f'},   {"type", required_argument, nullptr, 't'},
      {"library", required_argument, nullptr, 'l'},  {"quiet", no_argument, nullptr, 'q'},
      {"verbose", no_argument, nullptr, 'v'},        {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},        {"fast", no_argument, nullptr, kFast},
      {"best", no_argument, nullptr, kBest},         {"threads", required_argument, nullptr, kThreads},
      {"list", no_argument, nullptr, kList},         {"id", required_argument, nullptr, kId},
      {"info", no_argument, nullptr, kInfo},         {"json", no_argument, nullptr, kJson},
      {"strict", no_argument, nullptr, kStrict},     {"pause-every", required_argument, nullptr, kPauseEvery},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;
  optind = 1;
  int n = 0;
  for (;;) {
    const int c = getopt_long(argc, argv, ":o:d:f:t:l:qvhV123456789", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'o': cl->output = optarg; break;
      case 'd': cl->outputDir = optarg; break;
      case 'f':
        if (!FormatFromName(Lower(optarg), &cl->format)) return "--format takes png, ppm, pgm, pbm or pnm";
        cl->formatGiven = true;
        break;
      case 't': {
        const std::string v = Lower(optarg);
        if (v == "1510" || v == "v1") cl->conversion.forcedFileId = 1510;
        else if (v == "1506" || v == "v2") cl->conversion.forcedFileId = 1506;
        else if (v == "5004" || v == "bare") cl->conversion.forcedFileId = 5004;
        else return "--type takes v1 (1510), v2 (1506) or bare (5004)";
        break;
      }
      case 'l': cl->library = optarg; break;
      case 'q': cl->quiet = true; break;
      case 'v': cl->verbose = true; break;
      case 'h': cl->help = true; break;
      case 'V': cl->version = true; break;
      case kFast: cl->conversion.encoder.level = 1; break;
      case kBest: cl->conversion.encoder.level = 9; break;
      case kThreads:
        if (!ParseNumber(optarg, 0, 1024, &n)) return "--threads takes a count from 0 to 1024";
        cl->conversion.encoder.threads = static_cast<unsigned>(n);
        break;
      case kList: cl->list = true; break;
      case kId:
        if (!ParseNumber(optarg, -32768, 32767, &n)) return "--id takes a resource id from -32768 to 32767";
        cl->idGiven = true;
        cl->id = n;
        break;
      case kInfo: cl->conversion.infoOnly = true; break;
      case kJson: cl->json = true; break;
      case kStrict: cl->conversion.strict = true; break;
      case kPauseEvery:
        if (!ParseNumber(optarg, 1, 1000000, &n)) return "--pause-every takes a count of lines from 1";
        cl->conversion.pauseEvery = n;
        break;
      case ':': {
        const std::string arg = argv[optind - 1];
        if (arg.compare(0, 2, "--") == 0) return arg.substr(0, arg.find('=')) + " needs a value";
        return std::string("-") + static_cast<char>(optopt) + " needs a value";
      }
      case '?':
        if (optopt != 0) return std::string("unknown option -") + static_cast<char>(optopt);
        return "unknown option " + std::string(argv[optind - 1]);
      default:
        if (c >= '1' && c <= '9') {
          cl->conversion.encoder.level = c - '0';
          break;
        }
        return "unknown option";
    }
  }
  // getopt_long has moved the names behind the options, "--" aside.
  for (int i = optind; i < argc; ++i) cl->names.push_back(argv[i]);
  if (cl->json && !cl->conversion.infoOnly) return "--json goes with --info";
  return {};
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  // An AppleDouble file is named for the file it accompanies.
  if (base.size() > 2 && base.compare(0, 2, "._") == 0) base = base.substr(2);
  return base;
}

// The default output for `input` (with `suffix`, "-128" for a resource).
std::string DefaultOutput(std::string input, const CommandLine& cl, OutputFormat format,
                          const std::string& suffix = {}) {
  // A file's resource fork as macOS names it: the output goes beside the file.
  static const std::string kNamedFork = "/..namedfork/rsrc";
  if (input.size() > kNamedFork.size() && input.compare(input.size() - kNamedFork.size(), kNamedFork.size(), kNamedFork) == 0) {
    input.resize(input.size() - kNamedFork.size());
  }
  const std::size_t slash = input.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? std::string() : input.substr(0, slash + 1);
  if (!cl.outputDir.empty()) {
    dir = cl.outputDir;
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  }
  std::string out = dir + BaseName(input) + suffix + FormatExtension(format);
  if (out == input) out = input + FormatExtension(format);  // never over the input
  return out;
}

std::string SameFileKey(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

OutputFormat FormatFor(const std::string& output, const CommandLine& cl) {
  if (cl.formatGiven) return cl.format;
  if (output == "-") return OutputFormat::kPnm;
  OutputFormat f = OutputFormat::kPng;
  const std::string ext = Extension(output);
  if (!ext.empty()) FormatFromName(ext.substr(1), &f);
  return f;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "pict2png: %s (try --help)\n", message.c_str());
  return static_cast<int>(Status::kUsage);
}

bool ReadAll(std::FILE* in, std::vector<std::uint8_t>* bytes) {
  std::uint8_t buffer[65536];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
    bytes->insert(bytes->end(), buffer, buffer + n);
    if (n < sizeof buffer) return !std::ferror(in);
  }
}

// Files below this size that do not start as a picture are read whole to
// look for a container in them.
constexpr std::uintmax_t kContainerLimit = 256u << 20;

struct Counts {
  unsigned converted = 0, failed = 0, warned = 0;
};

class Run {
 public:
  Run(const CommandLine& cl, const pict2png::FilterEntries& filter) : cl_(cl), filter_(filter) {}

  // One named input, to `output` (empty: the default name).
  void Input(const std::string& name, const std::string& output);
  Status worst() const { return worst_; }
  const Counts& counts() const { return counts_; }
  unsigned pictures() const { return counts_.converted + counts_.failed; }

 private:
  void Error(const std::string& name, Status status, const std::string& message) {
    std::fprintf(stderr, "pict2png: %s: %s\n", name.c_str(), message.c_str());
    worst_ = pict2png::Worse(worst_, status);
  }
  void Picture(const std::string& name, const pict2png::PictureSource& source, const std::string& output,
               std::int16_t forcedFileId);
  void Container(const std::string& name, const pict2png::ContainerContents& c, const std::string& output);
  void List(const std::string& name, const pict2png::ContainerContents& c);

  const CommandLine& cl_;
  const pict2png::FilterEntries& filter_;
  Status worst_ = Status::kOk;
  Counts counts_;
  bool firstInfo_ = true;
  std::set<std::string> written_;
};

void Run::Picture(const std::string& name, const pict2png::PictureSource& source, const std::string& output,
                  std::int16_t forcedFileId) {
  pict2png::ConversionOptions options = cl_.conversion;
  options.forcedFileId = forcedFileId;
  options.output = output;
  options.format = FormatFor(output, cl_);
  if (!options.infoOnly && output != "-" && KindOf(output) != Kind::kOther) {
    if (!written_.insert(SameFileKey(output)).second) {
      ++counts_.failed;
      Error(name, Status::kUsage, "would overwrite " + output + ", written earlier in this run");
      return;
    }
  }
  pict2png::ConversionReport report;
  std::string why;
  const Status status = pict2png::ConvertPicture(filter_, source, options, &report, &why);
  if (options.infoOnly && status != Status::kFileError) {
    if (cl_.json) {
      std::fputs(pict2png::DescribePictureJson(name, report, cl_.verbose).c_str(), stdout);
    } else {
      std::printf("%s%s", firstInfo_ ? "" : "\n", pict2png::DescribePicture(name, report, cl_.verbose).c_str());
    }
    firstInfo_ = false;
  }
  if (status == Status::kOk || (status == Status::kCorrupt && report.wrote)) {
    ++counts_.converted;
  } else {
    ++counts_.failed;
  }
  if (status != Status::kOk) Error(name, status, why);
  const bool warned = !report.warnings.empty() && status != Status::kStrictWarning;
  if (warned) ++counts_.warned;
  if (!cl_.quiet && warned && !options.infoOnly) {
    for (const std::string& w : report.warnings) std::fprintf(stderr, "pict2png: %s: warning: %s\n", name.c_str(), w.c_str());
  }
  if (cl_.verbose && !options.infoOnly && report.scanned) {
    const PictureScan& s = report.scan;
    std::fprintf(stderr, "pict2png: %s: version %d, %u bytes, %s, %u band%s, filter result %d%s%s\n", name.c_str(),
                 s.version, report.fileSize, pict2png::DeliveredKind(report).c_str(), s.bands, s.bands == 1 ? "" : "s",
                 report.openResult != 0 ? report.openResult : report.lastReadResult, report.wrote ? " -> " : "",
                 report.wrote ? (output == "-" ? "standard output" : output.c_str()) : "");
  }
}

void Run::List(const std::string& name, const pict2png::ContainerContents& c) {
  std::printf("%s: %s, %zu 'PICT' resource%s%s\n", name.c_str(), pict2png::ContainerKindName(c.kind), c.pictures.size(),
              c.pictures.size() == 1 ? "" : "s", c.hasDataFork ? ", and a data fork" : "");
  for (const pict2png::PictResource& p : c.pictures) {
    if (cl_.idGiven && p.id != cl_.id) continue;
    std::string kind;
    if (!p.error.empty()) {
      kind = "cannot be delivered: " + p.error;
    } else {
      pict2png::HostFile file;
      file.OpenMemory(p.data.data(), p.data.size());
      PictureScan s;
      if (ScanPicture(&file, 5004, &s) && s.version != 0) {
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
    }
    std::printf("  id %d  name \"%s\"  %u bytes  %s\n", p.id, p.name.c_str(), p.storedSize, kind.c_str());
  }
}

void Run::Container(const std::string& name, const pict2png::ContainerContents& c, const std::string& output) {
  if (!c.error.empty() && c.pictures.empty() && !c.hasDataFork) {
    ++counts_.failed;
    Error(name, Status::kFileError, std::string("a broken ") + pict2png::ContainerKindName(c.kind) + " file: " + c.error);
    return;
  }
  if (cl_.list) {
    List(name, c);
    if (!c.error.empty()) Error(name, Status::kFileError, c.error);
    return;
  }
  // Which pictures to convert, each with its output name.
  struct Item {
    std::string label;
    const std::vector<std::uint8_t>* bytes;
    std::string suffix;
    const pict2png::PictResource* resource;
  };
  std::vector<Item> items;
  if (c.hasDataFork && !cl_.idGiven) {
    std::uint8_t head[pict2png::kDetectBytes] = {};
    const std::size_t n = std::min(sizeof head, c.dataFork.size());
    std::copy(c.dataFork.begin(), c.dataFork.begin() + static_cast<std::ptrdiff_t>(n), head);
    if (pict2png::DetectFileType(head, n).recognised) items.push_back({name, &c.dataFork, "", nullptr});
  }
  for (const pict2png::PictResource& p : c.pictures) {
    if (cl_.idGiven && p.id != cl_.id) continue;
    items.push_back({name + " 'PICT' " + std::to_string(p.id) + (p.name.empty() ? "" : " \"" + p.name + "\""), &p.data,
                     "-" + std::to_string(p.id), &p});
  }
  if (items.empty()) {
    ++counts_.failed;
    const std::string what = std::string("a ") + pict2png::ContainerKindName(c.kind) + " file";
    Error(name, Status::kNoBitmap,
          cl_.idGiven ? what + " with no 'PICT' resource of id " + std::to_string(cl_.id)
                      : what + " with no 'PICT' resource" + (c.hasDataFork ? " and no PICT data fork" : ""));
    return;
  }
  if (!output.empty() && items.size() > 1) {
    ++counts_.failed;
    Error(name, Status::kUsage, "holds " + std::to_string(items.size()) + " pictures for one output; pick one with --id");
    return;
  }
  for (const Item& item : items) {
    if (item.resource != nullptr && !item.resource->error.empty()) {
      ++counts_.failed;
      Error(item.label, Status::kNoBitmap, item.resource->error);
      continue;
    }
    pict2png::PictureSource source;
    source.inMemory = true;
    source.bytes = item.bytes->data();
    source.size = item.bytes->size();
    std::string out = output;
    if (out.empty()) {
      out = DefaultOutput(name == kStdinName ? std::string("stdin") : name, cl_, FormatFor("x.png", cl_), item.suffix);
    }
    // Resources hold the picture without its file header.
    Picture(item.label, source, out, item.resource != nullptr ? std::int16_t{5004} : std::int16_t{0});
  }
  if (!c.error.empty()) Error(name, Status::kFileError, c.error);
}

void Run::Input(const std::string& name, const std::string& output) {
  const bool fromStdin = name == "-";
  const std::string shown = fromStdin ? kStdinName : name;
  std::vector<std::uint8_t> bytes;
  bool inMemory = false;
  bool plainPicture = false;  // the file starts as a picture (perhaps behind MacBinary)
  if (fromStdin) {
    if (!ReadAll(stdin, &bytes)) {
      ++counts_.failed;
      Error(shown, Status::kFileError, std::string("cannot read: ") + std::strerror(errno));
      return;
    }
    inMemory = true;
  } else if (KindOf(name) == Kind::kRegular) {
    // A file that starts as a plain picture is streamed; anything else small
    // enough is read whole to look for a container.
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f != nullptr) {
      std::uint8_t head[pict2png::kDetectBytes] = {};
      const std::size_t n = std::fread(head, 1, sizeof head, f);
      const pict2png::FileType t = pict2png::DetectFileType(head, n);
      plainPicture = t.recognised;
      std::error_code ec;
      const std::uintmax_t size = std::filesystem::file_size(name, ec);
      if ((!t.recognised || t.macBinary) && !ec && size <= kContainerLimit && cl_.conversion.forcedFileId == 0) {
        std::rewind(f);
        inMemory = ReadAll(f, &bytes);
        if (!inMemory) bytes.clear();
      }
      std::fclose(f);
    }
  }
  const std::string out = !output.empty() ? output : fromStdin ? std::string("-") : std::string();
  if (inMemory && cl_.conversion.forcedFileId == 0) {
    pict2png::ContainerContents contents;
    if (fromStdin) {
      std::uint8_t head[pict2png::kDetectBytes] = {};
      const std::size_t n = std::min(sizeof head, bytes.size());
      std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), head);
      plainPicture = pict2png::DetectFileType(head, n).recognised;
    }
    // A MacBinary picture without resources is read as before, headers and all.
    if (pict2png::ReadContainer(bytes.data(), bytes.size(), &contents) &&
        !(plainPicture && contents.pictures.empty() && contents.error.empty() && !cl_.list)) {
      Container(shown, contents, out);
      return;
    }
  }
  if (cl_.list) {
    std::printf("%s: not a container (no resource fork)\n", shown.c_str());
    return;
  }
  pict2png::PictureSource source;
  source.path = name;
  if (inMemory) {
    source.inMemory = true;
    source.bytes = bytes.data();
    source.size = bytes.size();
  }
  Picture(shown, source, out.empty() ? DefaultOutput(name, cl_, FormatFor("x.png", cl_)) : out,
          cl_.conversion.forcedFileId);
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine cl;
  const std::string wrong = Parse(argc, argv, &cl);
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
      std::printf("filter library %s, built %.11s %.8s\n", filter.path().c_str(), date, time);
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
  } else if (cl.names.size() == 2 && converting) {
    const std::string& second = cl.names[1];
    const std::string ext = Extension(second);
    const Kind kind = KindOf(second);
    const bool isOutput = second == "-" || kind == Kind::kOther || WritableExtension(ext) ||
                          (kind == Kind::kMissing && !IsPictExtension(ext));
    if (isOutput) {
      jobs.emplace_back(cl.names[0], second);
    } else {
      for (const std::string& name : cl.names) jobs.emplace_back(name, std::string());
    }
  } else {
    for (const std::string& name : cl.names) jobs.emplace_back(name, std::string());
  }
  if (std::count_if(jobs.begin(), jobs.end(), [](const auto& job) { return job.first == "-"; }) > 1) {
    return Fail("standard input can be read only once");
  }
  if (converting) {
    std::vector<std::pair<std::string, std::string>> seen;  // output key, input
    for (const auto& [input, output] : jobs) {
      if (!output.empty()) {
        const std::string bad = CheckOutputName(output);
        if (!bad.empty()) return Fail(bad);
        continue;
      }
      if (input == "-") continue;
      const std::string key = SameFileKey(DefaultOutput(input, cl, FormatFor("x.png", cl)));
      for (const auto& [otherKey, other] : seen) {
        if (otherKey == key) {
          return Fail(other + " and " + input + " would both write " + DefaultOutput(input, cl, FormatFor("x.png", cl)) +
                      "; convert them into different directories or one at a time with -o");
        }
      }
      seen.emplace_back(key, input);
    }
    if (!cl.outputDir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(cl.outputDir, ec);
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

  Run run(cl, filter);
  for (const auto& [input, output] : jobs) run.Input(input, output);
  Status worst = run.worst();
  if (std::fflush(stdout) != 0 && worst == Status::kOk) {
    std::fprintf(stderr, "pict2png: cannot write standard output\n");
    worst = Status::kFileError;
  }
  if (!cl.quiet && converting && run.pictures() > 1) {
    const Counts& c = run.counts();
    std::fprintf(stderr, "pict2png: %u converted, %u failed, %u with warnings\n", c.converted, c.failed, c.warned);
  }
  return static_cast<int>(worst);
}
