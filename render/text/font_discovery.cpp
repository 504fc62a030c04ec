#include "render/text/font_discovery.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <vector>

#include "render/loader/library_loader.h"

#ifndef PICTRENDER_FONTCONFIG_LIBRARY
#define PICTRENDER_FONTCONFIG_LIBRARY "libfontconfig.so.1"
#endif
// The system's font directories (those its fonts.conf names, without the
// user's) and its caches; the user's cache is only a cache of the same
// directories, used where the system's is stale.
#ifndef PICTRENDER_FONT_DIRECTORIES
#define PICTRENDER_FONT_DIRECTORIES "<dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir>"
#endif
#ifndef PICTRENDER_FONT_CACHE_DIRECTORIES
#define PICTRENDER_FONT_CACHE_DIRECTORIES "<cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>"
#endif

namespace pictrender {
namespace {

#define PICTRENDER_FONTCONFIG_ENTRIES(X)                                                                    \
  X(FcConfigCreate) X(FcConfigParseAndLoadFromMemory) X(FcConfigBuildFonts) X(FcConfigDestroy)             \
  X(FcInitLoadConfigAndFonts) X(FcConfigSubstitute) X(FcDefaultSubstitute) X(FcFontList) X(FcFontMatch)    \
  X(FcFontSetDestroy) X(FcObjectSetBuild) X(FcObjectSetDestroy) X(FcPatternBuild) X(FcPatternCreate)       \
  X(FcPatternDestroy) X(FcPatternAddBool) X(FcPatternAddInteger) X(FcPatternAddString) X(FcPatternGetInteger) \
  X(FcPatternGetString) X(FcStrCmpIgnoreCase)

struct FontconfigEntries {
  PICTRENDER_FONTCONFIG_ENTRIES(PICTRENDER_ENTRY_FIELD)
};

bool Resolve(void* library, FontconfigEntries* e) { return true PICTRENDER_FONTCONFIG_ENTRIES(PICTRENDER_ENTRY_FIND); }

const FontconfigEntries* Fontconfig() {
  static LibraryEntries<FontconfigEntries> entries(PICTRENDER_FONTCONFIG_LIBRARY, Resolve);
  return entries.Get();
}

const FontconfigEntries& EntriesOf(const void* entries) { return *static_cast<const FontconfigEntries*>(entries); }

bool SameName(const FontconfigEntries& fc, const std::string& a, const char* b) {
  return fc.FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()), reinterpret_cast<const FcChar8*>(b)) == 0;
}

std::string StringOf(const FontconfigEntries& fc, FcPattern* pattern, const char* object, int n = 0) {
  FcChar8* value = nullptr;
  if (fc.FcPatternGetString(pattern, object, n, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

FontFile FileOf(const FontconfigEntries& fc, FcPattern* pattern) {
  FontFile file;
  file.path = StringOf(fc, pattern, FC_FILE);
  int index = 0;
  if (fc.FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch) file.index = index;
  int weight = FC_WEIGHT_REGULAR;
  if (fc.FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch) file.bold = weight >= FC_WEIGHT_DEMIBOLD;
  int slant = FC_SLANT_ROMAN;
  if (fc.FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch) file.italic = slant != FC_SLANT_ROMAN;
  return file;
}

// The system's font directories with its caches, and no rules: one short
// text parsed instead of fonts.conf and everything it includes. Nothing of
// the environment's (FONTCONFIG_FILE, FONTCONFIG_PATH, ~/.config/fontconfig)
// is read.
FcConfig* OwnConfig(const FontconfigEntries& fc) {
  static constexpr char kConfig[] =
      "<?xml version=\"1.0\"?><fontconfig>"
      PICTRENDER_FONT_DIRECTORIES PICTRENDER_FONT_CACHE_DIRECTORIES "</fontconfig>";
  FcConfig* config = fc.FcConfigCreate();
  if (config == nullptr) return nullptr;
  if (!fc.FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kConfig), FcTrue) ||
      !fc.FcConfigBuildFonts(config)) {
    fc.FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

}  // namespace

FontDiscovery::FontDiscovery(Source source) {
  const FontconfigEntries* fc = Fontconfig();
  entries_ = fc;
  if (fc == nullptr) return;
  FcConfig* config = source == Source::kOwn ? OwnConfig(*fc) : fc->FcInitLoadConfigAndFonts();
  config_ = config;
  if (config == nullptr) return;
  FcPattern* pattern = fc->FcPatternBuild(nullptr, FC_SCALABLE, FcTypeBool, FcTrue, nullptr);
  FcObjectSet* objects = fc->FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = (pattern && objects) ? fc->FcFontList(config, pattern, objects) : nullptr;
  std::vector<FontFile> files;
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      // Every name a face answers to (some list a localized one too).
      for (int n = 0;; ++n) {
        std::string family = StringOf(*fc, font, FC_FAMILY, n);
        if (family.empty()) break;
        families_.insert(family);
      }
      FontFile file = FileOf(*fc, font);
      if (!file.path.empty()) files.push_back(file);
    }
    fc->FcFontSetDestroy(set);
  }
  if (objects) fc->FcObjectSetDestroy(objects);
  if (pattern) fc->FcPatternDestroy(pattern);
  if (!files.empty()) {
    auto plainFirst = [](const FontFile& a, const FontFile& b) {
      return std::tie(a.bold, a.italic, a.path, a.index) < std::tie(b.bold, b.italic, b.path, b.index);
    };
    anyScalable_ = *std::min_element(files.begin(), files.end(), plainFirst);
  }
}

