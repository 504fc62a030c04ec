#include "containers/resource_containers.h"

#include "containers/apple_double.h"
#include "containers/bin_hex.h"
#include "containers/container_bytes.h"
#include "containers/mac_binary.h"
#include "containers/ole_compound.h"
#include "containers/resource_fork.h"
#include "containers/rtf_pictures.h"

namespace pict2png {

const char* ContainerKindName(ContainerKind kind) {
  switch (kind) {
    case ContainerKind::kAppleDouble: return "AppleDouble";
    case ContainerKind::kResourceFork: return "resource fork";
    case ContainerKind::kMacBinary: return "MacBinary";
    case ContainerKind::kBinHex: return "BinHex 4.0";
    case ContainerKind::kOleCompound: return "OLE2 compound file";
    case ContainerKind::kRtf: return "RTF";
    case ContainerKind::kRtfd: return "RTFD";
    case ContainerKind::kNone: break;
  }
  return "none";
}

bool IsDocumentKind(ContainerKind kind) {
  return kind == ContainerKind::kOleCompound || kind == ContainerKind::kRtf || kind == ContainerKind::kRtfd;
}

bool ReadContainer(const std::uint8_t* bytes, std::size_t size, ContainerContents* out) {
  *out = ContainerContents{};
  const ByteSpan file{bytes, bytes == nullptr ? 0 : size};
  OutputBudget budget;
  // Formats that announce themselves first; a bare fork has no magic number,
  // so it is tried last.
  if (LooksLikeAppleDouble(file)) {
    ReadAppleDouble(file, &budget, out);
    return true;
  }
  if (LooksLikeBinHex(file)) {
    ReadBinHex(file, &budget, out);
    return true;
  }
  if (LooksLikeOleCompound(file)) {
    ReadOleCompound(file, &budget, out);
    return true;
  }
  if (LooksLikeRtf(file)) {
    ReadRtf(file, &budget, out);
    return true;
  }
  if (LooksLikeMacBinary(file)) {
    ReadMacBinary(file, &budget, out);
    return true;
  }
  if (LooksLikeResourceFork(file)) {
    out->kind = ContainerKind::kResourceFork;
    out->hasResourceFork = true;
    if (!ReadPictResources(file, &budget, &out->pictures, &out->error)) out->pictures.clear();
    return true;
  }
  return false;
}

}  // namespace pict2png
