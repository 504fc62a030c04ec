/*
 * Builds a complete PNG in memory and turns bytes into base64 text. EncodePng lays the pixels out
 * as filtered rows, packs them with zlib, then appends the signature and three chunks through
 * Chunk. Base64 is independent of it and takes any bytes, so a caller can pass it the PNG.
 */
#include "render/vector/image_data.h"

#include <zlib.h>


#include "png/png_chunks.h"

namespace pictrender {
namespace {

// The length counts the data alone, while the CRC covers type and data. The type must have at
// least four characters.
void Chunk(std::vector<std::uint8_t>* out, const char* type, const std::uint8_t* data, std::size_t n) {
  std::uint8_t word[4];
  pngenc::PutBigEndian32(word, static_cast<std::uint32_t>(n));
  out->insert(out->end(), word, word + 4);
  out->insert(out->end(), type, type + 4);
  if (n != 0) out->insert(out->end(), data, data + n);
  pngenc::PutBigEndian32(word, pngenc::PngChunkCrc(type, data, n));
  out->insert(out->end(), word, word + 4);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const VectorImage& image) {
  std::vector<std::uint8_t> out;
  const std::size_t w = image.width, h = image.height;
  // The row copies below rely on this exact size to stay inside the buffer.
  if (w == 0 || h == 0 || image.rgba.size() != w * h * 4) return out;
  // Each row after a filter byte of 0 (none): tiles and images are small
  // or already what a raster shows; deflate does the rest.
  std::vector<std::uint8_t> raw;
  // One extra byte per row: 2 x 2 pixels take 2 * (2 * 4 + 1) = 18.
  raw.reserve(h * (w * 4 + 1));
  for (std::size_t y = 0; y < h; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(y * w * 4),
               image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * w * 4));
  }
  // Worst-case room going in; compress2 replaces it with the length used, hence the resize.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return out;
  packed.resize(packedSize);
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.assign(kSignature, kSignature + 8);
  std::uint8_t header[13];
  pngenc::PutBigEndian32(header, image.width);
  pngenc::PutBigEndian32(header + 4, image.height);
  header[8] = 8;   // bits per sample
  header[9] = 6;   // RGBA
  header[10] = 0;  // deflate
  header[11] = 0;  // adaptive filters
  header[12] = 0;  // not interlaced
  Chunk(&out, "IHDR", header, sizeof header);
  Chunk(&out, "IDAT", packed.data(), packed.size());
  Chunk(&out, "IEND", nullptr, 0);
  return out;
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  // Rounds up to whole groups: 4 bytes give 8 characters.
  s.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    s.push_back(kDigits[v >> 18]);
    s.push_back(kDigits[(v >> 12) & 63]);
    s.push_back(kDigits[(v >> 6) & 63]);
    s.push_back(kDigits[v & 63]);
  }
  // One or two bytes remain; zero bits fill the last digit and '=' completes the group. The single
  // byte 0x4D gives digits 19 and 16, so "TQ==".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | (two ? std::uint32_t{bytes[i + 1]} << 8 : 0u);
    s.push_back(kDigits[v >> 18]);
    s.push_back(kDigits[(v >> 12) & 63]);
    s.push_back(two ? kDigits[(v >> 6) & 63] : '=');
    s.push_back('=');
  }
  return s;
}

}  // namespace pictrender
