// The DLL as a Windows host meets it: it loads, its twenty entries are found
// by name and by ordinal alike and agree with VwGetRtns, and DllMain hands the
// load notification on to DllEntryPoint.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <array>
#include <string>
#include <utility>

#include "common/filter_instance.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);

namespace {

// Ordinals 1 to 20 follow this order.
constexpr std::array<const char*, 20> kEntriesByOrdinal = {
    "VwAllocProc",      "VwDoSpecial",      "VwFreeProc",      "VwGetData",
    "VwGetInfo",        "VwGetRtns",        "VwGetSectionData", "VwLocalDown",
    "VwLocalUp",        "VwSetData",        "VwSetSectionData", "VwSetSoRtn",
    "VwSetUser",        "VwStreamClose",    "VwStreamOpen",    "VwStreamRead",
    "VwStreamReadRecord", "VwStreamSection", "VwStreamSeek",   "VwStreamTell",
};

template <typename T>
void* Addr(T fn) { return reinterpret_cast<void*>(fn); }

class Dll : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(PICTFILTER_LIBRARY_PATH);
    ASSERT_NE(module_, nullptr) << PICTFILTER_LIBRARY_PATH << ": error " << GetLastError();
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  void* ByName(const char* name) const { return Addr(GetProcAddress(module_, name)); }
  void* ByOrdinal(WORD ordinal) const { return Addr(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal))); }

  HMODULE module_ = nullptr;
};

TEST_F(Dll, OrdinalsOneToTwentyAreTheEntriesInAlphabeticalOrder) {
  for (WORD ordinal = 1; ordinal <= kEntriesByOrdinal.size(); ++ordinal) {
    const char* name = kEntriesByOrdinal[ordinal - 1];
    void* named = ByName(name);
    EXPECT_NE(named, nullptr) << name;
    EXPECT_EQ(ByOrdinal(ordinal), named) << "ordinal " << ordinal << ", " << name;
  }
  EXPECT_EQ(ByOrdinal(21), nullptr);
  // The load entries stay internal; so do decorated or C++ names.
  for (const char* hidden : {"DllMain", "DllEntryPoint", "DllMain@12", "_VwGetRtns", "hInst"}) {
    EXPECT_EQ(ByName(hidden), nullptr) << hidden;
  }
}

TEST_F(Dll, EntryTableHandsOutTheExportedEntries) {
  auto getRtns = reinterpret_cast<void (*)(VWRTNS*, std::uint16_t)>(ByName("VwGetRtns"));
  ASSERT_NE(getRtns, nullptr);
  VWRTNS r{};
  getRtns(&r, 22);
  const std::pair<const char*, void*> table[] = {
      {"VwStreamOpen", Addr(r.StreamOpen)},       {"VwStreamSection", Addr(r.StreamSection)},
      {"VwStreamRead", Addr(r.StreamRead)},       {"VwStreamTell", Addr(r.StreamTell)},
      {"VwStreamSeek", Addr(r.StreamSeek)},       {"VwGetInfo", Addr(r.GetInfo)},
      {"VwGetData", Addr(r.GetData)},             {"VwSetData", Addr(r.SetData)},
      {"VwLocalUp", Addr(r.LocalUp)},             {"VwLocalDown", Addr(r.LocalDown)},
      {"VwAllocProc", Addr(r.AllocProc)},         {"VwFreeProc", Addr(r.FreeProc)},
      {"VwSetUser", Addr(r.SetUser)},             {"VwSetSoRtn", Addr(r.SetSoRtn)},
      {"VwStreamClose", Addr(r.StreamClose)},     {"VwStreamReadRecord", Addr(r.StreamReadRecord)},
      {"VwDoSpecial", Addr(r.DoSpecial)},
  };
  for (const auto& [name, fn] : table) {
    EXPECT_NE(fn, nullptr) << name;
    EXPECT_EQ(ByName(name), fn) << name;
  }
  EXPECT_EQ(Addr(r.GetSectionData), nullptr);
  EXPECT_EQ(Addr(r.SetSectionData), nullptr);
  // The DLL's entries, not the copies linked into this program.
  EXPECT_NE(Addr(r.GetInfo), Addr(&VwGetInfo));
}

