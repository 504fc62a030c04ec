// The classic Mac fonts, by family number and by name, with the free families
// that stand in for them and the platform font used where FreeType is absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pictrender {

enum class FontEncoding : std::uint8_t {
  kMacRoman,  // bytes are Mac Roman characters
  kSymbol,    // the Symbol font's Greek and mathematics
  kDingbats,  // Zapf Dingbats' ornaments
};

inline constexpr int kMaxFreeFamilies = 3;
// The sizes the Mac's classic families had bitmap (screen) fonts in.
inline constexpr int kScreenSizeCount = 7;

struct ClassicFont {
  const char* macName;
  std::int16_t number;
  // Free families in order of preference (closest metrics first); the first
  // one installed is drawn with. Null-terminated when fewer than the maximum.
  const char* freeFamilies[kMaxFreeFamilies];
  const char* windowsFamily;
  FontEncoding encoding;
  bool heavy;         // drawn with the bold face even when plain (Chicago)
  bool slanted;       // drawn with the italic face even when plain (scripts)
  double widthScale;  // horizontal scale of the stand-in's glyphs and widths
  // Fixed-pitch rows: every character's advance at each screen size, in
  // points (kScreenSizeCount entries); null for proportional rows.
  const std::uint8_t* cells;
};

// The font a picture's text names: `name` (Mac Roman, from FontName) when it
// is a known font, else `number`, else the application font, which is what
// QuickDraw draws with when a font is missing.
const ClassicFont& ClassicFontFor(std::int16_t number, const std::string& name);

// The application font's row: the fallback for everything unknown.
const ClassicFont& ApplicationFont();

// Every row, for whatever must cover each font (the fonts' discovery, tests).
struct ClassicFontRows {
  const ClassicFont* rows;
  std::size_t count;
};
ClassicFontRows AllClassicFonts();

// The families drawn with where the chosen face lacks a character.
inline constexpr const char* kFallbackFamilies[] = {"DejaVu Sans", "Liberation Sans"};

}  // namespace pictrender
