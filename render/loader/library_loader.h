// Libraries opened on first use with dlopen rather than linked: the image
// codecs', the text engine's. Most pictures need none of them, and loading
// and binding them costs more at every program's start than drawing a small
// picture does. The one way every part of the renderer opens one.
#pragma once

#include <cstring>
#include <mutex>

namespace pictrender {

// The library by its SONAME, opened once for the process (RTLD_NOW |
// RTLD_LOCAL; never closed); null when it is not installed or is taken as
// absent by SimulateAbsentLibrary.
void* OpenLibrary(const char* soname);

// The address of `name` in `library`, null when it has none.
void* LibrarySymbol(void* library, const char* name);

// Sets *entry to the library's `name`; false when it has none.
template <typename F>
bool FindEntry(void* library, const char* name, F* entry) {
  void* p = LibrarySymbol(library, name);
  if (p == nullptr) return false;
  std::memcpy(entry, &p, sizeof p);  // object pointer to function pointer, as POSIX has dlsym give it
  return true;
}

// Whether `soname` is taken as absent in this process.
bool LibrarySimulatedAbsent(const char* soname);

// A table of entries of one library (its `Entries` struct of function
// pointers), resolved by `resolve` the first time it is asked for, by
// whichever thread comes first. Null when the library or any entry is
// missing: the caller then does what it did when built without it (a
// codec's fallback, text reported as not drawn), and the picture's
// warnings say so.
template <typename Entries>
class LibraryEntries {
 public:
  using Resolve = bool (*)(void* library, Entries* entries);
  LibraryEntries(const char* soname, Resolve resolve) : soname_(soname), resolve_(resolve) {}

  const Entries* Get() {
    if (LibrarySimulatedAbsent(soname_)) return nullptr;
    return Loaded();
  }

  // The same without the tests' seam: for code that runs only once Get
  // has given the table (an object made with it), which a library taken
  // away later must not pull from under.
  const Entries* Loaded() {
    std::call_once(once_, [this] {
      void* library = OpenLibrary(soname_);
      ready_ = library != nullptr && resolve_(library, &entries_);
    });
    return ready_ ? &entries_ : nullptr;
  }

 private:
  const char* soname_;
  Resolve resolve_;
  std::once_flag once_;
  bool ready_ = false;
  Entries entries_{};
};

// A table's fields and its resolution from one list of the library's
// function names, X(name) each: the fields are named as the functions and
// typed from the library's own header.
//   #define CODEC_ENTRIES(X) X(codec_open) X(codec_close)
//   struct CodecEntries { CODEC_ENTRIES(PICTRENDER_ENTRY_FIELD) };
//   bool Resolve(void* library, CodecEntries* e) { return true CODEC_ENTRIES(PICTRENDER_ENTRY_FIND); }
#define PICTRENDER_ENTRY_FIELD(name) decltype(&::name) name = nullptr;
#define PICTRENDER_ENTRY_FIND(name) &&::pictrender::FindEntry(library, #name, &e->name)

// For tests: from now on in this process `soname` is not installed, as if
// it had been removed (tables already resolved give null too).
void SimulateAbsentLibrary(const char* soname);
void ClearSimulatedAbsentLibraries();

}  // namespace pictrender
