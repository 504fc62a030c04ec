// 'cvid' (Cinepak). A frame header (flags, 24-bit size, width, height,
// strip count), then strips stacked top to bottom. Each strip (id, size,
// top, left, bottom, right) holds chunks (id, size): codebooks of 2×2
// vectors (0x20xx: bit 0x0200 V1 rather than V4, 0x0100 only the entries
// flagged in 32-bit masks, 0x0400 four luma bytes without chroma) and the
// blocks' codes (0x3000 a mask bit per block, V4 or V1; 0x3100 a bit for
// coded, then V4 or V1; 0x3200 V1 only). A V1 code draws one entry over
// the 4×4 block, each luma over a 2×2 quarter; a V4 code draws four entries,
// one per quarter. Codebooks carry on into the next strip.
#include <array>

#include "render/quicktime/codec_entries.h"

namespace pictrender::qt {

namespace {

struct Entry {
  std::uint8_t rgb[4][3];  // the 2×2 pixels: top left, top right, bottom left, bottom right
};

using Codebook = std::array<Entry, 256>;

std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

void MakeEntry(const std::uint8_t* y, int u, int v, Entry* e) {
  for (int i = 0; i < 4; ++i) {
    // The codec's own colour conversion, with signed chroma.
    e->rgb[i][0] = Clamp(y[i] + 2 * v);
    e->rgb[i][1] = Clamp(y[i] - u / 2 - v);
    e->rgb[i][2] = Clamp(y[i] + 2 * u);
  }
}

// `palette`: an 8-bit (indexed) frame, whose four luma bytes are indexes
// into it and whose chroma, when there, is not used.
bool ReadCodebook(ByteReader* r, std::uint16_t id, const Palette* palette, Codebook* book) {
  const bool grey = (id & 0x0400u) != 0;
  const bool selective = (id & 0x0100u) != 0;
  const std::size_t entrySize = grey ? 4 : 6;
  std::uint32_t mask = 0;
  int maskBits = 0;
  for (std::size_t i = 0; i < 256 && r->Remaining() > 0; ++i) {
    if (selective) {
      if (maskBits == 0) {
        if (!r->U32(&mask)) return false;
        maskBits = 32;
      }
      const bool present = (mask & 0x80000000u) != 0;
      mask <<= 1;
      --maskBits;
      if (!present) continue;
    }
    if (!r->Has(entrySize)) {
      // A full codebook may stop short of 256 entries; a flagged entry may not.
      if (selective) return false;
      break;
    }
    const std::uint8_t* p = r->Here();
    if (palette != nullptr) {
      for (int k = 0; k < 4; ++k) {
        const auto& c = palette->entries[p[k]];
        (*book)[i].rgb[k][0] = c[0], (*book)[i].rgb[k][1] = c[1], (*book)[i].rgb[k][2] = c[2];
      }
    } else {
      MakeEntry(p, grey ? 0 : static_cast<std::int8_t>(p[4]), grey ? 0 : static_cast<std::int8_t>(p[5]), &(*book)[i]);
    }
    r->Skip(entrySize);
  }
  return true;
}

struct Strip {
  DecodedImage* img;
  std::int64_t top, left, bottom, right;

  void Put(std::int64_t x, std::int64_t y, const std::uint8_t* rgb) const {
    if (x < 0 || y < 0 || x >= right || y >= bottom || x >= img->width || y >= img->height) return;
    PutPixel(img, static_cast<std::size_t>(x), static_cast<std::size_t>(y), rgb[0], rgb[1], rgb[2]);
  }
  void V1(std::int64_t bx, std::int64_t by, const Entry& e) const {
    for (int q = 0; q < 4; ++q)
      for (int i = 0; i < 4; ++i) Put(bx + (q % 2) * 2 + i % 2, by + (q / 2) * 2 + i / 2, e.rgb[q]);
  }
  void V4(std::int64_t bx, std::int64_t by, const Entry* e[4]) const {
    for (int q = 0; q < 4; ++q)
      for (int i = 0; i < 4; ++i) Put(bx + (q % 2) * 2 + i % 2, by + (q / 2) * 2 + i / 2, e[q]->rgb[i]);
  }
};

class Bits {
 public:
  explicit Bits(ByteReader* r) : r_(r) {}
  bool Next(bool* bit) {
    if (left_ == 0) {
      if (!r_->U32(&word_)) return false;
      left_ = 32;
    }
    *bit = (word_ & 0x80000000u) != 0;
    word_ <<= 1;
    --left_;
    return true;
  }