TEST_F(Dll, AnInstanceComesFromTheDllsOwnAllocator) {
  auto alloc = reinterpret_cast<PROCtag* (*)()>(ByOrdinal(1));
  auto freeProc = reinterpret_cast<void (*)(PROCtag*)>(ByOrdinal(3));
  auto getInfo = reinterpret_cast<std::int32_t (*)(void*, std::uint16_t, PROCtag*)>(ByOrdinal(5));
  ASSERT_TRUE(alloc && freeProc && getInfo);
  PROCtag* p = alloc();
  ASSERT_NE(p, nullptr);
  // Real global memory: the record's own handle knows the record's size.
  EXPECT_EQ(GlobalSize(static_cast<HGLOBAL>(p->hThis)), sizeof(PROCtag));
  std::uint16_t types = 0;
  EXPECT_EQ(getInfo(&types, 6, p), 1);
  EXPECT_EQ(types, 3);
  freeProc(p);
}

// What Explorer's properties page shows, read through the system's own
// version API (loaded here, so the test program imports nothing more).
TEST_F(Dll, VersionResourceCarriesTheProjectVersion) {
  HMODULE version = LoadLibraryA("version.dll");
  ASSERT_NE(version, nullptr);
  using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
  auto size = reinterpret_cast<SizeFn>(Addr(GetProcAddress(version, "GetFileVersionInfoSizeA")));
  auto info = reinterpret_cast<InfoFn>(Addr(GetProcAddress(version, "GetFileVersionInfoA")));
  auto query = reinterpret_cast<QueryFn>(Addr(GetProcAddress(version, "VerQueryValueA")));
  ASSERT_TRUE(size && info && query);
  DWORD ignored = 0;
  const DWORD bytes = size(PICTFILTER_LIBRARY_PATH, &ignored);
  ASSERT_GT(bytes, 0u) << "no version resource";
  std::string block(bytes, '\0');
  ASSERT_TRUE(info(PICTFILTER_LIBRARY_PATH, 0, bytes, block.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(query(block.data(), "\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(PICTFILTER_PROJECT_VERSION_MINOR, PICTFILTER_PROJECT_VERSION_MAJOR));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, PICTFILTER_PROJECT_VERSION_PATCH));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  auto text = [&](const char* name) {
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    char* s = nullptr;
    UINT n = 0;
    if (!query(block.data(), path.c_str(), reinterpret_cast<void**>(&s), &n) || s == nullptr) return std::string();
    return std::string(s);
  };
  EXPECT_EQ(text("FileVersion"), PICTFILTER_PROJECT_VERSION);
  EXPECT_EQ(text("ProductVersion"), PICTFILTER_PROJECT_VERSION);
  EXPECT_EQ(text("OriginalFilename"), "pictfilter.dll");
  EXPECT_NE(text("FileDescription").find("PICT"), std::string::npos);
  EXPECT_NE(text("LegalCopyright").find("The pictfilter authors"), std::string::npos);
  FreeLibrary(version);
}

TEST(WindowsLoadEntry, DllMainPassesEveryReasonToDllEntryPoint) {
  void* const before = hInst;
  int token = 0;
  const HINSTANCE mine = reinterpret_cast<HINSTANCE>(&token);
  for (DWORD reason : {DLL_PROCESS_DETACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH}) {
    EXPECT_EQ(DllMain(mine, reason, nullptr), TRUE) << reason;
    EXPECT_EQ(hInst, before) << reason;
  }
  EXPECT_EQ(DllMain(mine, DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(hInst, &token);
  DllEntryPoint(before, DLL_PROCESS_ATTACH, nullptr);
}

}  // namespace
#endif
