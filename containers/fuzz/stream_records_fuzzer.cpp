// libFuzzer entry for the readers of a compound file's streams, without the
// compound file around them: the first byte picks the drawing-layer blip
// scan (with its inflater), the thumbnail property set, Word's Data-stream
// descriptors or an RTFD bundle of one file; the rest is the stream.
#include "containers/fuzz/document_checks.h"
#include "containers/office_art_blips.h"
#include "containers/property_set_thumbnail.h"
#include "containers/word_data_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const pict2png::ByteSpan stream{data + 1, size - 1};
  pict2png::ContainerContents c;
  pict2png::OutputBudget budget;
  switch (data[0] % 4) {
    case 0: pict2png::FindPictBlips(stream, "Pictures", &budget, &c); break;
    case 1: pict2png::FindThumbnail(stream, "\\005SummaryInformation", &budget, &c); break;
    case 2: pict2png::FindWordDataPictures(stream, "Data", &budget, &c); break;
    default: pict2png::ReadRtfdBundle({{"picture", std::vector<std::uint8_t>(stream.data, stream.data + stream.size)}}, &c);
  }
  pict2png_fuzz::CheckDocument(c, "stream_records_fuzzer");
  return 0;
}
