// The library's load notification. Windows calls DllMain; elsewhere a
// load-time constructor stands in for it with the module's base address.
#include "common/filter_instance.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

void* hInst = nullptr;

extern "C" std::int32_t DllEntryPoint(void* hInstance, std::uint32_t dwReason, void*) {
  if (dwReason == 1) hInst = hInstance;
  return 1;
}

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved) {
  return DllEntryPoint(hInstance, dwReason, lpReserved) ? TRUE : FALSE;
}
#else
namespace {
__attribute__((constructor)) void NotifyLoad() {
  Dl_info info{};
  void* base = nullptr;
  if (dladdr(reinterpret_cast<void*>(&DllEntryPoint), &info) != 0) base = info.dli_fbase;
  DllEntryPoint(base, 1, nullptr);
}
}  // namespace
#endif
