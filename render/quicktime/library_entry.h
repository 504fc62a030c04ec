// An entry of a library opened on first use with dlopen (the codecs whose
// libraries most pictures never need).
#pragma once

#include <dlfcn.h>

#include <cstring>

namespace pictrender {

// Sets *entry to the library's `name`; false when it has none.
template <typename F>
bool FindEntry(void* library, const char* name, F* entry) {
  void* p = dlsym(library, name);
  if (p == nullptr) return false;
  std::memcpy(entry, &p, sizeof p);  // object pointer to function pointer, as POSIX has dlsym give it
  return true;
}

}  // namespace pictrender
