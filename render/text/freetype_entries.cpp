#include "render/text/freetype_entries.h"

#ifndef PICTRENDER_FREETYPE_LIBRARY
#define PICTRENDER_FREETYPE_LIBRARY "libfreetype.so.6"
#endif

namespace pictrender {
namespace {

bool Resolve(void* library, FreeTypeEntries* e) { return true PICTRENDER_FREETYPE_ENTRIES(PICTRENDER_ENTRY_FIND); }

}  // namespace

const FreeTypeEntries* FreeTypeLibrary() {
  static LibraryEntries<FreeTypeEntries> entries(PICTRENDER_FREETYPE_LIBRARY, Resolve);
  return entries.Get();
}

}  // namespace pictrender
