#include "pict2png/command_line.h"

#include <getopt.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "pict2png/output_names.h"

namespace pict2png {

const char kUsage[] =
    "usage: pict2png [options] INPUT [OUTPUT]\n"
    "       pict2png [options] INPUT INPUT...\n"
    "       ... | pict2png [options] [-] [OUTPUT]\n"
    "\n"
    "Converts each PICT picture to an image file, and every 'PICT' resource of\n"
    "AppleDouble, resource-fork, MacBinary and BinHex 4.0 files (recognised by\n"
    "their structure) to NAME-ID.png. A picture that holds one bitmap and\n"
    "nothing else gives that bitmap as it is stored; any other picture is drawn\n"
    "whole (bitmaps, QuickTime images, shapes, text) by the renderer.\n"
    "\n"
    "Output:\n"
    "  OUTPUT defaults to INPUT with .png. A second name is OUTPUT unless it names\n"
    "  a PICT picture (or a container) or has a PICT extension (.pict .pct .pic);\n"
    "  an existing directory takes the output, an existing OUTPUT is replaced.\n"
    "  '-' as INPUT (or no INPUT, when standard input is not a terminal) reads\n"
    "  standard input and writes standard output; '-' as OUTPUT is standard\n"
    "  output, netpbm there unless --format says otherwise (not to a terminal\n"
    "  unless -o - says so). An output that is an input, or that two inputs would\n"
    "  write, is refused before anything is converted.\n"
    "  -o, --output=FILE      write to FILE (one input only)\n"
    "  -d, --output-dir=DIR   write the default output names into DIR (created\n"
    "                         when missing; not with -o or standard input)\n"
    "  -n, --no-clobber       never replace an existing file\n"
    "  -f, --format=FMT       png, ppm, pgm, pbm, pnm, svg or pdf (default: by\n"
    "                         OUTPUT's extension, else png)\n"
    "  -1 ... -9              PNG compression level, 1 fastest, 9 smallest\n"
    "                         (default 6)\n"
    "      --fast, --best     the same as -1 and -9\n"
    "      --threads=N        work on up to N threads, N from 1 to 1024 (default:\n"
    "                         one per core): several inputs convert that many at\n"
    "                         once (no more than the cores), each PNG compressed\n"
    "                         on N divided by that many; one input's PNG on up to\n"
    "                         N (more than 16 run as 16); 1: one input after another\n"
    "                         (on Windows inputs always go one after another)\n"
    "\n"
    "Drawing:\n"
    "      --render           draw every picture with the renderer\n"
    "      --first-bitmap     give the first bitmap only, as stored (refuses a\n"
    "                         picture without one)\n"
    "      --dpi=N            draw at N dots per inch (default: the finest at\n"
    "                         which some bitmap is drawn one to one, else 72)\n"
    "      --scale=F          draw at F device pixels per picture point\n"
    "                         (--dpi=72F); --dpi and --scale draw the picture\n"
    "      --background=COLOR the canvas: #rrggbb, #rrggbbaa or a name (white,\n"
    "                         black, red, green, blue, cyan, magenta, yellow,\n"
    "                         gray, transparent: RGBA output); default white;\n"
    "                         given, the picture is drawn\n"
    "      --max-pixels=N     refuse a canvas of more than N pixels (default\n"
    "                         67108864, 2^26)\n"
    "      --print            draw as a PostScript printer read the picture:\n"
    "                         follow its picture comments (smoothed polygons,\n"
    "                         turned text) and draw pattern mode 23; by\n"
    "                         default, as QuickDraw drew it on a screen, the\n"
    "                         comments' stand-ins are drawn and mode 23 is not\n"
    "  A drawn picture is written as RGB, or as a palette PNG when it has at\n"
    "  most 256 colours; its pHYs gives the resolution drawn at.\n"
    "  SVG and PDF (by --format or OUTPUT's .svg or .pdf) are always drawn by\n"
    "  the renderer, shapes as paths and text as text; the page is the picture\n"
    "  frame at 72 points an inch, so --dpi and --scale are refused with them\n"
    "  (as is --first-bitmap); --background and --print apply.\n"
    "\n"
    "Input:\n"
    "  -t, --type=TYPE        file type: v1 or 1510 (version 1 with file header),\n"
    "                         v2 or 1506 (version 2 with file header), bare or\n"
    "                         5004 (no header); default: detected from the file\n"
    "      --list             list a container's 'PICT' resources (id, name, size,\n"
    "                         kind), or a document's pictures (number, locator);\n"
    "                         convert nothing\n"
    "      --id=N             convert only the resource with id N, or a document's\n"
    "                         picture number N\n"
    "      --id=LOCATOR       convert only the document picture at LOCATOR, as\n"
    "                         --list shows it (\"Pictures/1234\", \"\\pict 3\")\n"
    "\n"
    "Reports:\n"
    "      --info             describe each picture (type, version, frame,\n"
    "                         resolution, bitmap, what else it holds); no image\n"
    "      --json             with --info or --list: one JSON object per input\n"
    "  -q, --quiet            print errors only\n"
    "  -v, --verbose          per-file details; with --info, the filter's record\n"
    "                         (of -q and -v, the later wins)\n"
    "      --strict           a warning fails the conversion and leaves no output\n"
    "  -h, --help             show this help\n"
    "  -V, --version          show the version\n"
    "  --                     end of options\n"
    "\n"
    "Warnings (on standard error; the image is still written): what the\n"
    "renderer could not draw, per kind (shapes, text, a QuickTime codec it\n"
    "lacks, a picture that stops early); with --first-bitmap, what the picture\n"
    "holds beside the bitmap; the data ends inside the bitmap (rows left blank).\n"
    "Blank is white, in every kind of picture. Corrupt picture data keeps what\n"
    "was decoded or drawn before it, the rest blank (exit status 4, drawn or\n"
    "not; with --strict no output); rows whose runs miss their byte count are\n"
    "corrupt too, the image kept as delivered.\n"
    "\n"
    "Exit status: 0 success, 1 a warning under --strict, 2 usage, 3 nothing to\n"
    "convert (not a picture, no bitmap the filter can deliver, a canvas over\n"
    "--max-pixels; the message names the cause), 4 corrupt bitmap data,\n"
    "5 unreadable input or unwritable output, 6 out of memory, 7 filter library\n"
    "unusable, 8 filter misbehaved; with several inputs, the largest.\n"
    "\n"
    "Testing:\n"
    "      --pause-every=N    stop at every N-th scan-line break, save the reading\n"
    "                         position, read a line ahead, restore it and go on\n"
    "      --leave-out-text   draw everything but text's glyphs (beside a full\n"
    "                         rendering, shows where the text's ink is)\n"
    "  -l, --library=PATH     the filter library (default: the system's search,\n"
    "                         then the program's lib directory, beside the\n"
    "                         program, or the build tree)\n";

namespace {

bool ParseNumber(const char* text, int low, int high, int* value) {
  const char* end = text + std::strlen(text);
  int v = 0;
  const auto [at, error] = std::from_chars(text, end, v);
  if (error != std::errc() || at != end || at == text || v < low || v > high) return false;
  *value = v;
  return true;
}

// "-verbose" for "--verbose": getopt would read it as -v -e -r ...
std::string SingleDashLongOption(int argc, char** argv, const option* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg.size() < 3 || arg[0] != '-' || arg[1] == '-') continue;
    const std::string word = arg.substr(1, arg.find('=') - 1);
    for (const option* o = options; o->name != nullptr; ++o) {
      if (word == o->name) return "unknown option " + arg + ": did you mean -" + arg + "?";
    }
  }
  return {};
}

