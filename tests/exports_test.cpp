// The shared library exports exactly the twenty entries, and they are the
// ones VwGetRtns hands out.
#include <gtest/gtest.h>

#include <set>
#include <string>

#if !defined(_WIN32)
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include "common/filter_instance.h"

namespace {

// Loads the built library and checks its exports in two ways. ExportedNames walks the dynamic
// symbol table in the loaded image, so an extra export fails as surely as a lacking one. The
// second test calls VwGetRtns and compares the pointers it fills in with what dlsym finds by name.
// Both need the library to stay loaded while its tables or pointers are in use.
const std::set<std::string> kEntries = {
    "VwAllocProc",     "VwDoSpecial",     "VwFreeProc",       "VwGetData",         "VwGetInfo",
    "VwGetRtns",       "VwGetSectionData", "VwLocalDown",     "VwLocalUp",         "VwSetData",
    "VwSetSectionData", "VwSetSoRtn",      "VwSetUser",        "VwStreamClose",     "VwStreamOpen",
    "VwStreamRead",    "VwStreamReadRecord", "VwStreamSeek",  "VwStreamSection",   "VwStreamTell",
};

// Defined symbols of the library's dynamic symbol table.
std::set<std::string> ExportedNames(void* handle) {
  link_map* map = nullptr;
  dlinfo(handle, RTLD_DI_LINKMAP, &map);
  const ElfW(Sym)* symtab = nullptr;
  const char* strtab = nullptr;
  const ElfW(Word)* gnuHash = nullptr;
  const ElfW(Word)* sysvHash = nullptr;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    // Used directly as an address, which relies on the loader having relocated these entries, as
    // glibc does on x86-64.
    const auto p = d->d_un.d_ptr;
    switch (d->d_tag) {
      case DT_SYMTAB: symtab = reinterpret_cast<const ElfW(Sym)*>(p); break;
      case DT_STRTAB: strtab = reinterpret_cast<const char*>(p); break;
      case DT_GNU_HASH: gnuHash = reinterpret_cast<const ElfW(Word)*>(p); break;
      case DT_HASH: sysvHash = reinterpret_cast<const ElfW(Word)*>(p); break;
      default: break;
    }
  }
  // The dynamic section gives no symbol count, so it is derived from whichever hash table is
  // present.
  std::size_t count = 0;
  if (sysvHash != nullptr) {
    // The second word of this table is its chain count, which equals the number of symbols.
    count = sysvHash[1];
  } else if (gnuHash != nullptr) {
    const ElfW(Word) nbuckets = gnuHash[0], symoffset = gnuHash[1], bloomSize = gnuHash[2];
    const auto* bloom = reinterpret_cast<const ElfW(Addr)*>(gnuHash + 4);
    const auto* buckets = reinterpret_cast<const ElfW(Word)*>(bloom + bloomSize);
    const ElfW(Word)* chain = buckets + nbuckets;
    ElfW(Word) last = 0;
    // Each bucket holds the index of its first symbol, and symbols are sorted by bucket, so the
    // highest start leads to the last chain.
    for (ElfW(Word) i = 0; i < nbuckets; ++i) last = std::max(last, buckets[i]);
    // A set low bit ends a chain. With symoffset 5 and a last start of 22, if chain[19] is the
    // first to have it, the last symbol is 24 and the count 25.
    if (last >= symoffset) {
      while ((chain[last - symoffset] & 1u) == 0) ++last;
      count = last + 1;
    } else {
      // All buckets are empty, so only the symbols ahead of the hashed ones exist.
      count = symoffset;
    }
  }
  std::set<std::string> names;
  // Entry 0 is the reserved null symbol.
  for (std::size_t i = 1; i < count; ++i) {
    const ElfW(Sym)& s = symtab[i];
    // Imports are listed in the same table but have no section here.
    if (s.st_shndx == SHN_UNDEF) continue;
    const int bind = ELF64_ST_BIND(s.st_info);
    if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
    names.insert(strtab + s.st_name);
  }
  return names;
}

TEST(Exports, SharedLibraryExportsExactlyTheTwentyEntries) {
  void* h = dlopen(PICTFILTER_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  EXPECT_EQ(ExportedNames(h), kEntries);
  dlclose(h);
}

TEST(Exports, NamedEntriesAgreeWithTheEntryTable) {
  void* h = dlopen(PICTFILTER_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto getRtns = reinterpret_cast<void (*)(VWRTNS*, std::uint16_t)>(dlsym(h, "VwGetRtns"));
  ASSERT_NE(getRtns, nullptr);
  // Zeroed first, so a slot left unfilled differs from the address dlsym finds.
  VWRTNS r{};
  getRtns(&r, 22);
  // Seventeen of the twenty names: VwGetRtns itself, VwGetSectionData and VwSetSectionData are not
  // compared here.
  const std::pair<const char*, void*> byName[] = {
      {"VwStreamOpen", reinterpret_cast<void*>(r.StreamOpen)},
      {"VwStreamSection", reinterpret_cast<void*>(r.StreamSection)},
      {"VwStreamRead", reinterpret_cast<void*>(r.StreamRead)},
      {"VwStreamTell", reinterpret_cast<void*>(r.StreamTell)},
      {"VwStreamSeek", reinterpret_cast<void*>(r.StreamSeek)},
      {"VwGetInfo", reinterpret_cast<void*>(r.GetInfo)},
      {"VwGetData", reinterpret_cast<void*>(r.GetData)},
      {"VwSetData", reinterpret_cast<void*>(r.SetData)},
      {"VwLocalUp", reinterpret_cast<void*>(r.LocalUp)},
      {"VwLocalDown", reinterpret_cast<void*>(r.LocalDown)},
      {"VwAllocProc", reinterpret_cast<void*>(r.AllocProc)},
      {"VwFreeProc", reinterpret_cast<void*>(r.FreeProc)},
      {"VwSetUser", reinterpret_cast<void*>(r.SetUser)},
      {"VwSetSoRtn", reinterpret_cast<void*>(r.SetSoRtn)},
      {"VwStreamClose", reinterpret_cast<void*>(r.StreamClose)},
      {"VwStreamReadRecord", reinterpret_cast<void*>(r.StreamReadRecord)},
      {"VwDoSpecial", reinterpret_cast<void*>(r.DoSpecial)},
  };
  for (const auto& [name, fn] : byName) EXPECT_EQ(dlsym(h, name), fn) << name;
  dlclose(h);
}

}  // namespace
#endif
