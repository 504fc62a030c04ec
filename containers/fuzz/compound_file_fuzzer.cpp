// libFuzzer entry for the compound-file reader: every input is offered to
// libgsf as a compound file (the signature put in front when missing, so
// that the directory and sector chains are what is fuzzed), and its streams
// to the drawing-layer, thumbnail and Word picture readers.
#include <cstring>
#include <vector>

#include "containers/fuzz/document_checks.h"
#include "containers/ole_compound.h"

// libgsf leaks the directory entries of some broken directories inside
// itself (glib allocations, no frame of ours); our own handles are released.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgsf-1.so\nleak:libglib-2.0.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::vector<std::uint8_t> file(data, data + size);
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) file.insert(file.begin(), kSignature, kSignature + 8);
  pict2png::ContainerContents c;
  pict2png::OutputBudget budget;
  pict2png::ReadOleCompound({file.data(), file.size()}, &budget, &c);
  pict2png_fuzz::CheckDocument(c, "compound_file_fuzzer");
  return 0;
}
