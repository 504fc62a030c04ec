// Finding font files with fontconfig, once per process: the configuration is
// built on first use and every answer is kept, so engines on several threads
// share the work and never call fontconfig at the same time.
//
// The configuration is our own, not the system's: the system's font
// directories and its font caches, and none of its rules or a user's
// (docs/rendering.md, "Fonts"), so that a picture draws the same for every
// user and the start does not parse the system's dozens of rule files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace pictrender {

struct FontFile {
  std::string path;
  int index = 0;        // face in a collection
  bool bold = false;    // the file's own face is bold
  bool italic = false;  // ... is italic or oblique
};

inline bool operator==(const FontFile& a, const FontFile& b) {
  return a.path == b.path && a.index == b.index && a.bold == b.bold && a.italic == b.italic;
}

// False when fontconfig cannot be loaded or knows no scalable font.
bool FontsAvailable();

// Whether a scalable font of exactly this family is installed.
bool FamilyInstalled(const char* family);

// The installed face of `family` closest to the weight and slant asked for;
// none when the family is not installed.
std::optional<FontFile> FindFontFile(const char* family, bool bold, bool italic);

// Any scalable font, for when none of the stand-ins is installed.
std::optional<FontFile> AnyScalableFont();

// One configuration and its answers; the functions above ask the process's
// one of kOwn. kSystem, the system's whole configuration with its rules and
// the user's, is what the renderer used before and stays only for the
// tests to hold the choices to.
class FontDiscovery {
 public:
  enum class Source : std::uint8_t { kOwn, kSystem };
  explicit FontDiscovery(Source source);
  ~FontDiscovery();
  FontDiscovery(const FontDiscovery&) = delete;
  FontDiscovery& operator=(const FontDiscovery&) = delete;

  bool Available() const;
  bool FamilyInstalled(const char* family);
  std::optional<FontFile> Find(const char* family, bool bold, bool italic);
  const std::optional<FontFile>& AnyScalable() const { return anyScalable_; }

 private:
  const void* entries_ = nullptr;  // fontconfig's, from when it was made
  void* config_ = nullptr;         // FcConfig
  std::set<std::string> families_;       // scalable families installed
  std::optional<FontFile> anyScalable_;  // the first by path, for a stable choice
  std::mutex mutex_;                     // over config and cache
  std::map<std::tuple<std::string, bool, bool>, std::optional<FontFile>> cache_;
};

}  // namespace pictrender
