#include "pict2png/image_writer_png.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <thread>

#include "png/png_chunks.h"

namespace pict2png {

using pngenc::FilterRow;
using pngenc::OnFiveBitGrid;
using pngenc::PngFilter;
using pngenc::PngRows;
using pngenc::PutBigEndian32;
using pngenc::WritePngChunk;
using pngenc::WritePngSignature;

namespace {

// Strips are cut by the image alone, so the file's bytes are the same
// whatever the thread count; past this size the joins cost nothing.
constexpr std::size_t kStripBytes = 128u << 10;
// Each thread holds its own deflate state (about 300 KiB) and a ring slot;
// past this many the decoder, not the compressors, sets the pace, so more
// are not started, asked for or not.
constexpr unsigned kMaxThreads = 16;

bool WriteFailed(std::string* why) {
  *why = std::strerror(errno != 0 ? errno : EIO);
  return false;
}

}  // namespace

bool PngWriter::Begin(std::FILE* out, const ImageLayout& layout, std::string* why) {
  out_ = out;
  bilevel_ = layout.kind == PixelKind::kBilevel;
  std::uint8_t colourType = 2, depth = 8;
  unsigned channels = 3;
  if (bilevel_) {
    colourType = 0;
    depth = 1;
    channels = 1;
  } else if (layout.kind == PixelKind::kRgba) {
    colourType = 6;
    channels = 4;
  } else if (layout.kind == PixelKind::kIndexed) {
    colourType = 3;
    depth = static_cast<std::uint8_t>(layout.bitsPerPixel);
    channels = 1;
  }
  rowBytes_ = (static_cast<std::size_t>(layout.width) * depth * channels + 7) / 8;
  pixelBytes_ = std::max(1u, depth * channels / 8);
  const PngRows rows = bilevel_ ? PngRows::kBilevel : layout.kind == PixelKind::kIndexed ? PngRows::kPalette : PngRows::kRgb;
  encoding_ = pngenc::ChoosePngEncoding(rows, options_.level);

  unsigned threads = options_.threads == 0 ? std::thread::hardware_concurrency() : options_.threads;
  threads = std::clamp(threads, 1u, kMaxThreads);
  const std::size_t stripBytes = kStripBytes;
  // No more threads than the image has strips.
  const std::size_t rowsPerStrip = std::max<std::size_t>(1, stripBytes / (rowBytes_ + 1));
  const std::size_t strips = (static_cast<std::size_t>(layout.height) + rowsPerStrip - 1) / rowsPerStrip;
  threads_ = static_cast<unsigned>(std::clamp<std::size_t>(strips, 1, threads));

  try {
    above_.assign(rowBytes_, 0);
    if (bilevel_) inverted_.assign(rowBytes_, 0);
  } catch (const std::bad_alloc&) {
    *why = "out of memory";
    return false;
  }
  haveAbove_ = false;
  onGrid_ = layout.kind == PixelKind::kRgb;

  errno = 0;
  if (!WritePngSignature(out)) return WriteFailed(why);
  std::uint8_t ihdr[13] = {};
  PutBigEndian32(ihdr, layout.width);
  PutBigEndian32(ihdr + 4, layout.height);
  ihdr[8] = depth;
  ihdr[9] = colourType;  // compression, filter method and interlace stay 0
  if (!WritePngChunk(out, "IHDR", ihdr, sizeof ihdr)) return WriteFailed(why);
  if (colourType == 3) {
    // PNG holds at most 2^depth entries; a short palette is padded with
    // black so that every index a row can hold names a colour.
    std::uint8_t plte[3 * 256] = {};
    const std::size_t entries = std::size_t{1} << depth;
    for (std::size_t i = 0; i < entries && i < layout.palette.size(); ++i) {
      plte[3 * i] = layout.palette[i].r;
      plte[3 * i + 1] = layout.palette[i].g;
      plte[3 * i + 2] = layout.palette[i].b;
    }
    if (!WritePngChunk(out, "PLTE", plte, 3 * entries)) return WriteFailed(why);
  }
  if (layout.hDpi > 0 && layout.vDpi > 0) {
    std::uint8_t phys[9] = {};
    PutBigEndian32(phys, static_cast<std::uint32_t>(layout.hDpi / 0.0254 + 0.5));
    PutBigEndian32(phys + 4, static_cast<std::uint32_t>(layout.vDpi / 0.0254 + 0.5));
    phys[8] = 1;  // per metre
    if (!WritePngChunk(out, "pHYs", phys, sizeof phys)) return WriteFailed(why);
  }
  return idat_.Start(out, encoding_.deflate, threads_, rowBytes_ + 1, stripBytes, why, layout.height);
}

bool PngWriter::WriteRow(const std::uint8_t* row, std::string* why) {
  const std::uint8_t* raw = row;
  if (bilevel_) {
    // PICT sets a bit for black, PNG greyscale for white.
    for (std::size_t i = 0; i < rowBytes_; ++i) inverted_[i] = static_cast<std::uint8_t>(~row[i]);
    raw = inverted_.data();
  }
  // Once a row leaves the grid the picture is not of 16-bit pixels.
  if (onGrid_) onGrid_ = OnFiveBitGrid(raw, rowBytes_);
  const PngFilter filter = onGrid_ ? encoding_.gridFilter : encoding_.filter;
  FilterRow(filter, raw, haveAbove_ ? above_.data() : nullptr, rowBytes_, pixelBytes_, idat_.NextRow());
  if (encoding_.filter != PngFilter::kNone && encoding_.filter != PngFilter::kSub) {
    if (bilevel_) {
      above_.swap(inverted_);
    } else {
      std::memcpy(above_.data(), raw, rowBytes_);
    }
    haveAbove_ = true;
  }
  return idat_.RowDone(why);
}

bool PngWriter::Finish(std::string* why) {
  if (!idat_.Finish(why)) return false;
  errno = 0;
  if (!WritePngChunk(out_, "IEND", nullptr, 0) || std::fflush(out_) != 0) return WriteFailed(why);
  return true;
}

}  // namespace pict2png
