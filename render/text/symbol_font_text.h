// The two classic Mac fonts whose bytes are not Mac Roman letters: Symbol
// (Greek and mathematics) and Zapf Dingbats (ornaments), as Unicode, so that
// an ordinary Unicode font can draw them.
#pragma once

#include <cstdint>

#include "render/text/font_table.h"

namespace pictrender {

// 0 for a byte the font leaves empty.
char32_t SymbolToUnicode(std::uint8_t byte);
char32_t DingbatsToUnicode(std::uint8_t byte);

// The character a byte of text stands for in a font of `encoding`: Symbol's
// and Dingbats' own, else Mac Roman.
char32_t CharacterOf(FontEncoding encoding, std::uint8_t byte);

}  // namespace pictrender
