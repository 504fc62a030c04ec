#include "containers/document_pictures.h"

namespace pict2png {
namespace {

bool VersionOpcodeAt(ByteSpan bytes, std::size_t at) {
  // picSize (2) and the frame (8) come first.
  const std::size_t op = at + 10;
  if (!bytes.Has(op, 2)) return false;
  if (bytes.U16(op) == 0x1101) return true;
  return bytes.Has(op, 4) && bytes.U32(op) == 0x001102FF;
}

}  // namespace

bool LooksLikePictContent(ByteSpan bytes, bool* headerAt512) {
  const bool bare = VersionOpcodeAt(bytes, 0);
  const bool behindHeader = !bare && VersionOpcodeAt(bytes, 512);
  if (headerAt512 != nullptr) *headerAt512 = behindHeader;
  return bare || behindHeader;
}

bool AddDocumentPicture(ContainerContents* out, OutputBudget* budget, std::int16_t id, std::string locator,
                        ByteSpan data, std::string error) {
  if (out->pictures.size() >= kMaxDocumentPictures) {
    if (out->error.empty()) out->error = "it holds more than 32767 pictures; the rest are left out";
    return false;
  }
  PictResource p;
  p.id = id != 0 ? id : static_cast<std::int16_t>(out->pictures.size() + 1);
  p.locator = std::move(locator);
  const std::uint64_t size = data.size;
  p.storedSize = static_cast<std::uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
  p.maybeFileHeader = true;
  if (error.empty() && data.size == 0) error = "its record holds no picture data";
  if (error.empty() && !budget->Take(data.size)) error = "the document's pictures come to more than 256 MiB";
  if (error.empty()) {
    p.data.assign(data.data, data.data + data.size);
  } else {
    p.error = std::move(error);
  }
  out->pictures.push_back(std::move(p));
  return true;
}

}  // namespace pict2png
