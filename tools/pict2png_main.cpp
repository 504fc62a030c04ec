// pict2png: converts the first bitmap of PICT pictures to PNG (or netpbm)
// through the filter library, loaded at run time as any host loads it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exit_status.h"
#include "file_system.h"
#include "filter_entries.h"
#include "picture_conversion.h"

namespace {

using pict2png::OutputFormat;
using pict2png::Status;

const char kUsage[] =
    "usage: pict2png [options] INPUT [OUTPUT]\n"
    "       pict2png [options] INPUT INPUT...\n"
    "\n"
    "Converts the first bitmap of each PICT picture to an image file. OUTPUT\n"
    "defaults to INPUT with .png; '-' writes to standard output (netpbm unless\n"
    "--format says otherwise). A second name counts as OUTPUT when it is '-' or\n"
    "ends in .png, .ppm, .pgm, .pbm or .pnm; otherwise every name is an input,\n"
    "each written to its own file.\n"
    "\n"
    "options:\n"
    "  -o, --output FILE      write to FILE (one input only)\n"
    "  -d, --output-dir DIR   write the default output names into DIR\n"
    "  -f, --format FMT       png, ppm, pgm, pbm or pnm (default: by OUTPUT's\n"
    "                         extension, else png)\n"
    "  -t, --type N           file type: 1510 (version 1 with file header), 1506\n"
    "                         (version 2 with file header), 5004 (no header);\n"
    "                         default: detected from the file\n"
    "      --info             print what the filter reported; write no image\n"
    "      --pause-every N    stop at every N-th scan-line break, save the reading\n"
    "                         position, read a line ahead, restore it and go on\n"
    "  -1 ... -9              PNG compression, fastest to smallest (default 6);\n"
    "      --fast, --best     the same as -1 and -9\n"
    "      --threads N        compress PNG on N threads (default: one per core,\n"
    "                         at most 16)\n"
    "  -l, --library PATH     the filter library (default: beside the program,\n"
    "                         its lib directory, or the build tree)\n"
    "  -h, --help             show this help\n"
    "  -V, --version          show the version\n"
    "\n"
    "exit status: 0 success, 2 usage, 3 no bitmap the filter can deliver,\n"
    "4 corrupt bitmap data, 5 unreadable input or unwritable output, 6 out of\n"
    "memory, 7 filter library unusable, 8 filter misbehaved; with several\n"
    "inputs, the largest.\n";

struct CommandLine {
  std::string library;
  std::string output, outputDir;
  bool formatGiven = false;
  OutputFormat format = OutputFormat::kPng;
  pict2png::ConversionOptions conversion;
  std::vector<std::string> names;
  bool help = false, version = false;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Extension(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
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

bool LooksLikeOutput(const std::string& name) {
  OutputFormat ignored;
  const std::string ext = Extension(name);
  return name == "-" || (!ext.empty() && FormatFromName(ext.substr(1), &ignored));
}

bool ParseCount(const char* text, int* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > 1000000) return false;
  *value = static_cast<int>(v);
  return true;
}

// Returns an empty string on success, else what is wrong.
std::string Parse(int argc, char** argv, CommandLine* cl) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      cl->names.push_back(arg);
      continue;
    }
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      cl->help = true;
    } else if (arg == "-V" || arg == "--version") {
      cl->version = true;
    } else if (arg == "--info") {
      cl->conversion.infoOnly = true;
    } else if (arg == "-l" || arg == "--library") {
      if (!value(&cl->library)) return arg + " needs a path";
    } else if (arg == "-o" || arg == "--output") {
      if (!value(&cl->output)) return arg + " needs a file name";
    } else if (arg == "-d" || arg == "--output-dir") {
      if (!value(&cl->outputDir)) return arg + " needs a directory";
    } else if (arg == "-f" || arg == "--format") {
      if (!value(&v) || !FormatFromName(Lower(v), &cl->format)) return arg + " takes png, ppm, pgm, pbm or pnm";
      cl->formatGiven = true;
    } else if (arg == "-t" || arg == "--type") {
      if (!value(&v) || (v != "1510" && v != "1506" && v != "5004")) return arg + " takes 1510, 1506 or 5004";
      cl->conversion.forcedFileId = static_cast<std::int16_t>(std::atoi(v.c_str()));
    } else if (arg.size() == 2 && arg[1] >= '1' && arg[1] <= '9') {
      cl->conversion.encoder.level = arg[1] - '0';
    } else if (arg == "--fast" || arg == "--best") {
      cl->conversion.encoder.level = arg == "--fast" ? 1 : 9;
    } else if (arg == "--threads") {
      int threads = 0;
      if (!value(&v) || !ParseCount(v.c_str(), &threads) || threads > 1024) {
        return arg + " takes a count from 1 to 1024";
      }
      cl->conversion.encoder.threads = static_cast<unsigned>(threads);
    } else if (arg == "--pause-every") {
      if (!value(&v) || !ParseCount(v.c_str(), &cl->conversion.pauseEvery)) {
        return arg + " takes a count of lines from 1";
      }
    } else {
      return "unknown option " + arg;
    }
  }
  return {};
}

