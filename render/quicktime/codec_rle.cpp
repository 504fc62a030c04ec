// 'rle ' (Animation). A frame names the lines it changes; each line is a
// skip count, then codes: -1 ends the line, 0 is a further skip, a negative
// count repeats one unit, a positive one copies that many units. A unit is
// 4 bytes at depths 2-8, one pixel at 16-32. Depth 1 has its own layout:
// pairs of a skip byte (bit 7: next line) and a code, in 16-pixel units.
// Pixels the frame does not set stay transparent: they show what is under.
#include <vector>

#include "render/quicktime/codec_entries.h"

namespace pictrender::qt {

namespace {

struct Target {
  DecodedImage* img;
  const Palette* palette;
  int depth;           // 1, 2, 4, 8, 16, 24 or 32
  std::vector<std::uint8_t>* written;  // for 32 bits: pixels set
  bool anyAlpha = false;

  // Places one unit at pixel column x of line y; columns past the width are
  // the padding of the last unit.
  void Unit(std::int64_t x, std::int64_t y, const std::uint8_t* u) {
    if (y < 0 || y >= img->height) return;
    const auto row = static_cast<std::size_t>(y);
    auto put = [&](std::int64_t px, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
      if (px < 0 || px >= img->width) return;
      PutPixel(img, static_cast<std::size_t>(px), row, r, g, b, a);
    };
    auto index = [&](std::int64_t px, unsigned i) {
      const auto& c = palette->entries[i & 0xFFu];
      put(px, c[0], c[1], c[2], 255);
    };
    switch (depth) {
      case 1:  // two bytes, 16 pixels
        for (int i = 0; i < 16; ++i) index(x + i, (u[i / 8] >> (7 - i % 8)) & 1u);
        break;
      case 2:
        for (int i = 0; i < 16; ++i) index(x + i, (u[i / 4] >> (6 - 2 * (i % 4))) & 3u);
        break;
      case 4:
        for (int i = 0; i < 8; ++i) index(x + i, (u[i / 2] >> (4 - 4 * (i % 2))) & 15u);
        break;
      case 8:
        for (int i = 0; i < 4; ++i) index(x + i, u[i]);
        break;
      case 16: {
        const unsigned v = Be16(u);
        put(x, Widen5(v >> 10), Widen5(v >> 5), Widen5(v), 255);
        break;
      }
      case 24:
        put(x, u[0], u[1], u[2], 255);
        break;
      default:
        put(x, u[1], u[2], u[3], u[0]);
        if (u[0] != 0) anyAlpha = true;
        if (x >= 0 && x < img->width) (*written)[row * static_cast<std::size_t>(img->width) + static_cast<std::size_t>(x)] = 1;
        break;
    }
  }
};

// Bytes and pixels of one unit.
void UnitSize(int depth, std::size_t* bytes, std::int64_t* pixels) {
  switch (depth) {
    case 1: *bytes = 2; *pixels = 16; return;
    case 2: *bytes = 4; *pixels = 16; return;
    case 4: *bytes = 4; *pixels = 8; return;
    case 8: *bytes = 4; *pixels = 4; return;
    case 16: *bytes = 2; *pixels = 1; return;
    case 24: *bytes = 3; *pixels = 1; return;
    default: *bytes = 4; *pixels = 1; return;
  }
}

// Depth 1: (skip, code) pairs; a skip with bit 7 set starts the next line.
bool DecodeLines1(ByteReader* r, Target* t, std::int64_t start, std::int64_t lines) {
  std::int64_t y = start - 1;
  std::int64_t x = 0;
  std::int64_t linesLeft = lines + 1;
  while (linesLeft > 0) {
    std::uint8_t skip = 0, c = 0;
    if (!r->U8(&skip) || !r->U8(&c)) return false;
    const auto code = static_cast<std::int8_t>(c);
    if (code == 0) return true;
    if (skip & 0x80u) {
      --linesLeft;
      ++y;
      x = std::int64_t{skip & 0x7Fu} * 16;
    } else {
      x += std::int64_t{skip} * 16;
    }
    if (code == -1) continue;
    if (code < 0) {
      if (!r->Has(2)) return false;
      const std::uint8_t* u = r->Here();
      r->Skip(2);
      for (int k = 0; k < -code; ++k, x += 16) t->Unit(x, y, u);
    } else {
      // A positive code counts pairs of bytes, each byte 8 pixels.
      if (!r->Has(std::size_t(code) * 2)) return false;
      for (int k = 0; k < code; ++k, x += 16) {
        t->Unit(x, y, r->Here());
        r->Skip(2);
      }
    }
  }
  return true;
}

bool DecodeLines(ByteReader* r, Target* t, std::int64_t start, std::int64_t lines) {
  std::size_t unitBytes = 0;
  std::int64_t unitPixels = 0;
  UnitSize(t->depth, &unitBytes, &unitPixels);
  for (std::int64_t y = start; y < start + lines; ++y) {
    std::uint8_t skip = 0;
    if (!r->U8(&skip) || skip == 0) return false;
    std::int64_t x = std::int64_t{skip - 1} * unitPixels;
    for (;;) {
      std::uint8_t c = 0;
      if (!r->U8(&c)) return false;
      const auto code = static_cast<std::int8_t>(c);
      if (code == -1) break;
      if (code == 0) {
        if (!r->U8(&skip) || skip == 0) return false;
        x += std::int64_t{skip - 1} * unitPixels;
      } else if (code < 0) {
        if (!r->Has(unitBytes)) return false;
        const std::uint8_t* u = r->Here();
        r->Skip(unitBytes);
        for (int k = 0; k < -code; ++k, x += unitPixels) t->Unit(x, y, u);
      } else {
        if (!r->Has(unitBytes * static_cast<std::size_t>(code))) return false;
        for (int k = 0; k < code; ++k, x += unitPixels) {
          t->Unit(x, y, r->Here());
          r->Skip(unitBytes);
        }
      }
    }
  }
  return true;
}

}  // namespace

DecodeStatus DecodeAnimation(const CodecInput& in, DecodedImage* out) {
  const ImageDescription& d = in.description;
  int depth = d.depth;
  if (depth == 33 || depth == 34 || depth == 36 || depth == 40) depth -= 32;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
    return DecodeStatus::kCorrupt;
  ByteReader r(in.data, in.size);
  std::uint32_t chunkSize = 0;
  if (!r.U32(&chunkSize)) return DecodeStatus::kCorrupt;
  if (d.width <= 0 || d.height <= 0) return DecodeStatus::kCorrupt;
  // A chunk of fewer than 8 bytes changes nothing: no pixel of its own.
  if ((chunkSize & 0x3FFFFFFFu) < 8) return DecodeStatus::kEmpty;
  std::uint16_t header = 0;
  if (!r.U16(&header)) return DecodeStatus::kCorrupt;
  std::int64_t start = 0, lines = d.height;
  if (header & 0x0008u) {
    std::uint16_t first = 0, count = 0;
    if (!r.U16(&first) || !r.Skip(2) || !r.U16(&count) || !r.Skip(2)) return DecodeStatus::kCorrupt;
    start = first;
    lines = count;
  }
  if (start + lines > d.height) return DecodeStatus::kCorrupt;
  // Every line the frame names takes at least its skip and its end (two
  // bytes); the lines it does not name, and a line's pixels after its end,
  // cost nothing, so beyond this only the limits bound the image.
  if (static_cast<std::uint64_t>(lines) > r.Remaining() / 2) return DecodeStatus::kCorrupt;
  if (DecodeStatus s = AllocateImage(d.width, d.height, in.limits, out); s != DecodeStatus::kOk) return s;
  const Palette palette = depth <= 8 ? DescriptionPalette(d, depth) : Palette{};
  std::vector<std::uint8_t> written;
  if (depth == 32) written.assign(out->rgba.size() / 4, 0);
  Target t{out, &palette, depth, &written};
  const bool ok = depth == 1 ? DecodeLines1(&r, &t, start, lines) : DecodeLines(&r, &t, start, lines);
  if (!ok) return DecodeStatus::kCorrupt;
  if (depth == 32 && !t.anyAlpha) {
    // No pixel carries alpha: the writer left the byte 0 for opaque.
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (written[i]) out->rgba[i * 4 + 3] = 255;
    }
  }
  return DecodeStatus::kOk;
}

}  // namespace pictrender::qt
