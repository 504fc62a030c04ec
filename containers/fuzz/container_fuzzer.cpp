// libFuzzer entry for the container reader: every input is one file offered
// to ReadContainer. Beside the sanitizers, the reader's promises are checked:
// nothing delivered with an error, no more than the output limit, and every
// delivered byte touched so uninitialised memory would show.
#include <cstdio>
#include <cstdlib>

#include "containers/container_bytes.h"
#include "containers/resource_containers.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "container_fuzzer: %s\n", what);
  std::abort();
}

volatile std::uint8_t gSink;

void Touch(const std::vector<std::uint8_t>& bytes) {
  std::uint8_t x = 0;
  for (std::uint8_t b : bytes) x = static_cast<std::uint8_t>(x ^ b);
  gSink = x;
}

}  // namespace

// libgsf (compound files) leaks the directory entries of some broken
// directories inside itself: glib allocations, no frame of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgsf-1.so\nleak:libglib-2.0.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pict2png::ContainerContents c;
  const bool isContainer = pict2png::ReadContainer(data, size, &c);
  if (!isContainer) {
    if (c.kind != pict2png::ContainerKind::kNone || !c.pictures.empty() || c.hasDataFork || !c.error.empty()) {
      Fault("not a container, yet contents were filled in");
    }
    return 0;
  }
  if (c.kind == pict2png::ContainerKind::kNone) Fault("a container of kind none");
  // A document lists the pictures found before the fault; a Mac container none.
  if (!c.error.empty() && !c.pictures.empty() && !pict2png::IsDocumentKind(c.kind)) {
    Fault("pictures delivered from a broken container");
  }
  if (!c.hasDataFork && !c.dataFork.empty()) Fault("data-fork bytes without a data fork");
  std::size_t total = c.dataFork.size();
  Touch(c.dataFork);
  for (const pict2png::PictResource& p : c.pictures) {
    if (!p.error.empty() && !p.data.empty()) Fault("picture data delivered with an error");
    if (p.compressed == (p.decompressorId < 0) && p.error.empty() && !pict2png::IsDocumentKind(c.kind)) {
      Fault("compressed flag and decompressor id disagree");
    }
    if (!p.compressed && p.error.empty() && p.data.size() != p.storedSize) Fault("plain picture of the wrong size");
    total += p.data.size();
    Touch(p.data);
    for (char ch : p.name) gSink = static_cast<std::uint8_t>(ch);
  }
  if (total > pict2png::kMaxContainerOutput) Fault("more than the output limit delivered");
  return 0;
}
