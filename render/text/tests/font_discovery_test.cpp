// The fonts found through our own configuration (the system's font
// directories and caches, none of the rule files) against those the system's
// whole configuration found, which the renderer used before: the same file
// for every family the Mac-font table can draw with, in every style; and no
// user's settings changing it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

#include "coverage_canvas.h"
#include "render/loader/library_loader.h"
#include "render/text/font_discovery.h"
#include "render/text/font_table.h"
#include "render/text/text_engine.h"

namespace {

using pictrender::FontDiscovery;
using pictrender::FontFile;

std::set<std::string> TableFamilies() {
  std::set<std::string> families(std::begin(pictrender::kFallbackFamilies), std::end(pictrender::kFallbackFamilies));
  const pictrender::ClassicFontRows all = pictrender::AllClassicFonts();
  for (std::size_t i = 0; i < all.count; ++i) {
    for (const char* family : all.rows[i].freeFamilies) {
      if (family != nullptr) families.insert(family);
    }
  }
  return families;
}

std::string Describe(const std::optional<FontFile>& f) {
  if (!f) return "none";
  return f->path + "#" + std::to_string(f->index) + (f->bold ? " bold" : "") + (f->italic ? " italic" : "");
}

// Every answer the engine can ask for, one line each.
std::vector<std::string> Answers(FontDiscovery& d) {
  std::vector<std::string> lines;
  for (const std::string& family : TableFamilies()) {
    lines.push_back(family + (d.FamilyInstalled(family.c_str()) ? ": installed" : ": missing"));
    for (const bool bold : {false, true}) {
      for (const bool italic : {false, true}) {
        lines.push_back(family + (bold ? " bold" : "") + (italic ? " italic" : "") + ": " +
                        Describe(d.Find(family.c_str(), bold, italic)));
      }
    }
  }
  lines.push_back("any scalable: " + Describe(d.AnyScalable()));
  return lines;
}

// HOME, FONTCONFIG_FILE and XDG_CONFIG_HOME set for a test, put back after.
class Environment {
 public:
  Environment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~Environment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  static constexpr const char* kNames[] = {"HOME", "FONTCONFIG_FILE", "FONTCONFIG_PATH", "XDG_CONFIG_HOME"};
  std::vector<std::optional<std::string>> saved_;
};

std::filesystem::path TempDirectory(const char* stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// A user without settings of their own: what the system's configuration
// answers for everyone.
void PlainUser(const std::filesystem::path& home) {
  setenv("HOME", home.c_str(), 1);
  unsetenv("FONTCONFIG_FILE");
  unsetenv("FONTCONFIG_PATH");
  unsetenv("XDG_CONFIG_HOME");
}

TEST(FontDiscovery, SameChoicesAsTheSystemsWholeConfiguration) {
  Environment environment;
  const std::filesystem::path home = TempDirectory("font-home");
  ASSERT_FALSE(home.empty());
  PlainUser(home);
  FontDiscovery system(FontDiscovery::Source::kSystem);
  FontDiscovery own(FontDiscovery::Source::kOwn);
  std::filesystem::remove_all(home);
  if (!system.Available()) GTEST_SKIP() << "no scalable font installed";
  ASSERT_TRUE(own.Available());
  const std::vector<std::string> expect = Answers(system);
  const std::vector<std::string> got = Answers(own);
  ASSERT_EQ(got.size(), expect.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expect[i]);
}

// A configuration that takes DejaVu Sans and Liberation Serif's plain faces
// away and makes every DejaVu Serif asked for bold: it changes what the
// system's configuration answers, and nothing of ours.
TEST(FontDiscovery, AUsersOwnSettingsChangeNothing) {
  Environment environment;
  const std::filesystem::path home = TempDirectory("font-home");
  ASSERT_FALSE(home.empty());
  PlainUser(home);
  const std::vector<std::string> before = Answers(*std::make_unique<FontDiscovery>(FontDiscovery::Source::kOwn));
  const std::vector<std::string> systemBefore =
      Answers(*std::make_unique<FontDiscovery>(FontDiscovery::Source::kSystem));

  // The user's own file (read by the system's configuration through HOME)
  // and a whole configuration of FONTCONFIG_FILE that includes the system's.
  const std::string rules =
      "<selectfont><rejectfont><glob>*DejaVuSans.ttf</glob><glob>*LiberationSerif-Regular.ttf</glob>"
      "</rejectfont></selectfont>"
      "<match target=\"pattern\"><test name=\"family\"><string>DejaVu Serif</string></test>"
      "<edit name=\"weight\" mode=\"assign\"><const>bold</const></edit></match>";
  std::filesystem::create_directories(home / ".config" / "fontconfig");
  std::ofstream(home / ".config" / "fontconfig" / "fonts.conf") << "<?xml version=\"1.0\"?><fontconfig>" << rules
                                                                  << "</fontconfig>";
  std::ofstream(home / "rules.conf") << "<?xml version=\"1.0\"?><fontconfig>"
                                     << "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>" << rules
                                     << "</fontconfig>";
  setenv("FONTCONFIG_FILE", (home / "rules.conf").c_str(), 1);
  const std::vector<std::string> systemAfter =
      Answers(*std::make_unique<FontDiscovery>(FontDiscovery::Source::kSystem));
  const std::vector<std::string> after = Answers(*std::make_unique<FontDiscovery>(FontDiscovery::Source::kOwn));
  unsetenv("FONTCONFIG_FILE");  // the user's own file alone, by HOME
  const std::vector<std::string> afterHome = Answers(*std::make_unique<FontDiscovery>(FontDiscovery::Source::kOwn));
  std::filesystem::remove_all(home);
  if (systemBefore == systemAfter) GTEST_SKIP() << "neither DejaVu Sans nor Serif nor Liberation Serif installed";
  EXPECT_EQ(after, before);
  EXPECT_EQ(afterHome, before);
}

// Where fontconfig or FreeType is missing there is no engine, and text is
// reported as not drawn, as in a build without them.
TEST(FontDiscovery, AbsentLibrariesLeaveNoEngine) {
  for (const char* library : {PICTRENDER_FONTCONFIG_LIBRARY, PICTRENDER_FREETYPE_LIBRARY}) {
    SCOPED_TRACE(library);
    pictrender::SimulateAbsentLibrary(library);
    if (std::string(library) == PICTRENDER_FONTCONFIG_LIBRARY) {
      EXPECT_FALSE(FontDiscovery(FontDiscovery::Source::kOwn).Available());
    } else {
      EXPECT_EQ(pictrender::TextEngine::Create(), nullptr);
    }
    pictrender::ClearSimulatedAbsentLibraries();
  }
  if (!FontDiscovery(FontDiscovery::Source::kOwn).Available()) GTEST_SKIP() << "no scalable font installed";
  std::unique_ptr<pictrender::TextEngine> engine = pictrender::TextEngine::Create();
  ASSERT_NE(engine, nullptr);
  // An engine made before keeps drawing with what it was made with.
  pictrender::SimulateAbsentLibrary(PICTRENDER_FREETYPE_LIBRARY);
  pictrender::SimulateAbsentLibrary(PICTRENDER_FONTCONFIG_LIBRARY);
  pictest::CoverageCanvas canvas;
  pictrender::TextStyle style;
  style.fontNumber = 21;
  engine->Draw(style, reinterpret_cast<const std::uint8_t*>("Ink"), 3, 10, 20, 1, 0, canvas.Sink());
  EXPECT_GT(canvas.Ink(), 0);
  EXPECT_EQ(pictrender::TextEngine::Create(), nullptr);
  pictrender::ClearSimulatedAbsentLibraries();
}

}  // namespace
