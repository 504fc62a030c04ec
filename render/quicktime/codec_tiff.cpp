// 'tiff': a TIFF file read from memory through libtiff's client procedures,
// every kind it reads turned into RGBA by its RGBA interface. libtiff is
// opened on the first TIFF image, not linked: with the six libraries it
// pulls in it costs more at every program's start than drawing a small
// picture does, and few pictures hold a TIFF.
#include <cstring>

#include <tiffio.h>

#include "render/quicktime/codec_entries.h"
#include "render/loader/library_loader.h"

#ifndef PICTRENDER_TIFF_LIBRARY
#define PICTRENDER_TIFF_LIBRARY "libtiff.so.6"
#endif

namespace pictrender::qt {

namespace {

struct Memory {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

tmsize_t Read(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<Memory*>(h);
  if (n <= 0) return 0;
  std::size_t k = static_cast<std::size_t>(n);
  if (m->pos >= m->size) return 0;
  if (k > m->size - m->pos) k = m->size - m->pos;
  std::memcpy(buf, m->data + m->pos, k);
  m->pos += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }
toff_t Seek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<Memory*>(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = m->pos;
  else if (whence == SEEK_END) base = m->size;
  // Past the end is allowed (reads there get nothing); wrapping is not.
  if (off > UINT64_MAX - base) return static_cast<toff_t>(-1);
  const std::uint64_t to = base + off;
  if (to > SIZE_MAX) return static_cast<toff_t>(-1);
  m->pos = static_cast<std::size_t>(to);
  return to;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<Memory*>(h)->size; }
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The entries this codec calls, from the library opened on first use.
struct TiffEntries {
  decltype(&TIFFOpenOptionsAlloc) openOptionsAlloc = nullptr;
  decltype(&TIFFOpenOptionsSetErrorHandlerExtR) setErrorHandler = nullptr;
  decltype(&TIFFOpenOptionsSetWarningHandlerExtR) setWarningHandler = nullptr;
  decltype(&TIFFClientOpenExt) clientOpen = nullptr;
  decltype(&TIFFOpenOptionsFree) openOptionsFree = nullptr;
  decltype(&TIFFGetField) getField = nullptr;
  decltype(&TIFFRGBAImageOK) rgbaImageOk = nullptr;
  decltype(&TIFFReadRGBAImageOriented) readRgbaImage = nullptr;
  decltype(&TIFFClose) close = nullptr;
};

bool Resolve(void* library, TiffEntries* e) {
  return FindEntry(library, "TIFFOpenOptionsAlloc", &e->openOptionsAlloc) &&
         FindEntry(library, "TIFFOpenOptionsSetErrorHandlerExtR", &e->setErrorHandler) &&
         FindEntry(library, "TIFFOpenOptionsSetWarningHandlerExtR", &e->setWarningHandler) &&
         FindEntry(library, "TIFFClientOpenExt", &e->clientOpen) &&
         FindEntry(library, "TIFFOpenOptionsFree", &e->openOptionsFree) &&
         FindEntry(library, "TIFFGetField", &e->getField) && FindEntry(library, "TIFFRGBAImageOK", &e->rgbaImageOk) &&
         FindEntry(library, "TIFFReadRGBAImageOriented", &e->readRgbaImage) &&
         FindEntry(library, "TIFFClose", &e->close);
}

// Null when the library or one of its entries is missing.
const TiffEntries* Tiff() {
  static LibraryEntries<TiffEntries> entries(PICTRENDER_TIFF_LIBRARY, Resolve);
  return entries.Get();
}

}  // namespace

DecodeStatus DecodeTiff(const CodecInput& in, DecodedImage* out) {
  const TiffEntries* t = Tiff();
  if (t == nullptr) return DecodeStatus::kUnsupportedCodec;  // no libtiff here: the fallback is drawn
  Memory m{in.data, in.size, 0};
  TIFFOpenOptions* options = t->openOptionsAlloc();
  if (options == nullptr) return DecodeStatus::kTooLarge;
  t->setErrorHandler(options, Quiet, nullptr);
  t->setWarningHandler(options, Quiet, nullptr);
  TIFF* tif = t->clientOpen("quicktime image", "rm", &m, Read, Write, Seek, Close, Size, Map, Unmap, options);
  t->openOptionsFree(options);
  if (tif == nullptr) return DecodeStatus::kCorrupt;
  std::uint32_t width = 0, height = 0;
  DecodeStatus status = DecodeStatus::kCorrupt;
  char message[1024] = {};
  if (t->getField(tif, TIFFTAG_IMAGEWIDTH, &width) && t->getField(tif, TIFFTAG_IMAGELENGTH, &height) &&
      t->rgbaImageOk(tif, message)) {
    // Its compressions (a fax row in one bit) give the data no useful
    // least size: the header's size against the description and the
    // limits is the check, before the one allocation.
    status = CheckHeaderSize(width, height, in);
    if (status == DecodeStatus::kOk) status = AllocateImage(width, height, in.limits, out);
    if (status == DecodeStatus::kOk) {
      // The RGBA interface writes packed words into the image's own bytes
      // (operator new aligns them for any word), turned into RGBA in place through
      // its macros.
      static_assert(sizeof(std::uint32_t) == 4);
      auto* words = reinterpret_cast<std::uint32_t*>(out->rgba.data());
      if (!t->readRgbaImage(tif, width, height, words, ORIENTATION_TOPLEFT, 1)) {
        status = DecodeStatus::kCorrupt;
      } else {
        for (std::size_t i = 0; i < out->rgba.size(); i += 4) {
          std::uint8_t* p = out->rgba.data() + i;
          std::uint32_t v = 0;
          std::memcpy(&v, p, 4);
          p[0] = static_cast<std::uint8_t>(TIFFGetR(v));
          p[1] = static_cast<std::uint8_t>(TIFFGetG(v));
          p[2] = static_cast<std::uint8_t>(TIFFGetB(v));
          p[3] = static_cast<std::uint8_t>(TIFFGetA(v));
        }
      }
    }
  }
  t->close(tif);
  return status;
}

}  // namespace pictrender::qt
