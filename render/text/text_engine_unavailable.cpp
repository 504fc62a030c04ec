// The text engine where neither FreeType nor a platform text engine is
// available (the 32-bit Linux build has no 32-bit FreeType): no engine, so
// the caller reports text as not drawn.
#include "render/text/font_table.h"
#include "render/text/text_engine.h"
#include "render/text/text_rules.h"

namespace pictrender {

std::unique_ptr<TextEngine> TextEngine::Create() { return nullptr; }

// No engine has any family: the row's first stand-in is named.
FamilyChoices EngineFamilies(const ClassicFont& font) { return {font.freeFamilies, kMaxFreeFamilies}; }

bool EngineHasFamily(const char*) { return false; }

}  // namespace pictrender