enum LongOnly {
  kFast = 256, kBest, kThreads, kList, kId, kInfo, kJson, kStrict, kPauseEvery,
  kRender, kFirstBitmap, kDpi, kScale, kBackground, kMaxPixels, kPrint, kLeaveOutText,
};

bool ParseReal(const char* text, double low, double high, double* value) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(v >= low && v <= high)) return false;
  *value = v;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// #rrggbb, #rrggbbaa or one of QuickDraw's eight colours by name, or
// transparent.
bool ParseColour(const std::string& text, std::uint8_t rgba[4]) {
  static const struct {
    const char* name;
    std::uint8_t rgba[4];
  } kNames[] = {
      {"white", {255, 255, 255, 255}}, {"black", {0, 0, 0, 255}},       {"red", {255, 0, 0, 255}},
      {"green", {0, 255, 0, 255}},     {"blue", {0, 0, 255, 255}},      {"cyan", {0, 255, 255, 255}},
      {"magenta", {255, 0, 255, 255}}, {"yellow", {255, 255, 0, 255}},  {"gray", {128, 128, 128, 255}},
      {"grey", {128, 128, 128, 255}},  {"transparent", {255, 255, 255, 0}},
  };
  for (const auto& n : kNames) {
    if (text == n.name) {
      std::memcpy(rgba, n.rgba, 4);
      return true;
    }
  }
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  std::uint8_t v[4] = {0, 0, 0, 255};
  for (std::size_t i = 1; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    v[(i - 1) / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  std::memcpy(rgba, v, 4);
  return true;
}

}  // namespace

std::string VectorConflict(const CommandLine& cl, OutputFormat format) {
  if (!IsVectorFormat(format)) return {};
  const std::string name = format == OutputFormat::kSvg ? "SVG" : "PDF";
  const RenderChoices& rc = cl.conversion.render;
  if (rc.draw == DrawChoice::kFirstBitmap) {
    return "--first-bitmap gives the bitmap as stored; " + name + " output is the whole picture drawn by the renderer";
  }
  if (rc.dpi > 0 || rc.scale > 0) {
    return std::string(rc.dpi > 0 ? "--dpi" : "--scale") + " sizes a canvas of pixels; " + (name == "SVG" ? "an " : "a ") +
           name + " page is the picture frame at 72 points an inch";
  }
  if (rc.leaveOutText) return std::string("--leave-out-text is for pixels, not ") + name + " output";
  return {};
}

bool ParseBackground(const std::string& text, std::uint8_t rgba[4]) { return ParseColour(Lower(text), rgba); }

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
      {"render", no_argument, nullptr, kRender},     {"first-bitmap", no_argument, nullptr, kFirstBitmap},
      {"dpi", required_argument, nullptr, kDpi},     {"scale", required_argument, nullptr, kScale},
      {"background", required_argument, nullptr, kBackground},
      {"max-pixels", required_argument, nullptr, kMaxPixels},
      {"print", no_argument, nullptr, kPrint},
      {"leave-out-text", no_argument, nullptr, kLeaveOutText},
      {"no-clobber", no_argument, nullptr, 'n'},     {nullptr, 0, nullptr, 0},
  };
  if (std::string wrong = SingleDashLongOption(argc, argv, kOptions); !wrong.empty()) return wrong;
  opterr = 0;
  optind = 1;
  int n = 0;
  for (;;) {
    const int c = getopt_long(argc, argv, ":o:d:f:t:l:qvhVn123456789", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'o': cl->output = optarg; break;
      case 'd': cl->outputDir = optarg; break;
      case 'f':
        if (!FormatFromName(Lower(optarg), &cl->format)) return "--format takes png, ppm, pgm, pbm, pnm, svg or pdf";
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
      case 'q': cl->quiet = true, cl->verbose = false; break;
      case 'v': cl->verbose = true, cl->quiet = false; break;
      case 'n': cl->noClobber = true; break;
      case 'h': cl->help = true; break;
      case 'V': cl->version = true; break;
      case kFast: cl->conversion.encoder.level = 1; break;
      case kBest: cl->conversion.encoder.level = 9; break;
      case kThreads:
        if (!ParseNumber(optarg, 1, 1024, &n)) return "--threads takes a count from 1 to 1024 (more than 16 run as 16)";
        cl->conversion.encoder.threads = static_cast<unsigned>(n);
        break;
      case kList: cl->list = true; break;
      case kId:
        cl->idGiven = true;
        if (ParseNumber(optarg, -32768, 32767, &n)) {
          cl->id = n;
        } else if (std::strpbrk(optarg, "/\\.") != nullptr) {
          cl->idLocator = optarg;  // a document's picture by where it is: "Pictures/1234", "\pict 3"
        } else {
          return "--id takes a resource id from -32768 to 32767, or a document picture's locator";
        }
        break;
      case kInfo: cl->conversion.infoOnly = true; break;
      case kJson: cl->json = true; break;
      case kStrict: cl->conversion.strict = true; break;
      case kPauseEvery:
        if (!ParseNumber(optarg, 1, 1000000, &n)) return "--pause-every takes a count of lines from 1";
        cl->conversion.pauseEvery = n;
        break;
      case kRender:
      case kFirstBitmap: {
        const DrawChoice d = c == kRender ? DrawChoice::kRender : DrawChoice::kFirstBitmap;
        if (cl->conversion.render.draw != DrawChoice::kAuto && cl->conversion.render.draw != d) {
          return "--render and --first-bitmap exclude each other";
        }
        cl->conversion.render.draw = d;
        break;
      }
      case kDpi:
        if (!ParseReal(optarg, 1, 10000, &cl->conversion.render.dpi)) return "--dpi takes a resolution from 1 to 10000";
        break;
      case kScale:
        if (!ParseReal(optarg, 0.01, 100, &cl->conversion.render.scale)) return "--scale takes a factor from 0.01 to 100";
        break;
      case kBackground:
        if (!ParseBackground(optarg, cl->conversion.render.background)) {
          return "--background takes #rrggbb, #rrggbbaa or a colour name (white, black, transparent, ...)";
        }
        cl->conversion.render.backgroundGiven = true;
        break;
      case kPrint:
        cl->conversion.render.print = true;
        break;
      case kLeaveOutText:
        cl->conversion.render.leaveOutText = true;
        break;
      case kMaxPixels: {
        const char* end = optarg + std::strlen(optarg);
        std::uint64_t v = 0;
        const auto [at, error] = std::from_chars(optarg, end, v);
        if (error != std::errc() || at != end || at == optarg || v == 0) return "--max-pixels takes a count of pixels from 1";
        cl->conversion.render.maxPixels = v;
        break;
      }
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
  if (cl->json && !cl->conversion.infoOnly && !cl->list) return "--json goes with --info or --list";
  if (!cl->outputDir.empty() && !cl->output.empty()) return "-d and -o do not go together: -o names the one output";
  const RenderChoices& rc = cl->conversion.render;
  if (rc.dpi > 0 && rc.scale > 0) return "--dpi and --scale exclude each other";
  if (rc.draw == DrawChoice::kFirstBitmap && (rc.dpi > 0 || rc.scale > 0)) {
    return "--first-bitmap gives the bitmap as stored; --dpi and --scale draw the picture";
  }
  if (rc.draw == DrawChoice::kFirstBitmap && rc.backgroundGiven) {
    return "--first-bitmap gives the bitmap as stored; --background is the canvas of a drawn picture";
  }
  if (cl->formatGiven) return VectorConflict(*cl, cl->format);
  return {};
}

}  // namespace pict2png
