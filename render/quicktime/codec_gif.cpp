// 'gif ': a GIF stream through giflib (opened on the first GIF image,
// render/loader/), read record by record so that every
// size is checked before anything is allocated. The first image is placed
// on the logical screen (transparent where it does not cover), with its
// graphic control block's transparent index and interlaced rows honoured.
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "render/loader/library_loader.h"
#include "render/quicktime/codec_entries.h"

#ifndef PICTRENDER_GIF_LIBRARY
#define PICTRENDER_GIF_LIBRARY "libgif.so.7"
#endif

namespace pictrender::qt {

namespace {

#define PICTRENDER_GIF_ENTRIES(X)                                                                           \
  X(DGifOpen) X(DGifGetRecordType) X(DGifGetExtension) X(DGifExtensionToGCB) X(DGifGetExtensionNext) \
  X(DGifGetImageDesc) X(DGifGetLine) X(DGifCloseFile)

struct GifEntries {
  PICTRENDER_GIF_ENTRIES(PICTRENDER_ENTRY_FIELD)
};

bool Resolve(void* library, GifEntries* e) { return true PICTRENDER_GIF_ENTRIES(PICTRENDER_ENTRY_FIND); }

// Null when giflib or one of its entries is missing.
const GifEntries* Gif() {
  static LibraryEntries<GifEntries> entries(PICTRENDER_GIF_LIBRARY, Resolve);
  return entries.Get();
}

struct Memory {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

int Read(GifFileType* gif, GifByteType* buf, int n) {
  auto* m = static_cast<Memory*>(gif->UserData);
  if (n <= 0 || m->pos >= m->size) return 0;
  std::size_t k = static_cast<std::size_t>(n);
  if (k > m->size - m->pos) k = m->size - m->pos;
  std::memcpy(buf, m->data + m->pos, k);
  m->pos += k;
  return static_cast<int>(k);
}

DecodeStatus ReadFirstImage(const GifEntries& g, GifFileType* gif, const CodecInput& in, DecodedImage* out) {
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (g.DGifGetRecordType(gif, &type) == GIF_ERROR) return DecodeStatus::kCorrupt;
    if (type == TERMINATE_RECORD_TYPE) return DecodeStatus::kCorrupt;  // no image at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (g.DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return DecodeStatus::kCorrupt;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (g.DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      while (ext != nullptr) {
        if (g.DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return DecodeStatus::kCorrupt;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (g.DGifGetImageDesc(gif) == GIF_ERROR) return DecodeStatus::kCorrupt;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr || desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
      return DecodeStatus::kCorrupt;
    std::int64_t screenW = gif->SWidth, screenH = gif->SHeight;
    if (screenW <= 0 || screenH <= 0) {
      screenW = std::int64_t{desc.Left} + desc.Width;
      screenH = std::int64_t{desc.Top} + desc.Height;
    }
    if (DecodeStatus s = CheckHeaderSize(screenW, screenH, in); s != DecodeStatus::kOk) return s;
    // The screen is the image. Its frame is coded whole: a b-bit LZW code
    // stands for at most 2^b pixels and b is at most 12, so the data holds
    // at least a byte per 2730 of the frame's pixels.
    if (!DataCanHold(in.size, desc.Width, desc.Height, 2730)) return DecodeStatus::kCorrupt;
    if (DecodeStatus s = AllocateImage(screenW, screenH, in.limits, out); s != DecodeStatus::kOk) return s;
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    // Interlaced images come in four passes: every 8th row from 0, from 4,
    // every 4th from 2, every 2nd from 1.
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
      for (int row = start; row < desc.Height; row += step) {
        if (g.DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return DecodeStatus::kCorrupt;
        const std::int64_t y = std::int64_t{desc.Top} + row;
        if (y >= screenH) continue;
        for (int x = 0; x < desc.Width; ++x) {
          const std::int64_t sx = std::int64_t{desc.Left} + x;
          if (sx >= screenW || line[static_cast<std::size_t>(x)] == transparent) continue;
          const int index = line[static_cast<std::size_t>(x)];
          if (index >= map->ColorCount) continue;  // outside the table: left transparent
          const GifColorType& c = map->Colors[index];
          PutPixel(out, static_cast<std::size_t>(sx), static_cast<std::size_t>(y), c.Red, c.Green, c.Blue);
        }
      }
    }
    return DecodeStatus::kOk;
  }
}

}  // namespace

DecodeStatus DecodeGif(const CodecInput& in, DecodedImage* out) {
  const GifEntries* g = Gif();
  if (g == nullptr) return DecodeStatus::kUnsupportedCodec;  // no giflib here: the fallback is drawn
  Memory m{in.data, in.size, 0};
  int error = 0;
  GifFileType* gif = g->DGifOpen(&m, Read, &error);
  if (gif == nullptr) return DecodeStatus::kCorrupt;
  const DecodeStatus status = ReadFirstImage(*g, gif, in, out);
  g->DGifCloseFile(gif, &error);
  return status;
}

}  // namespace pictrender::qt
