#include "resource_containers.h"

namespace pict2png {

const char* ContainerKindName(ContainerKind kind) {
  switch (kind) {
    case ContainerKind::kAppleDouble: return "AppleDouble";
    case ContainerKind::kResourceFork: return "resource fork";
    case ContainerKind::kMacBinary: return "MacBinary";
    case ContainerKind::kBinHex: return "BinHex 4.0";
    case ContainerKind::kNone: break;
  }
  return "none";
}

// Recognition lands with the container parsers; until then nothing is a container.
bool ReadContainer(const std::uint8_t*, std::size_t, ContainerContents* out) {
  *out = ContainerContents{};
  return false;
}

}  // namespace pict2png
