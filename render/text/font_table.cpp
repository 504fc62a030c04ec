#include "render/text/font_table.h"

#include <cstddef>
#include <iterator>

namespace pictrender {
namespace {

constexpr FontEncoding kRoman = FontEncoding::kMacRoman;

// The cell widths of the fixed-pitch screen fonts at kScreenSizes (9, 10,
// 12, 14, 18, 20, 24 points); why these: docs/rendering.md, "Widths and
// advance".
constexpr std::uint8_t kMonacoCells[kScreenSizeCount] = {6, 6, 7, 8, 11, 12, 14};
constexpr std::uint8_t kCourierCells[kScreenSizeCount] = {5, 6, 7, 8, 11, 12, 14};

// Why each stand-in: docs/rendering.md, section Text.
constexpr ClassicFont kFonts[] = {
    {"Chicago", 0, {"DejaVu Sans", "Liberation Sans"}, "Arial", kRoman, true, false, 1.0, nullptr},
    {"Geneva", 3, {"DejaVu Sans", "Liberation Sans"}, "Verdana", kRoman, false, false, 1.0, nullptr},
    {"New York", 2, {"DejaVu Serif", "Liberation Serif"}, "Times New Roman", kRoman, false, false, 1.0, nullptr},
    {"Monaco", 4, {"DejaVu Sans Mono", "Liberation Mono"}, "Courier New", kRoman, false, false, 1.0, kMonacoCells},
    {"Venice", 5, {"Liberation Serif", "DejaVu Serif"}, "Times New Roman", kRoman, false, true, 1.0, nullptr},
    {"London", 6, {"Liberation Serif", "DejaVu Serif"}, "Times New Roman", kRoman, false, false, 1.0, nullptr},
    {"Athens", 7, {"DejaVu Serif", "Liberation Serif"}, "Times New Roman", kRoman, false, false, 1.0, nullptr},
    {"San Francisco", 8, {"DejaVu Sans", "Liberation Sans"}, "Arial", kRoman, false, false, 1.0, nullptr},
    {"Toronto", 9, {"DejaVu Serif", "Liberation Serif"}, "Times New Roman", kRoman, false, false, 1.0, nullptr},
    {"Seattle", 10, {"DejaVu Sans", "Liberation Sans"}, "Arial", kRoman, false, false, 1.0, nullptr},
    {"Cairo", 11, {"DejaVu Sans", "Liberation Sans"}, "Arial", kRoman, false, false, 1.0, nullptr},
    {"Los Angeles", 12, {"DejaVu Sans", "Liberation Sans"}, "Arial", kRoman, false, false, 1.0, nullptr},
    {"Zapf Dingbats", 13, {"DejaVu Sans"}, "Segoe UI Symbol", FontEncoding::kDingbats, false, false, 1.0, nullptr},
    {"Bookman", 14, {"DejaVu Serif", "Liberation Serif"}, "Bookman Old Style", kRoman, false, false, 1.0, nullptr},
    // Helvetica Narrow is Helvetica's outlines at 82 % width.
    {"Helvetica Narrow", 15, {"Liberation Sans", "DejaVu Sans"}, "Arial", kRoman, false, false, 0.82, nullptr},
    {"Palatino", 16, {"DejaVu Serif Condensed", "DejaVu Serif", "Liberation Serif"}, "Palatino Linotype", kRoman,
     false, false, 1.0, nullptr},
    {"Zapf Chancery", 18, {"Liberation Serif", "DejaVu Serif"}, "Times New Roman", kRoman, false, true, 1.0, nullptr},
    {"Times", 20, {"Liberation Serif", "DejaVu Serif"}, "Times New Roman", kRoman, false, false, 1.0, nullptr},
    {"Helvetica", 21, {"Liberation Sans", "DejaVu Sans"}, "Arial", kRoman, false, false, 1.0, nullptr},
    {"Courier", 22, {"Liberation Mono", "DejaVu Sans Mono"}, "Courier New", kRoman, false, false, 1.0, kCourierCells},
    {"Symbol", 23, {"DejaVu Sans"}, "Symbol", FontEncoding::kSymbol, false, false, 1.0, nullptr},
    {"Mobile", 24, {"DejaVu Sans", "Liberation Sans"}, "Arial", kRoman, false, false, 1.0, nullptr},
    {"Avant Garde", 33, {"DejaVu Sans", "Liberation Sans"}, "Century Gothic", kRoman, false, false, 1.0, nullptr},
    {"New Century Schlbk", 34, {"DejaVu Serif", "Liberation Serif"}, "Century Schoolbook", kRoman, false, false,
     1.0, nullptr},
};

// Other names pictures give the same faces under.
struct Alias {
  const char* name;
  const char* macName;
};
constexpr Alias kAliases[] = {
    {"System", "Chicago"},           {"Charcoal", "Chicago"},
    {"Application", "Geneva"},       {"Arial", "Helvetica"},
    {"Arial Narrow", "Helvetica Narrow"},
    {"Times New Roman", "Times"},    {"Times Roman", "Times"},
    {"Courier New", "Courier"},      {"New Century Schoolbook", "New Century Schlbk"},
    {"Century Schoolbook", "New Century Schlbk"},
    {"ITC Zapf Dingbats", "Zapf Dingbats"},
    {"ITC Zapf Chancery", "Zapf Chancery"},
    {"ITC Bookman", "Bookman"},      {"ITC Avant Garde Gothic", "Avant Garde"},
    {"AvantGarde", "Avant Garde"},   {"Book Antiqua", "Palatino"},
};

constexpr std::size_t kApplicationRow = 1;  // Geneva

char Folded(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

// Compares ignoring case, spaces and hyphens; true when `known` matches the
// whole of `name` or a leading part of it that ends between words ("Times
// Bold" is Times, "Timesless" is not).
bool NameStartsWith(const std::string& name, const char* known, std::size_t* matched) {
  std::size_t i = 0;
  const char* k = known;
  auto skippable = [](char c) { return c == ' ' || c == '-' || c == '_'; };
  while (*k != '\0') {
    while (i < name.size() && skippable(name[i])) ++i;
    while (*k != '\0' && skippable(*k)) ++k;
    if (*k == '\0') break;
    if (i >= name.size() || Folded(name[i]) != Folded(*k)) return false;
    ++i;
    ++k;
  }
  if (i < name.size() && !skippable(name[i])) return false;
  *matched = i;
  return true;
}

const ClassicFont* ByMacName(const char* macName) {
  for (const ClassicFont& font : kFonts) {
    std::size_t matched = 0;
    if (NameStartsWith(macName, font.macName, &matched)) return &font;
  }
  return nullptr;
}

// The longest known name at the start of `name`, so that "Helvetica Narrow
// Bold" is Helvetica Narrow and not Helvetica.
const ClassicFont* ByName(const std::string& name) {
  const ClassicFont* best = nullptr;
  std::size_t bestLength = 0;
  for (const ClassicFont& font : kFonts) {
    std::size_t matched = 0;
    if (NameStartsWith(name, font.macName, &matched) && matched > bestLength) {
      best = &font;
      bestLength = matched;
    }
  }
  for (const Alias& alias : kAliases) {
    std::size_t matched = 0;
    if (NameStartsWith(name, alias.name, &matched) && matched > bestLength) {
      best = ByMacName(alias.macName);
      bestLength = matched;
    }
  }
  return best;
}

const ClassicFont* ByNumber(std::int16_t number) {
  if (number == 1) return &kFonts[kApplicationRow];  // the application font is Geneva
  for (const ClassicFont& font : kFonts) {
    if (font.number == number) return &font;
  }
  return nullptr;
}

}  // namespace

const ClassicFont& ApplicationFont() { return kFonts[kApplicationRow]; }

ClassicFontRows AllClassicFonts() { return {kFonts, std::size(kFonts)}; }

const ClassicFont& ClassicFontFor(std::int16_t number, const std::string& name) {
  if (!name.empty()) {
    if (const ClassicFont* font = ByName(name)) return *font;
  }
  if (const ClassicFont* font = ByNumber(number)) return *font;
  return ApplicationFont();
}

}  // namespace pictrender