std::string DefaultOutput(const std::string& input, const CommandLine& cl, OutputFormat format) {
  const std::size_t slash = input.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? std::string() : input.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  if (!cl.outputDir.empty()) {
    dir = cl.outputDir;
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  }
  std::string out = dir + base + FormatExtension(format);
  if (out == input) out = input + FormatExtension(format);  // never over the input
  return out;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "pict2png: %s (try --help)\n", message.c_str());
  return static_cast<int>(Status::kUsage);
}

}  // namespace

int main(int argc, char** argv) {
  pict2png::SetBinaryMode(stdin);  // a picture on standard input is bytes, not text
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
  if (cl.names.empty()) return Fail("no input picture named");

  // Pair the names with their outputs.
  std::vector<std::pair<std::string, std::string>> jobs;
  if (!cl.output.empty()) {
    if (cl.names.size() != 1) return Fail("--output takes exactly one input");
    jobs.emplace_back(cl.names[0], cl.output);
  } else if (cl.names.size() == 2 && LooksLikeOutput(cl.names[1])) {
    jobs.emplace_back(cl.names[0], cl.names[1]);
  } else {
    for (const std::string& name : cl.names) {
      if (name == "-") return Fail("'-' names standard output, which only a single input can have");
      jobs.emplace_back(name, std::string());
    }
  }
  if (!filter.Load(cl.library, &message)) {
    std::fprintf(stderr, "pict2png: %s\n", message.c_str());
    return static_cast<int>(Status::kLibrary);
  }

  Status worst = Status::kOk;
  bool firstReport = true;
  for (auto& [input, output] : jobs) {
    pict2png::ConversionOptions options = cl.conversion;
    options.format = cl.format;
    if (!output.empty() && !cl.formatGiven) {
      if (output == "-") {
        options.format = OutputFormat::kPnm;
      } else {
        const std::string ext = Extension(output);
        if (ext.empty() || !FormatFromName(ext.substr(1), &options.format)) options.format = OutputFormat::kPng;
      }
    }
    options.output = output.empty() ? DefaultOutput(input, cl, options.format) : output;

    pict2png::ConversionReport report;
    std::string why;
    const Status status = pict2png::ConvertPicture(filter, input, options, &report, &why);
    if (options.infoOnly && status != Status::kFileError) {
      std::printf("%s%s", firstReport ? "" : "\n", pict2png::FormatReport(input, report).c_str());
      firstReport = false;
    }
    if (status != Status::kOk) std::fprintf(stderr, "pict2png: %s: %s\n", input.c_str(), why.c_str());
    worst = pict2png::Worse(worst, status);
  }
  if (std::fflush(stdout) != 0 && worst == Status::kOk) {
    std::fprintf(stderr, "pict2png: cannot write standard output\n");
    worst = Status::kFileError;
  }
  return static_cast<int>(worst);
}
