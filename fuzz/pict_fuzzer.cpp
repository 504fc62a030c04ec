// libFuzzer entry: every input is one picture driven through the entries by
// the fuzz host. A behaviour fault the host notices is a finding too.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pictfuzz::FuzzOutcome out = pictfuzz::RunFuzzInput(data, size);
  if (!out.fault.empty()) {
    std::fprintf(stderr, "pict_fuzzer: %s\n", out.fault.c_str());
    std::abort();
  }
  return 0;
}
