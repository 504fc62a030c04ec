#include "containers/property_set_thumbnail.h"

#include "containers/document_pictures.h"

namespace pict2png {
namespace {

constexpr std::uint16_t kByteOrderMark = 0xFFFE;
constexpr std::size_t kFirstSetOffset = 44;  // after the header and the first set's format id
constexpr std::uint32_t kThumbnailProperty = 0x11;
constexpr std::uint32_t kClipboardType = 0x47;
constexpr std::uint32_t kMacFormat = 0xFFFFFFFE;  // -2: a four-character clipboard type follows
constexpr std::uint32_t kPictType = 0x50494354;   // 'PICT'
constexpr std::size_t kMaxProperties = 4096;

}  // namespace

void FindThumbnail(ByteSpan stream, const std::string& streamName, OutputBudget* budget, ContainerContents* out) {
  if (!stream.Has(0, kFirstSetOffset + 4) || stream.Le16(0) != kByteOrderMark || stream.Le32(24) == 0) return;
  const std::size_t section = stream.Le32(kFirstSetOffset);
  if (!stream.Has(section, 8)) return;
  const std::size_t count = stream.Le32(section + 4);
  for (std::size_t i = 0; i < count && i < kMaxProperties && stream.Has(section + 8 + i * 8, 8); ++i) {
    const std::size_t entry = section + 8 + i * 8;
    if (stream.Le32(entry) != kThumbnailProperty) continue;
    const std::size_t at = section + std::size_t{stream.Le32(entry + 4)};
    if (at < section || !stream.Has(at, 12) || stream.Le32(at) != kClipboardType) return;
    // The size counts the format tag and what follows it.
    const std::size_t size = stream.Le32(at + 4);
    const std::uint32_t tag = stream.Le32(at + 8);
    const std::string locator = streamName + "/" + std::to_string(at);
    std::size_t data = at + 12, length = size >= 4 ? size - 4 : 0;
    if (tag == kMacFormat) {
      if (length < 4 || !stream.Has(data, 4)) return;
      const std::uint32_t type = stream.U32(data);
      if (type != kPictType && stream.Le32(data) != kPictType) return;
      data += 4;
      length -= 4;
    }
    if (!stream.Has(data, length)) {
      AddDocumentPicture(out, budget, 0, locator, {}, "its thumbnail runs past the end of the property set");
    } else if (tag == kMacFormat || LooksLikePictContent(stream.Sub(data, length))) {
      // Other formats (a Windows metafile, a bitmap) are no PICT and not listed.
      if (AddDocumentPicture(out, budget, 0, locator, stream.Sub(data, length))) out->pictures.back().name = "thumbnail";
    }
    return;
  }
}

}  // namespace pict2png
