// Output names: which extensions name which format, what kind of thing a
// path is, and the default output of an input.
#pragma once

#include <string>

#include "pict2png/command_line.h"
#include "pict2png/image_writer.h"

namespace pict2png {

std::string Lower(std::string s);
// The extension with its dot, lower-case; empty for none (and for dot files).
std::string Extension(const std::string& path);
bool FormatFromName(const std::string& name, OutputFormat* format);
const char* FormatExtension(OutputFormat f);
// .pict, .pct, .pic, or none.
bool IsPictExtension(const std::string& ext);
// An extension that names a format pict2png writes.
bool WritableExtension(const std::string& ext);

enum class Kind { kMissing, kRegular, kDirectory, kOther };
Kind KindOf(const std::string& path);
// "-", or a device name that is this process's standard output: each follows
// the rules of "-" (netpbm by default, no binary to a terminal).
bool IsStandardOutput(const std::string& name);

// Empty when pict2png can write `name`, else why not.
std::string CheckOutputName(const std::string& name);

// The input's name without directory and extension (and without the ._ of
// an AppleDouble file).
std::string BaseName(const std::string& path);
// The default output for `input` (with `suffix`, "-128" for a resource).
std::string DefaultOutput(std::string input, const CommandLine& cl, OutputFormat format,
                          const std::string& suffix = {});
// One key per file, whatever the spelling (links, "..", ./): two names
// of the same file, existing or still to be written, give the same key.
std::string SameFileKey(const std::string& path);
// The key of the name alone, by its directory's identity, whether or not
// the file exists: it stays the same when the file is written or replaced,
// as SameFileKey's, which goes by the file's identity once it exists, does
// not.
std::string SameNameKey(const std::string& path);
// The format an output gets: --format, else by its name.
OutputFormat FormatFor(const std::string& output, const CommandLine& cl);

}  // namespace pict2png