// The configuration is given back: fontconfig keeps blocks only it reaches
// until then, which leak checkers would report.
FontDiscovery::~FontDiscovery() {
  if (config_ != nullptr) EntriesOf(entries_).FcConfigDestroy(static_cast<FcConfig*>(config_));
}

bool FontDiscovery::Available() const { return config_ != nullptr && anyScalable_.has_value(); }

bool FontDiscovery::FamilyInstalled(const char* family) {
  if (config_ == nullptr) return false;
  const FontconfigEntries& fc = EntriesOf(entries_);
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(families_.begin(), families_.end(),
                     [&](const std::string& installed) { return SameName(fc, installed, family); });
}

std::optional<FontFile> FontDiscovery::Find(const char* family, bool bold, bool italic) {
  if (config_ == nullptr) return std::nullopt;
  const FontconfigEntries& fc = EntriesOf(entries_);
  auto* config = static_cast<FcConfig*>(config_);
  std::lock_guard<std::mutex> lock(mutex_);
  auto key = std::make_tuple(std::string(family), bold, italic);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  std::optional<FontFile> found;
  if (FcPattern* pattern = fc.FcPatternCreate()) {
    fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    fc.FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fc.FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    fc.FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    fc.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    fc.FcConfigSubstitute(config, pattern, FcMatchPattern);
    fc.FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = fc.FcFontMatch(config, pattern, &result);
    fc.FcPatternDestroy(pattern);
    if (match != nullptr) {
      // fontconfig answers with its nearest family when the one asked for
      // is missing; only the family itself will do here.
      bool sameFamily = false;
      for (int n = 0;; ++n) {
        std::string name = StringOf(fc, match, FC_FAMILY, n);
        if (name.empty()) break;
        if (SameName(fc, name, family)) {
          sameFamily = true;
          break;
        }
      }
      if (sameFamily) {
        FontFile file = FileOf(fc, match);
        if (!file.path.empty()) found = file;
      }
      fc.FcPatternDestroy(match);
    }
  }
  cache_.emplace(std::move(key), found);
  return found;
}

namespace {

FontDiscovery& Shared() {
  static FontDiscovery discovery(FontDiscovery::Source::kOwn);
  return discovery;
}

}  // namespace

bool FontsAvailable() { return Shared().Available(); }

bool FamilyInstalled(const char* family) { return Shared().FamilyInstalled(family); }

std::optional<FontFile> FindFontFile(const char* family, bool bold, bool italic) {
  return Shared().Find(family, bold, italic);
}

std::optional<FontFile> AnyScalableFont() { return Shared().AnyScalable(); }

}  // namespace pictrender
