// 'tga ' (Targa): an 18-byte little-endian header (id length, colour map
// type, image type 1/2/3 or run-length 9/10/11, colour map start, length
// and entry bits, origin, width, height, pixel bits, descriptor: alpha
// bits, right-to-left (bit 4), top-to-bottom (bit 5)), the id, the colour
// map, then pixels: indexes, 15/16-bit 5-5-5, BGR or BGRA. Run-length
// packets: a byte whose bit 7 means one pixel repeated, low 7 bits + 1 the
// count.
#include "render/quicktime/codec_entries.h"

namespace pictrender::qt {

namespace {

struct Format {
  int type;       // 1 mapped, 2 true colour, 3 grey
  int bits;       // per pixel
  int alphaBits;  // from the descriptor
  const Palette* map;
};

bool Colour(const Format& f, const std::uint8_t* p, std::uint8_t rgba[4]) {
  if (f.type == 1) {
    const unsigned index = f.bits == 8 ? p[0] : Le16(p);
    if (index >= 256) return false;
    for (int i = 0; i < 4; ++i) rgba[i] = f.map->entries[index][static_cast<std::size_t>(i)];
    return true;
  }
  if (f.type == 3) {
    rgba[0] = rgba[1] = rgba[2] = p[0];
    rgba[3] = 255;
    return true;
  }
  switch (f.bits) {
    case 15:
    case 16: {
      const unsigned v = Le16(p);
      rgba[0] = Widen5(v >> 10);
      rgba[1] = Widen5(v >> 5);
      rgba[2] = Widen5(v);
      rgba[3] = (f.bits == 16 && f.alphaBits == 1) ? ((v & 0x8000u) ? 255 : 0) : 255;
      return true;
    }
    case 24:
      rgba[0] = p[2];
      rgba[1] = p[1];
      rgba[2] = p[0];
      rgba[3] = 255;
      return true;
    default:
      rgba[0] = p[2];
      rgba[1] = p[1];
      rgba[2] = p[0];
      rgba[3] = f.alphaBits > 0 ? p[3] : 255;
      return true;
  }
}

bool ReadMap(ByteReader* r, unsigned start, unsigned length, int entryBits, Palette* map) {
  const std::size_t entryBytes = (static_cast<std::size_t>(entryBits) + 7) / 8;
  if (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32) return false;
  if (!r->Has(entryBytes * length)) return false;
  for (unsigned i = 0; i < length; ++i) {
    const std::uint8_t* p = r->Here();
    r->Skip(entryBytes);
    if (start + i >= 256) continue;
    Format f{2, entryBits, entryBits == 32 ? 8 : 0, nullptr};
    std::uint8_t rgba[4];
    Colour(f, p, rgba);
    map->entries[start + i] = {rgba[0], rgba[1], rgba[2], rgba[3]};
  }
  map->count = 256;
  return true;
}

}  // namespace

DecodeStatus DecodeTarga(const CodecInput& in, DecodedImage* out) {
  ByteReader r(in.data, in.size);
  if (!r.Has(18)) return DecodeStatus::kCorrupt;
  const std::uint8_t* h = r.Here();
  r.Skip(18);
  const unsigned idLength = h[0], mapType = h[1], imageType = h[2];
  const unsigned mapStart = Le16(h + 3), mapLength = Le16(h + 5), mapBits = h[7];
  const std::int64_t width = Le16(h + 12), height = Le16(h + 14);
  const int bits = h[16];
  const unsigned descriptor = h[17];
  const bool rle = imageType >= 9 && imageType <= 11;
  const int type = static_cast<int>(rle ? imageType - 8 : imageType);
  if (type < 1 || type > 3) return DecodeStatus::kCorrupt;
  if (type == 1 && (mapType != 1 || (bits != 8 && bits != 16))) return DecodeStatus::kCorrupt;
  if (type == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return DecodeStatus::kCorrupt;
  if (type == 3 && bits != 8) return DecodeStatus::kCorrupt;
  if (!r.Skip(idLength)) return DecodeStatus::kCorrupt;
  Palette map;
  if (mapType == 1) {
    if (!ReadMap(&r, mapStart, mapLength, static_cast<int>(mapBits), &map)) return DecodeStatus::kCorrupt;
  } else if (mapType != 0) {
    return DecodeStatus::kCorrupt;
  }
  const std::size_t pixelBytes = (static_cast<std::size_t>(bits) + 7) / 8;
  const auto total = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // What the data can hold at most, checked before the image is allocated:
  // pixelBytes for each pixel, or a packet of 128 for 1 + pixelBytes.
  const std::uint64_t most = rle ? std::uint64_t{r.Remaining()} / (1 + pixelBytes) * 128 + 128 : r.Remaining() / pixelBytes;
  if (total > most) return DecodeStatus::kCorrupt;
  if (DecodeStatus s = CheckHeaderSize(width, height, in); s != DecodeStatus::kOk) return s;
  if (DecodeStatus s = AllocateImage(width, height, in.limits, out); s != DecodeStatus::kOk) return s;
  const Format f{type, bits, static_cast<int>(descriptor & 0x0Fu), &map};
  const bool rightToLeft = (descriptor & 0x10u) != 0;
  const bool topDown = (descriptor & 0x20u) != 0;
  std::uint64_t n = 0;
  auto place = [&](const std::uint8_t rgba[4]) {
    const std::uint64_t row = n / static_cast<std::uint64_t>(width), col = n % static_cast<std::uint64_t>(width);
    const std::uint64_t y = topDown ? row : static_cast<std::uint64_t>(height) - 1 - row;
    const std::uint64_t x = rightToLeft ? static_cast<std::uint64_t>(width) - 1 - col : col;
    PutPixel(out, x, y, rgba[0], rgba[1], rgba[2], rgba[3]);
    ++n;
  };
  std::uint8_t rgba[4];
  while (n < total) {
    std::uint64_t count = 1;
    bool repeat = false;
    if (rle) {
      std::uint8_t packet = 0;
      if (!r.U8(&packet)) return DecodeStatus::kCorrupt;
      count = (packet & 0x7Fu) + 1u;
      repeat = (packet & 0x80u) != 0;
      // A packet may not run past the last pixel.
      if (count > total - n) return DecodeStatus::kCorrupt;
    }
    if (repeat) {
      if (!r.Has(pixelBytes) || !Colour(f, r.Here(), rgba)) return DecodeStatus::kCorrupt;
      r.Skip(pixelBytes);
      for (std::uint64_t k = 0; k < count; ++k) place(rgba);
    } else {
      for (std::uint64_t k = 0; k < count; ++k) {
        if (!r.Has(pixelBytes) || !Colour(f, r.Here(), rgba)) return DecodeStatus::kCorrupt;
        r.Skip(pixelBytes);
        place(rgba);
      }
    }
  }
  return DecodeStatus::kOk;
}

}  // namespace pictrender::qt
