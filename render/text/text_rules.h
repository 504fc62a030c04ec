// The text rules both engines follow, whatever draws the glyphs: the family
// a font is drawn with, the size, what the styles add to each glyph and the
// whole-pixel advance of a glyph at the Mac's screen sizes.
#pragma once

#include <cstdint>
#include <string>

#include "render/text/font_table.h"
#include "render/text/text_engine.h"

namespace pictrender {

// TxSize as drawn: 0 (and anything below 1) is the default 12 points.
std::int32_t EffectiveSize(const TextStyle& style);

// What the styles add to every glyph's advance, in points.
double StyleExtra(std::uint8_t face);

// What a bold made from the plain face adds to each glyph, in points (a
// real bold face's own widths are used instead).
inline constexpr double kMadeUpBoldExtra = 1;

// Whether the Mac had a bitmap (screen) font of this size for its classic
// families.
bool IsScreenSize(std::int32_t size);

// A glyph's advance in points before the style extras: `outline` is the
// stand-in's own width at the size (already narrowed by the row's
// widthScale). At screen sizes a fixed-pitch row's cell, a proportional
// row's width cut to whole points; elsewhere the width rounded to whole
// points.
double GlyphAdvance(const ClassicFont& font, std::int32_t size, double outline);

// How much narrower a glyph is drawn so that its ink keeps within its
// advance: `advance` (before style extras) over `outline` (the stand-in's
// width) when that is below 1, in steps of 1/64 so that shapes repeat; 1
// otherwise. A glyph is the same shape wherever it stands.
double GlyphSqueeze(double outline, double advance);

// Supplied by the engine in use: the families it tries for a row, in order,
// and whether it has one of them.
struct FamilyChoices {
  const char* const* names;
  int count;
};
FamilyChoices EngineFamilies(const ClassicFont& font);
bool EngineHasFamily(const char* family);

}  // namespace pictrender
