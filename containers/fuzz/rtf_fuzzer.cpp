// libFuzzer entry for the RTF reader: every input is read as an RTF
// document, whatever its first bytes.
#include "containers/fuzz/document_checks.h"
#include "containers/rtf_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pict2png::ContainerContents c;
  pict2png::OutputBudget budget;
  pict2png::ReadRtf({data, size}, &budget, &c);
  if (c.kind != pict2png::ContainerKind::kRtf) pict2png_fuzz::Fault("rtf_fuzzer", "the wrong kind");
  pict2png_fuzz::CheckDocument(c, "rtf_fuzzer");
  return 0;
}
