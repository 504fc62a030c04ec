// 'rpza' (Apple Video): 4×4 blocks of 5-5-5 colours in raster order. After
// a 0xE1 byte and a 24-bit chunk size, each opcode byte with bit 7 set
// covers (low five bits + 1) blocks: 0x80 skips them, 0xA0 fills them with
// one colour, 0xC0 gives two colours and then 2-bit indexes into those two
// and the two between them, four bytes a block. A byte with bit 7 clear
// starts a colour; if the byte after that colour has bit 7 set, the two
// make the four-colour block form for one block, otherwise the block has
// sixteen colours of its own.
#include "render/quicktime/codec_entries.h"

namespace pictrender::qt {

namespace {

struct Blocks {
  DecodedImage* img;
  std::int64_t across;  // blocks per row
  std::int64_t total;
  std::int64_t next = 0;

  bool Done() const { return next >= total; }

  void Put(std::int64_t block, int px, int py, std::uint16_t c) {
    const std::int64_t x = block % across * 4 + px;
    const std::int64_t y = block / across * 4 + py;
    if (x >= img->width || y >= img->height) return;
    PutPixel(img, static_cast<std::size_t>(x), static_cast<std::size_t>(y), Widen5(c >> 10), Widen5(c >> 5),
             Widen5(c));
  }
};

// The two colours between a and b, a third of the way from each.
void FourColors(std::uint16_t a, std::uint16_t b, std::uint16_t colors[4]) {
  colors[0] = b;
  colors[3] = a;
  colors[1] = 0;
  colors[2] = 0;
  for (int shift : {10, 5, 0}) {
    const unsigned ta = (a >> shift) & 0x1Fu, tb = (b >> shift) & 0x1Fu;
    colors[1] = static_cast<std::uint16_t>(colors[1] | ((11 * ta + 21 * tb) >> 5) << shift);
    colors[2] = static_cast<std::uint16_t>(colors[2] | ((21 * ta + 11 * tb) >> 5) << shift);
  }
}

bool IndexedBlocks(ByteReader* r, Blocks* b, std::int64_t n, std::uint16_t a, std::uint16_t c) {
  std::uint16_t colors[4];
  FourColors(a, c, colors);
  for (std::int64_t k = 0; k < n; ++k) {
    if (b->Done()) return false;
    for (int y = 0; y < 4; ++y) {
      std::uint8_t row = 0;
      if (!r->U8(&row)) return false;
      for (int x = 0; x < 4; ++x) b->Put(b->next, x, y, colors[(row >> (6 - 2 * x)) & 3u]);
    }
    ++b->next;
  }
  return true;
}

}  // namespace

DecodeStatus DecodeAppleVideo(const CodecInput& in, DecodedImage* out) {
  const ImageDescription& d = in.description;
  ByteReader r(in.data, in.size);
  std::uint8_t tag = 0;
  std::uint32_t chunk = 0;
  if (!r.U8(&tag) || tag != 0xE1 || !r.U24(&chunk) || chunk < 4) return DecodeStatus::kCorrupt;
  if (chunk < in.size) r = [&] {
    ByteReader shorter(in.data, chunk);
    shorter.Skip(4);
    return shorter;
  }();
  if (d.width <= 0 || d.height <= 0) return DecodeStatus::kCorrupt;
  const std::int64_t across = (std::int64_t{d.width} + 3) / 4;
  const std::int64_t down = (std::int64_t{d.height} + 3) / 4;
  // The cheapest opcode, a skip or a fill, covers 32 blocks in one byte
  // (a fill's colour takes two more): the opcodes after the header are at
  // least one byte per 32 blocks, 512 pixels.
  if (!DataCanHold(r.Remaining(), across, down, 32)) return DecodeStatus::kCorrupt;
  if (DecodeStatus s = AllocateImage(d.width, d.height, in.limits, out); s != DecodeStatus::kOk) return s;
  Blocks b{out, across, across * down};
  while (!b.Done()) {
    std::uint8_t op = 0;
    if (!r.U8(&op)) return DecodeStatus::kCorrupt;
    if (op & 0x80u) {
      const std::int64_t n = (op & 0x1Fu) + 1;
      std::uint16_t a = 0, c = 0;
      switch (op & 0xE0u) {
        case 0x80:  // unchanged blocks: transparent in a still image
          b.next += n;
          if (b.next > b.total) return DecodeStatus::kCorrupt;
          break;
        case 0xA0:
          if (!r.U16(&a)) return DecodeStatus::kCorrupt;
          for (std::int64_t k = 0; k < n; ++k, ++b.next) {
            if (b.Done()) return DecodeStatus::kCorrupt;
            for (int y = 0; y < 4; ++y)
              for (int x = 0; x < 4; ++x) b.Put(b.next, x, y, a);
          }
          break;
        case 0xC0:
          if (!r.U16(&a) || !r.U16(&c) || !IndexedBlocks(&r, &b, n, a, c)) return DecodeStatus::kCorrupt;
          break;
        default:  // 0xE0 is not an opcode
          return DecodeStatus::kCorrupt;
      }
      continue;
    }
    std::uint8_t low = 0;
    if (!r.U8(&low)) return DecodeStatus::kCorrupt;
    const auto a = static_cast<std::uint16_t>(op << 8 | low);
    if (!r.Has(1)) return DecodeStatus::kCorrupt;
    if (*r.Here() & 0x80u) {
      std::uint16_t c = 0;
      if (!r.U16(&c) || !IndexedBlocks(&r, &b, 1, a, c)) return DecodeStatus::kCorrupt;
      continue;
    }
    b.Put(b.next, 0, 0, a);
    for (int i = 1; i < 16; ++i) {
      std::uint16_t c = 0;
      if (!r.U16(&c)) return DecodeStatus::kCorrupt;
      b.Put(b.next, i % 4, i / 4, c);
    }
    ++b.next;
  }
  return DecodeStatus::kOk;
}

}  // namespace pictrender::qt
