#include "pict2png/format_identity.h"

namespace pict2png {

FormatIdentity IdentifyFormat(int version, bool fileHeader, bool macBinary) {
  if (version != 1 && version != 2) return {"not a PICT picture", nullptr};
  std::string name = "PICT version " + std::to_string(version);
  if (!fileHeader) {
    // The picture data alone, as a 'PICT' resource or the clipboard holds
    // it: the registry's signatures look for the opcodes behind the header,
    // so this form has no identifier of its own.
    return {name + ", without file header (the form a 'PICT' resource holds)", nullptr};
  }
  name += ", with file header";
  if (macBinary) name += ", behind a MacBinary header";
  return {name, version == 2 ? "fmt/341" : "x-fmt/80"};
}

}  // namespace pict2png
