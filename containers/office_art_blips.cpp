#include "containers/office_art_blips.h"

#include <zlib.h>

#include "containers/document_pictures.h"

namespace pict2png {
namespace {

constexpr std::uint16_t kPictBlip = 0xF01C;
// The record instance says how many 16-byte ids come first.
constexpr std::uint16_t kOneId = 0x542, kTwoIds = 0x543;
constexpr std::size_t kRecordHeader = 8;
// cbSize, rcBounds, ptSize, cbSave, compression, filter.
constexpr std::size_t kMetafileHeader = 4 + 16 + 8 + 4 + 1 + 1;
constexpr std::uint8_t kDeflated = 0x00, kStored = 0xFE;

}  // namespace

bool InflateBounded(ByteSpan in, std::size_t limit, std::vector<std::uint8_t>* out, std::string* why) {
  out->clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    *why = "the inflater could not start";
    return false;
  }
  std::uint8_t chunk[65536];
  std::size_t fed = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && fed < in.size) {
      const std::size_t n = in.size - fed < 0x40000000u ? in.size - fed : 0x40000000u;
      z.next_in = const_cast<Bytef*>(in.data + fed);
      z.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t got = sizeof chunk - z.avail_out;
    if (got > limit - out->size()) {
      *why = "its picture inflates to more than the " + std::to_string(limit) + " bytes it announces";
      break;
    }
    out->insert(out->end(), chunk, chunk + got);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed >= in.size) {
      *why = "its compressed picture is cut short";
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      *why = std::string("its compressed picture is broken (") + (z.msg != nullptr ? z.msg : "zlib error") + ")";
      break;
    }
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

void FindPictBlips(ByteSpan stream, const std::string& streamName, OutputBudget* budget, ContainerContents* out) {
  std::size_t at = 0;
  while (stream.Has(at, kRecordHeader)) {
    const std::uint16_t verInstance = stream.Le16(at), type = stream.Le16(at + 2);
    const std::uint16_t instance = static_cast<std::uint16_t>(verInstance >> 4);
    const std::uint32_t length = stream.Le32(at + 4);
    if (type != kPictBlip || (verInstance & 0xF) != 0 || (instance != kOneId && instance != kTwoIds)) {
      ++at;
      continue;
    }
    const std::size_t ids = instance == kTwoIds ? 32 : 16;
    const std::size_t body = at + kRecordHeader;
    const std::string locator = streamName + "/" + std::to_string(at);
    if (length < ids + kMetafileHeader || !stream.Has(body, ids + kMetafileHeader)) {
      ++at;  // too short to be a blip: a chance match
      continue;
    }
    const std::size_t header = body + ids;
    const std::uint32_t size = stream.Le32(header), saved = stream.Le32(header + 28);
    const std::uint8_t compression = stream.U8(header + 32), filter = stream.U8(header + 33);
    if ((compression != kDeflated && compression != kStored) || filter != 0xFE) {
      ++at;
      continue;
    }
    const std::size_t data = header + kMetafileHeader;
    std::string error;
    ByteSpan picture;
    std::vector<std::uint8_t> inflated;
    if (!stream.Has(body, length) || !stream.Has(data, saved)) {
      error = "its blip record runs past the end of the stream";
    } else if (compression == kStored) {
      picture = stream.Sub(data, saved < size ? saved : size);
    } else if (size > budget->left) {
      error = "its picture would inflate to " + std::to_string(size) +
              " bytes, past the 256 MiB the document's pictures may come to";
    } else if (!InflateBounded(stream.Sub(data, saved), size, &inflated, &error)) {
      if (error.empty()) error = "its compressed picture is broken";
      // What a broken blip inflated is charged as a good one's is, so that
      // blips nested in blips cannot make the work grow past the budget.
      budget->Take(inflated.size());
    } else {
      picture = {inflated.data(), inflated.size()};
    }
    if (!AddDocumentPicture(out, budget, 0, locator, picture, error)) return;
    // Past the whole record when it fits; a broken one may hide a good one.
    at = error.empty() ? body + length : at + 1;
  }
}

}  // namespace pict2png
