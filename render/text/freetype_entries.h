// The FreeType entries the text engine calls, from the library opened on
// first use (render/loader/): a program that draws no text never loads it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include "render/loader/library_loader.h"

namespace pictrender {

#define PICTRENDER_FREETYPE_ENTRIES(X)                                                                       \
  X(FT_Init_FreeType) X(FT_Done_FreeType) X(FT_New_Face) X(FT_Done_Face) X(FT_Select_Charmap)                \
  X(FT_Set_Char_Size) X(FT_Load_Glyph) X(FT_Get_Char_Index) X(FT_Get_Advance) X(FT_Outline_New)             \
  X(FT_Outline_Done) X(FT_Outline_Transform) X(FT_Outline_Translate) X(FT_Outline_EmboldenXY)               \
  X(FT_Outline_Get_CBox) X(FT_Outline_Get_Orientation) X(FT_Outline_Reverse) X(FT_Outline_Render)           \
  X(FT_Outline_GetOutsideBorder) X(FT_Stroker_New) X(FT_Stroker_Set) X(FT_Stroker_ParseOutline)            \
  X(FT_Stroker_GetBorderCounts) X(FT_Stroker_ExportBorder) X(FT_Stroker_Done)

struct FreeTypeEntries {
  PICTRENDER_FREETYPE_ENTRIES(PICTRENDER_ENTRY_FIELD)
};

// Null when FreeType or one of its entries is missing.
const FreeTypeEntries* FreeTypeLibrary();

// The entries once an engine exists (it is made only when they do).
const FreeTypeEntries& Ft();

}  // namespace pictrender