 private:
  ByteReader* r_;
  std::uint32_t word_ = 0;
  int left_ = 0;
};

bool ReadBlocks(ByteReader* r, std::uint16_t id, const Strip& s, const Codebook& v1, const Codebook& v4) {
  Bits bits(r);
  for (std::int64_t by = s.top; by < s.bottom; by += 4) {
    for (std::int64_t bx = s.left; bx < s.right; bx += 4) {
      bool useV4 = false;
      if (id == 0x3100) {
        bool coded = false;
        if (!bits.Next(&coded)) return false;
        if (!coded) continue;
      }
      if (id != 0x3200 && !bits.Next(&useV4)) return false;
      if (useV4) {
        if (!r->Has(4)) return false;
        const Entry* e[4] = {&v4[r->Here()[0]], &v4[r->Here()[1]], &v4[r->Here()[2]], &v4[r->Here()[3]]};
        r->Skip(4);
        s.V4(bx, by, e);
      } else {
        std::uint8_t i = 0;
        if (!r->U8(&i)) return false;
        s.V1(bx, by, v1[i]);
      }
    }
  }
  return true;
}

}  // namespace

DecodeStatus DecodeCinepak(const CodecInput& in, DecodedImage* out) {
  const ImageDescription& d = in.description;
  ByteReader r(in.data, in.size);
  std::uint8_t flags = 0;
  std::uint32_t frameSize = 0;
  std::uint16_t width = 0, height = 0, strips = 0;
  if (!r.U8(&flags) || !r.U24(&frameSize) || !r.U16(&width) || !r.U16(&height) || !r.U16(&strips))
    return DecodeStatus::kCorrupt;
  if (d.width <= 0 || d.height <= 0) return DecodeStatus::kCorrupt;
  // A still frame's strips cover the image and give every 4×4 block a code;
  // the cheapest is one bit (a block left as it was), so the data holds at
  // least a byte per 8 blocks, 128 pixels.
  if (!DataCanHold(r.Remaining(), (std::int64_t{d.width} + 3) / 4, (std::int64_t{d.height} + 3) / 4, 8))
    return DecodeStatus::kCorrupt;
  if (DecodeStatus s = AllocateImage(d.width, d.height, in.limits, out); s != DecodeStatus::kOk) return s;
  Codebook v1{}, v4{};
  // Depth 8 is indexed: the description's table or the Mac's standard one
  // (40, grey, keeps luma as the level).
  const Palette palette = d.depth == 8 ? DescriptionPalette(d, 8) : Palette{};
  const Palette* indexed = d.depth == 8 ? &palette : nullptr;
  std::int64_t y0 = 0;
  for (std::uint16_t i = 0; i < strips; ++i) {
    std::uint16_t id = 0, size = 0;
    std::int16_t top = 0, left = 0, bottom = 0, right = 0;
    if (!r.U16(&id) || !r.U16(&size) || !r.S16(&top) || !r.S16(&left) || !r.S16(&bottom) || !r.S16(&right))
      return DecodeStatus::kCorrupt;
    if (size < 12 || !r.Has(size - 12u)) return DecodeStatus::kCorrupt;
    ByteReader chunks(r.Here(), size - 12u);
    r.Skip(size - 12u);
    // A strip whose top is 0 lies right under the one before, its bottom
    // then counting its height.
    Strip s{out, top, left, bottom, right};
    if (top == 0) {
      s.top = y0;
      s.bottom = y0 + bottom;
    }
    if (s.left < 0 || s.top < 0 || s.bottom < s.top || s.right < s.left) return DecodeStatus::kCorrupt;
    while (chunks.Remaining() >= 4) {
      std::uint16_t cid = 0, csize = 0;
      chunks.U16(&cid);
      chunks.U16(&csize);
      if (csize < 4 || !chunks.Has(csize - 4u)) return DecodeStatus::kCorrupt;
      ByteReader body(chunks.Here(), csize - 4u);
      chunks.Skip(csize - 4u);
      if ((cid & 0xF000u) == 0x2000u) {
        if (!ReadCodebook(&body, cid, indexed, (cid & 0x0200u) ? &v1 : &v4)) return DecodeStatus::kCorrupt;
      } else if (cid == 0x3000 || cid == 0x3100 || cid == 0x3200) {
        if (!ReadBlocks(&body, cid, s, v1, v4)) return DecodeStatus::kCorrupt;
      }
      // Other chunk ids carry nothing a still image needs.
    }
    y0 = s.bottom;
  }
  return DecodeStatus::kOk;
}

}  // namespace pictrender::qt
