#include "render/loader/library_loader.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

namespace pictrender {
namespace {

struct Simulated {
  std::mutex mutex;
  std::set<std::string> absent;
  std::atomic<bool> any{false};  // so that the usual run never takes the lock
};

Simulated& SimulatedAbsent() {
  static Simulated s;
  return s;
}

}  // namespace

bool LibrarySimulatedAbsent(const char* soname) {
  Simulated& s = SimulatedAbsent();
  if (!s.any.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.absent.count(soname) != 0;
}

void* OpenLibrary(const char* soname) {
  if (LibrarySimulatedAbsent(soname)) return nullptr;
  return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

void* LibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

void SimulateAbsentLibrary(const char* soname) {
  Simulated& s = SimulatedAbsent();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.absent.insert(soname);
  s.any.store(true, std::memory_order_release);
}

void ClearSimulatedAbsentLibraries() {
  Simulated& s = SimulatedAbsent();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.absent.clear();
  s.any.store(false, std::memory_order_release);
}

}  // namespace pictrender
