#include "containers/word_data_pictures.h"

#include "containers/document_pictures.h"

namespace pict2png {
namespace {

constexpr std::uint16_t kHeaderSize = 0x44;
constexpr std::uint16_t kShapeFile = 0x66;  // a Pascal string (the file name) comes before the shape

}  // namespace

void FindWordDataPictures(ByteSpan stream, const std::string& streamName, OutputBudget* budget,
                          ContainerContents* out) {
  std::size_t at = 0;
  while (stream.Has(at, kHeaderSize)) {
    const std::size_t total = stream.Le32(at);
    if (stream.Le16(at + 4) != kHeaderSize || total <= kHeaderSize || !stream.Has(at, total)) {
      ++at;
      continue;
    }
    std::size_t picture = at + kHeaderSize;
    if (stream.Le16(at + 6) == kShapeFile) picture += 1 + std::size_t{stream.U8(picture)};
    bool behindHeader = false;
    if (picture < at + total && LooksLikePictContent(stream.Sub(picture, at + total - picture), &behindHeader)) {
      if (!AddDocumentPicture(out, budget, 0, streamName + "/" + std::to_string(at),
                              stream.Sub(picture, at + total - picture))) {
        return;
      }
      at += total;
      continue;
    }
    ++at;
  }
}

}  // namespace pict2png
