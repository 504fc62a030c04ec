#include "pict2png/image_writer_netpbm.h"

#include <cerrno>
#include <cstring>

namespace pict2png {

namespace {

std::uint8_t Luma(Rgb c) { return static_cast<std::uint8_t>((299u * c.r + 587u * c.g + 114u * c.b + 500u) / 1000u); }

bool WriteFailed(std::string* why) {
  *why = std::strerror(errno != 0 ? errno : EIO);
  return false;
}

}  // namespace

Rgb NetpbmWriter::PixelAt(const std::uint8_t* row, std::uint32_t x) const {
  switch (layout_.kind) {
    case PixelKind::kBilevel:
      return PackedIndex(row, x, 1) ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    case PixelKind::kIndexed: {
      const unsigned i = PackedIndex(row, x, layout_.bitsPerPixel);
      return i < layout_.palette.size() ? layout_.palette[i] : Rgb{};
    }
    case PixelKind::kRgba:  // netpbm has no alpha: the colour alone
      return Rgb{row[4 * x], row[4 * x + 1], row[4 * x + 2]};
    case PixelKind::kRgb:
      break;
  }
  return Rgb{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
}

bool NetpbmWriter::Begin(std::FILE* out, const ImageLayout& layout, std::string* why) {
  out_ = out;
  layout_ = layout;
  if (format_ == OutputFormat::kPnm) format_ = layout.kind == PixelKind::kBilevel ? OutputFormat::kPbm : OutputFormat::kPpm;
  const char* magic = format_ == OutputFormat::kPbm ? "P4" : format_ == OutputFormat::kPgm ? "P5" : "P6";
  const std::size_t w = layout.width;
  scratch_.assign(format_ == OutputFormat::kPbm ? (w + 7) / 8 : format_ == OutputFormat::kPgm ? w : 3 * w, 0);
  int n = format_ == OutputFormat::kPbm
              ? std::fprintf(out, "%s\n%u %u\n", magic, static_cast<unsigned>(layout.width), static_cast<unsigned>(layout.height))
              : std::fprintf(out, "%s\n%u %u\n255\n", magic, static_cast<unsigned>(layout.width), static_cast<unsigned>(layout.height));
  expand_.clear();
  pixelTable_.clear();
  const bool palette = layout.kind == PixelKind::kBilevel || layout.kind == PixelKind::kIndexed;
  if (palette && format_ != OutputFormat::kPbm) {
    // Every index's samples once, so that a row is table look-ups and copies.
    const std::size_t channels = format_ == OutputFormat::kPgm ? 1 : 3;
    const unsigned bits = layout.kind == PixelKind::kBilevel ? 1u : static_cast<unsigned>(layout.bitsPerPixel);
    std::uint8_t samples[256][4] = {};
    for (unsigned i = 0; i < (1u << bits) && i < 256; ++i) {
      const Rgb c = layout.kind == PixelKind::kBilevel ? (i != 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255})
                    : i < layout.palette.size()          ? layout.palette[i]
                                                         : Rgb{};
      const std::uint8_t rgb[3] = {c.r, c.g, c.b};
      if (channels == 1) {
        samples[i][0] = Luma(c);
      } else {
        std::memcpy(samples[i], rgb, 3);
      }
    }
    if (bits == 8) {
      // Four bytes a colour, each stored whole and its spare byte
      // overwritten by the next pixel's.
      pixelTable_.assign(&samples[0][0], &samples[0][0] + sizeof samples);
      pixelStride_ = channels;
    } else {
      // The samples of all the pixels of each byte value.
      const unsigned perByte = 8 / bits;
      expandStride_ = perByte * channels;
      expand_.resize(256 * expandStride_);
      for (unsigned v = 0; v < 256; ++v) {
        for (unsigned p = 0; p < perByte; ++p) {
          const unsigned index = (v >> (8 - bits * (p + 1))) & ((1u << bits) - 1u);
          std::memcpy(&expand_[v * expandStride_ + p * channels], samples[index], channels);
        }
      }
      pixelsPerByte_ = perByte;
    }
  }
  return n > 0 || WriteFailed(why);
}

bool NetpbmWriter::WriteRow(const std::uint8_t* row, std::string* why) {
  const std::uint32_t w = layout_.width;
  std::uint8_t* o = scratch_.data();
  if (format_ == OutputFormat::kPbm) {
    if (layout_.kind == PixelKind::kBilevel) {
      std::memcpy(o, row, scratch_.size());  // PBM shares PICT's sense: a set bit is black
    } else {
      std::memset(o, 0, scratch_.size());
      for (std::uint32_t x = 0; x < w; ++x) {
        if (Luma(PixelAt(row, x)) < 128) o[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
      }
    }
  } else if (!expand_.empty()) {
    // Whole bytes through the table, then the pixels of a part byte.
    const std::uint32_t whole = w / pixelsPerByte_;
    for (std::uint32_t i = 0; i < whole; ++i) {
      std::memcpy(o + i * expandStride_, &expand_[row[i] * expandStride_], expandStride_);
    }
    if (const std::uint32_t part = w % pixelsPerByte_; part != 0) {
      std::memcpy(o + whole * expandStride_, &expand_[row[whole] * expandStride_], part * (expandStride_ / pixelsPerByte_));
    }
  } else if (!pixelTable_.empty() && pixelStride_ == 1) {
    for (std::uint32_t x = 0; x < w; ++x) o[x] = pixelTable_[4u * row[x]];
  } else if (!pixelTable_.empty()) {
    std::uint32_t x = 0;
    for (; x + 1 < w; ++x) std::memcpy(o + 3 * x, &pixelTable_[4u * row[x]], 4);
    if (x < w) std::memcpy(o + 3 * x, &pixelTable_[4u * row[x]], 3);
  } else if (format_ == OutputFormat::kPgm) {
    for (std::uint32_t x = 0; x < w; ++x) o[x] = Luma(PixelAt(row, x));
  } else if (layout_.kind == PixelKind::kRgb) {
    std::memcpy(o, row, scratch_.size());
  } else {
    for (std::uint32_t x = 0; x < w; ++x) {
      const Rgb c = PixelAt(row, x);
      o[3 * x] = c.r;
      o[3 * x + 1] = c.g;
      o[3 * x + 2] = c.b;
    }
  }
  return std::fwrite(o, 1, scratch_.size(), out_) == scratch_.size() || WriteFailed(why);
}

bool NetpbmWriter::Finish(std::string* why) { return std::fflush(out_) == 0 || WriteFailed(why); }

}  // namespace pict2png
