// 'jpeg' (Photo JPEG): a JPEG stream, through libjpeg, opened on the first
// JPEG image (render/loader/). Errors come back by longjmp to the one frame
// that holds only the decompressor, so no C++ object is skipped.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "render/loader/library_loader.h"
#include "render/quicktime/codec_entries.h"

#ifndef PICTRENDER_JPEG_LIBRARY
#define PICTRENDER_JPEG_LIBRARY "libjpeg.so.62"
#endif

namespace pictrender::qt {

namespace {

#define PICTRENDER_JPEG_ENTRIES(X)                                                                               \
  X(jpeg_std_error) X(jpeg_CreateDecompress) X(jpeg_mem_src) X(jpeg_read_header) X(jpeg_calc_output_dimensions) \
  X(jpeg_start_decompress) X(jpeg_read_scanlines) X(jpeg_finish_decompress) X(jpeg_destroy_decompress)

struct JpegEntries {
  PICTRENDER_JPEG_ENTRIES(PICTRENDER_ENTRY_FIELD)
};

bool Resolve(void* library, JpegEntries* e) { return true PICTRENDER_JPEG_ENTRIES(PICTRENDER_ENTRY_FIND); }

// Null when libjpeg or one of its entries is missing.
const JpegEntries* Jpeg() {
  static LibraryEntries<JpegEntries> entries(PICTRENDER_JPEG_LIBRARY, Resolve);
  return entries.Get();
}

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool truncated;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

// The library pads data that ends early and goes on with a warning; an
// image cut short is corrupt here, so the decode stops there rather than
// drawing the padding. Other warnings are not the caller's.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->truncated = true;
    std::longjmp(err->jump, 1);
  }
}

// Called with the header read; checks and sizes the image. Does not throw.
DecodeStatus Prepare(const jpeg_decompress_struct& cinfo, const CodecInput& in, DecodedImage* out) {
  if (DecodeStatus s = CheckHeaderSize(cinfo.output_width, cinfo.output_height, in); s != DecodeStatus::kOk) return s;
  if (!cinfo.arith_code) {
    // Huffman coding gives every 8×8 block of a component at least a one-bit
    // code (the DC difference, in the first scan that covers it), so the
    // data holds at least a bit per block of its smallest component.
    // Arithmetic coding has no such floor; the limits bound it.
    std::uint64_t blocks = UINT64_MAX;
    for (int c = 0; c < cinfo.num_components; ++c) {
      const jpeg_component_info& comp = cinfo.comp_info[c];
      blocks = std::min<std::uint64_t>(blocks, std::uint64_t{comp.width_in_blocks} * comp.height_in_blocks);
    }
    if (cinfo.num_components > 0 && blocks > std::uint64_t{in.size} * 8) return DecodeStatus::kCorrupt;
  }
  return AllocateImage(cinfo.output_width, cinfo.output_height, in.limits, out);
}

void StoreRow(const jpeg_decompress_struct& cinfo, const JSAMPLE* row, std::size_t y, bool adobeCmyk,
              DecodedImage* out) {
  for (std::size_t x = 0; x < cinfo.output_width; ++x) {
    if (cinfo.out_color_space == JCS_CMYK) {
      // Adobe's CMYK is stored inverted; each component times K gives RGB.
      unsigned c = row[x * 4], m = row[x * 4 + 1], yy = row[x * 4 + 2], k = row[x * 4 + 3];
      if (!adobeCmyk) {
        c = 255 - c;
        m = 255 - m;
        yy = 255 - yy;
        k = 255 - k;
      }
      PutPixel(out, x, y, static_cast<std::uint8_t>(c * k / 255), static_cast<std::uint8_t>(m * k / 255),
               static_cast<std::uint8_t>(yy * k / 255));
    } else {
      PutPixel(out, x, y, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
    }
  }
}

DecodeStatus Run(const JpegEntries& j, const CodecInput& in, DecodedImage* out, jpeg_decompress_struct* cinfo,
                 ErrorManager* err, JSAMPLE* volatile* rowBuffer) {
  cinfo->err = j.jpeg_std_error(&err->pub);
  err->pub.error_exit = OnError;
  err->pub.emit_message = OnMessage;
  if (setjmp(err->jump)) return DecodeStatus::kCorrupt;
  j.jpeg_CreateDecompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  j.jpeg_mem_src(cinfo, in.data, static_cast<unsigned long>(in.size));  // NOLINT: the library's type
  j.jpeg_read_header(cinfo, TRUE);
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
    cinfo->out_color_space = JCS_CMYK;
  } else {
    cinfo->out_color_space = JCS_RGB;
  }
  j.jpeg_calc_output_dimensions(cinfo);
  if (DecodeStatus s = Prepare(*cinfo, in, out); s != DecodeStatus::kOk) return s;
  j.jpeg_start_decompress(cinfo);
  const std::size_t rowSize = std::size_t{cinfo->output_width} * static_cast<std::size_t>(cinfo->output_components);
  *rowBuffer = static_cast<JSAMPLE*>(std::malloc(rowSize));
  if (*rowBuffer == nullptr) return DecodeStatus::kTooLarge;
  const bool adobe = cinfo->saw_Adobe_marker != 0;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPLE* rows[1] = {*rowBuffer};
    const std::size_t y = cinfo->output_scanline;
    if (j.jpeg_read_scanlines(cinfo, rows, 1) != 1) return DecodeStatus::kCorrupt;
    StoreRow(*cinfo, *rowBuffer, y, adobe, out);
  }
  j.jpeg_finish_decompress(cinfo);
  return err->truncated ? DecodeStatus::kCorrupt : DecodeStatus::kOk;
}

}  // namespace

DecodeStatus DecodeJpeg(const CodecInput& in, DecodedImage* out) {
  const JpegEntries* j = Jpeg();
  if (j == nullptr) return DecodeStatus::kUnsupportedCodec;  // no libjpeg here: the fallback is drawn
  if (in.size == 0) return DecodeStatus::kCorrupt;
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  JSAMPLE* volatile rowBuffer = nullptr;
  const DecodeStatus status = Run(*j, in, out, &cinfo, &err, &rowBuffer);
  j->jpeg_destroy_decompress(&cinfo);
  std::free(rowBuffer);
  return status;
}

}  // namespace pictrender::qt
