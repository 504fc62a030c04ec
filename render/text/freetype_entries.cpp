#include "render/text/freetype_entries.h"

#ifndef PICTRENDER_FREETYPE_LIBRARY
#define PICTRENDER_FREETYPE_LIBRARY "libfreetype.so.6"
#endif

namespace pictrender {
namespace {

bool Resolve(void* library, FreeTypeEntries* e) { return true PICTRENDER_FREETYPE_ENTRIES(PICTRENDER_ENTRY_FIND); }

LibraryEntries<FreeTypeEntries>& Entries() {
  static LibraryEntries<FreeTypeEntries> entries(PICTRENDER_FREETYPE_LIBRARY, Resolve);
  return entries;
}

}  // namespace

const FreeTypeEntries* FreeTypeLibrary() { return Entries().Get(); }

const FreeTypeEntries& Ft() {
  static const FreeTypeEntries* const loaded = Entries().Loaded();
  return *loaded;
}

}  // namespace pictrender
