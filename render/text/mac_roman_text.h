// Mac OS Roman, the character set of text in pictures, as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace pictrender {

// The character a Mac OS Roman byte stands for. Bytes 0x11-0x14, control
// codes elsewhere, are the system font's command-key glyphs (command key,
// check mark, diamond, Apple logo); the other control codes stay themselves.
char32_t MacRomanToUnicode(std::uint8_t byte);

// Appends the character to `out` as UTF-8.
void AppendUtf8(std::string* out, char32_t c);

}  // namespace pictrender
