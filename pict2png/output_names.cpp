/*
 * Turns path strings into decisions about an output: its format, what stands at its path, its
 * default name, and whether two names mean one file. Extension feeds the format lookups, while
 * DefaultOutput joins a directory, BaseName and FormatExtension, then compares keys with the
 * input. No mutable state is shared, but KindOf and the key functions ask the file system, so an
 * answer can change once an output is written.
 */
#include "pict2png/output_names.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "host/file_system.h"

namespace pict2png {

std::string Lower(std::string s) {
  // The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
  // 127 become where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Extension(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory ("a.b/c"), and a trailing dot ("name.")
  // leaves nothing to look up.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()) return {};
  if (dot == (slash == std::string::npos ? 0 : slash + 1)) return {};  // a dot file
  return Lower(path.substr(dot));
}

bool FormatFromName(const std::string& name, OutputFormat* format) {
  static const struct {
    const char* name;
    OutputFormat format;
  } kFormats[] = {{"png", OutputFormat::kPng}, {"ppm", OutputFormat::kPpm}, {"pgm", OutputFormat::kPgm},
                  {"pbm", OutputFormat::kPbm}, {"pnm", OutputFormat::kPnm}, {"svg", OutputFormat::kSvg},
                  {"pdf", OutputFormat::kPdf}};
  for (const auto& f : kFormats) {
    if (name == f.name) {
      *format = f.format;
      return true;
    }
  }
  // *format stays untouched here; FormatFor relies on that to keep PNG for an unknown extension.
  return false;
}

const char* FormatExtension(OutputFormat f) {
  switch (f) {
    case OutputFormat::kPpm: return ".ppm";
    case OutputFormat::kPgm: return ".pgm";
    case OutputFormat::kPbm: return ".pbm";
    case OutputFormat::kPnm: return ".pnm";
    case OutputFormat::kSvg: return ".svg";
    case OutputFormat::kPdf: return ".pdf";
    case OutputFormat::kPng: break;
  }
  return ".png";
}

bool IsPictExtension(const std::string& ext) { return ext.empty() || ext == ".pict" || ext == ".pct" || ext == ".pic"; }

bool WritableExtension(const std::string& ext) {
  OutputFormat ignored;
  // The empty test must come first, since substr(1) throws on an empty string.
  return !ext.empty() && FormatFromName(ext.substr(1), &ignored);
}

Kind KindOf(const std::string& path) {
  // /dev/stdout and the like stand for whatever they are opened on.
  if (path.compare(0, 5, "/dev/") == 0) return Kind::kOther;
  std::error_code ec;
  // status follows links, so a link to a directory counts as a directory and a dangling link as
  // missing.
  const std::filesystem::file_status st = std::filesystem::status(FsPath(path), ec);
  if (ec || st.type() == std::filesystem::file_type::not_found) return Kind::kMissing;
  switch (st.type()) {
    case std::filesystem::file_type::regular: return Kind::kRegular;
    case std::filesystem::file_type::directory: return Kind::kDirectory;
    default: return Kind::kOther;
  }
}

bool IsStandardOutput(const std::string& name) {
  return name == "-" || name == "/dev/stdout" || name == "/dev/fd/1" || name == "/proc/self/fd/1";
}

// An output name pict2png can write: standard output, a device, or a file
// whose extension names a format (or has none: PNG).
std::string CheckOutputName(const std::string& name) {
  if (name == "-" || KindOf(name) == Kind::kOther) return {};
  const std::string ext = Extension(name);
  if (ext.empty() || WritableExtension(ext)) return {};
  return "cannot write " + ext + " files: the output formats are png, ppm, pgm, pbm, pnm, svg and pdf";
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  // Only the last extension goes: "a.b.pict" gives "a.b", while ".pict" stays whole because its
  // dot is at 0.
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  // An AppleDouble file is named for the file it accompanies.
  if (base.size() > 2 && base.compare(0, 2, "._") == 0) base = base.substr(2);
  return base;
}

std::string DefaultOutput(std::string input, const CommandLine& cl, OutputFormat format, const std::string& suffix) {
  // A file's resource fork as macOS names it: the output goes beside the file.
  static const std::string kNamedFork = "/..namedfork/rsrc";
  // Stripped before the directory is taken, or "photo/..namedfork/rsrc" would put its output
  // inside "photo/..namedfork/" instead of beside "photo".
  if (input.size() > kNamedFork.size() && input.compare(input.size() - kNamedFork.size(), kNamedFork.size(), kNamedFork) == 0) {
    input.resize(input.size() - kNamedFork.size());
  }
  const std::size_t slash = input.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? std::string() : input.substr(0, slash + 1);
  if (!cl.outputDir.empty()) {
    dir = cl.outputDir;
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  }
  // "pics/a.pict" with output directory "out", suffix "-128" and PNG gives "out/a-128.png".
  std::string out = dir + BaseName(input) + suffix + FormatExtension(format);
  // A picture named "a.png" converted to PNG becomes "a.png.png".
  if (SameFileKey(out) == SameFileKey(input)) out = input + FormatExtension(format);  // never over the input
  return out;
}

std::string SameFileKey(const std::string& path) {
  // A file that exists by its identity; one still to be written by its
  // directory's identity and its name, so that a link to a directory or a
  // second spelling of it gives the same key.
  FileIdentity id;
  if (IdentityOf(path, &id)) return "=" + std::to_string(id.device) + ":" + std::to_string(id.file);
  return SameNameKey(path);
}

std::string SameNameKey(const std::string& path) {
  FileIdentity id;
  const std::size_t slash = path.find_last_of("/\\");
  // For "/a.png" the slash is at 0 and the substring would be empty, so the root is named
  // explicitly.
  const std::string dir = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!name.empty() && name != "." && name != ".." && IdentityOf(dir, &id)) {
    return "=" + std::to_string(id.device) + ":" + std::to_string(id.file) + "/" + name;
  }
  std::error_code ec;
  // Reached when the directory has no identity, as when -d names one not yet created; ".." is then
  // resolved by text alone, without following links.
  const std::filesystem::path p = std::filesystem::absolute(FsPath(path), ec);
  return ec ? path : Utf8Name(p.lexically_normal());
}

OutputFormat FormatFor(const std::string& output, const CommandLine& cl) {
  // A given format wins even for "-". Callers without an output name pass "x.png", which yields
  // that format or else PNG.
  if (cl.formatGiven) return cl.format;
  if (output == "-") return OutputFormat::kPnm;
  OutputFormat f = OutputFormat::kPng;
  const std::string ext = Extension(output);
  if (!ext.empty()) FormatFromName(ext.substr(1), &f);
  return f;
}

}  // namespace pict2png
