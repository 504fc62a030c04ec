// pict2png's command line: getopt_long options into one record, and the
// help text that lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pict2png/picture_conversion.h"

namespace pict2png {

extern const char kUsage[];

struct CommandLine {
  std::string library;
  std::string output, outputDir;
  bool formatGiven = false;
  OutputFormat format = OutputFormat::kPng;
  pict2png::ConversionOptions conversion;
  std::vector<std::string> names;
  bool help = false, version = false, list = false, json = false, quiet = false, verbose = false;
  bool noClobber = false;  // an existing output is refused, not replaced
  bool idGiven = false;
  int id = 0;
  std::string idLocator;  // --id named a document's picture by its locator, not by number
};

// A --background colour, in any case: #rrggbb, #rrggbbaa, or a name (white,
// black, red, green, blue, cyan, magenta, yellow, gray, grey, transparent).
bool ParseBackground(const std::string& text, std::uint8_t rgba[4]);

// Why the options cannot write `format` (--first-bitmap, --dpi or --scale
// with SVG or PDF), or empty.
std::string VectorConflict(const CommandLine& cl, OutputFormat format);

// Fills `cl` from the arguments; an empty string on success, else what is wrong.
std::string Parse(int argc, char** argv, CommandLine* cl);

}  // namespace pict2png
