#include "render/text/text_rules.h"

#include <algorithm>
#include <cmath>

namespace pictrender {
namespace {

// A proportional glyph's width at a screen size rounds up to the next whole
// point only from this far below it (a third of a point).
constexpr double kScreenRoundUp = 1.0 / 3.0;
constexpr std::int32_t kScreenSizes[kScreenSizeCount] = {9, 10, 12, 14, 18, 20, 24};

const char* FirstInstalled(const ClassicFont& font) {
  const FamilyChoices choices = EngineFamilies(font);
  for (int i = 0; i < choices.count && choices.names[i] != nullptr; ++i) {
    if (EngineHasFamily(choices.names[i])) return choices.names[i];
  }
  return nullptr;
}

}  // namespace

std::int32_t EffectiveSize(const TextStyle& style) { return style.size > 0 ? style.size : 12; }

// QuickDraw's bitmap styles add whole pixels: a bold smear and an outline
// ring a pixel, a shadow two; extend adds and condense takes a pixel.
double StyleExtra(std::uint8_t face) {
  double extra = 0;
  if (face & kFaceShadow) {
    extra += 2;
  } else if (face & kFaceOutline) {
    extra += 1;
  }
  if (face & kFaceExtend) extra += 1;
  if (face & kFaceCondense) extra -= 1;
  return extra;
}

bool IsScreenSize(std::int32_t size) {
  for (std::int32_t s : kScreenSizes) {
    if (s == size) return true;
  }
  return false;
}

double GlyphAdvance(const ClassicFont& font, std::int32_t size, double outline) {
  for (int i = 0; i < kScreenSizeCount; ++i) {
    if (kScreenSizes[i] != size) continue;
    if (font.cells != nullptr) return font.cells[i];
    // Screen glyphs are whole pixels, drawn no wider than the design
    // unless it all but fills the next pixel; a glyph with width keeps at
    // least a pixel.
    if (outline <= 0) return 0;
    return std::max(1.0, std::floor(outline + kScreenRoundUp));
  }
  return std::round(outline);
}

double GlyphSqueeze(double outline, double advance) {
  if (!(outline > 0) || !(advance > 0) || advance >= outline) return 1;
  return std::max(0.5, std::ceil(advance / outline * 64) / 64);
}

const char* TextEngine::FamilyFor(std::int16_t fontNumber, const std::string& fontName) {
  const ClassicFont& font = ClassicFontFor(fontNumber, fontName);
  if (const char* family = FirstInstalled(font)) return family;
  if (const char* family = FirstInstalled(ApplicationFont())) return family;
  const FamilyChoices choices = EngineFamilies(font);
  return choices.count > 0 ? choices.names[0] : nullptr;
}

}  // namespace pictrender
