// The codecs we do not decode ourselves ('WRLE', 'h263', 'SVQ1', 'smc ',
// 'avc1' and the others in kCodecs below), through libavcodec, its frames
// turned into RGBA by libswscale. The three libraries are opened on the
// first such image, not linked, as libtiff is: most pictures hold none, and
// loading them costs more at every program's start than a small picture
// takes to draw. Where they are missing the fallback is drawn.
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "render/quicktime/codec_entries.h"
#include "render/loader/library_loader.h"

// The structures read here are those of the headers built against, so the
// libraries opened are the ones of the same major version.
#define PICTRENDER_AV_STR2(x) #x
#define PICTRENDER_AV_STR(x) PICTRENDER_AV_STR2(x)
#define PICTRENDER_AV_SONAME(name, major) "lib" name ".so." PICTRENDER_AV_STR(major)

namespace pictrender::qt {

namespace {

struct AvCodecRow {
  std::uint32_t fourcc;
  AVCodecID id;
};

// The QuickTime codes libavcodec decodes. Those the codec table has a
// decoder of ours for (the first group) are decoded by ours; their rows
// here let the tests hold ours to libavcodec's.
constexpr AvCodecRow kCodecs[] = {
    {FourCC('r', 'a', 'w', ' '), AV_CODEC_ID_RAWVIDEO}, {FourCC('r', 'l', 'e', ' '), AV_CODEC_ID_QTRLE},
    {FourCC('r', 'p', 'z', 'a'), AV_CODEC_ID_RPZA},     {FourCC('c', 'v', 'i', 'd'), AV_CODEC_ID_CINEPAK},
    {FourCC('8', 'B', 'P', 'S'), AV_CODEC_ID_8BPS},     {FourCC('j', 'p', 'e', 'g'), AV_CODEC_ID_MJPEG},
    {FourCC('p', 'n', 'g', ' '), AV_CODEC_ID_PNG},      {FourCC('t', 'i', 'f', 'f'), AV_CODEC_ID_TIFF},
    {FourCC('g', 'i', 'f', ' '), AV_CODEC_ID_GIF},      {FourCC('B', 'M', 'P', ' '), AV_CODEC_ID_BMP},
    {FourCC('t', 'g', 'a', ' '), AV_CODEC_ID_TARGA},
    // Only through libavcodec.
    {FourCC('W', 'R', 'L', 'E'), AV_CODEC_ID_MSRLE},  {FourCC('h', '2', '6', '1'), AV_CODEC_ID_H261},
    {FourCC('h', '2', '6', '3'), AV_CODEC_ID_H263},   {FourCC('S', 'V', 'Q', '1'), AV_CODEC_ID_SVQ1},
    {FourCC('S', 'V', 'Q', '3'), AV_CODEC_ID_SVQ3},   {FourCC('s', 'm', 'c', ' '), AV_CODEC_ID_SMC},
    {FourCC('m', 'j', 'p', 'a'), AV_CODEC_ID_MJPEG},  {FourCC('m', 'j', 'p', 'b'), AV_CODEC_ID_MJPEGB},
    {FourCC('d', 'v', 'c', ' '), AV_CODEC_ID_DVVIDEO}, {FourCC('d', 'v', 'c', 'p'), AV_CODEC_ID_DVVIDEO},
    {FourCC('d', 'v', 'p', 'p'), AV_CODEC_ID_DVVIDEO}, {FourCC('a', 'v', 'c', '1'), AV_CODEC_ID_H264},
    {FourCC('q', 'd', 'r', 'w'), AV_CODEC_ID_QDRAW},  {FourCC('I', 'V', '3', '2'), AV_CODEC_ID_INDEO3},
    {FourCC('I', 'V', '4', '1'), AV_CODEC_ID_INDEO4},
};

struct AvEntries {
  decltype(&avcodec_find_decoder) findDecoder = nullptr;
  decltype(&avcodec_alloc_context3) allocContext = nullptr;
  decltype(&avcodec_open2) open = nullptr;
  decltype(&avcodec_free_context) freeContext = nullptr;
  decltype(&avcodec_send_packet) sendPacket = nullptr;
  decltype(&avcodec_receive_frame) receiveFrame = nullptr;
  decltype(&av_packet_alloc) packetAlloc = nullptr;
  decltype(&av_packet_free) packetFree = nullptr;
  decltype(&av_packet_new_side_data) newSideData = nullptr;
  decltype(&av_frame_alloc) frameAlloc = nullptr;
  decltype(&av_frame_free) frameFree = nullptr;
  decltype(&av_mallocz) mallocz = nullptr;
  decltype(&av_log_set_level) logSetLevel = nullptr;
  decltype(&sws_getContext) swsGetContext = nullptr;
  decltype(&sws_scale) swsScale = nullptr;
  decltype(&sws_freeContext) swsFreeContext = nullptr;
};

// libavcodec's table also takes libavutil's and libswscale's entries,
// opened beside it.
bool Resolve(void* codec, AvEntries* e) {
  void* util = OpenLibrary(PICTRENDER_AV_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR));
  void* scale = OpenLibrary(PICTRENDER_AV_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR));
  if (util == nullptr || scale == nullptr) return false;
  const bool found = FindEntry(codec, "avcodec_find_decoder", &e->findDecoder) &&
                     FindEntry(codec, "avcodec_alloc_context3", &e->allocContext) &&
                     FindEntry(codec, "avcodec_open2", &e->open) && FindEntry(codec, "avcodec_free_context", &e->freeContext) &&
                     FindEntry(codec, "avcodec_send_packet", &e->sendPacket) &&
                     FindEntry(codec, "avcodec_receive_frame", &e->receiveFrame) &&
                     FindEntry(codec, "av_packet_alloc", &e->packetAlloc) && FindEntry(codec, "av_packet_free", &e->packetFree) &&
                     FindEntry(codec, "av_packet_new_side_data", &e->newSideData) &&
                     FindEntry(util, "av_frame_alloc", &e->frameAlloc) && FindEntry(util, "av_frame_free", &e->frameFree) &&
                     FindEntry(util, "av_mallocz", &e->mallocz) && FindEntry(util, "av_log_set_level", &e->logSetLevel) &&
                     FindEntry(scale, "sws_getContext", &e->swsGetContext) && FindEntry(scale, "sws_scale", &e->swsScale) &&
                     FindEntry(scale, "sws_freeContext", &e->swsFreeContext);
  if (!found) return false;
  // A bad image is a warning of ours, not lines on the host's stderr.
  e->logSetLevel(AV_LOG_QUIET);
  return true;
}

// Null when a library or one of its entries is missing.
const AvEntries* Av() {
  static LibraryEntries<AvEntries> entries(PICTRENDER_AV_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), Resolve);
  return entries.Get();
}

const AvCodecRow* RowOf(std::uint32_t fourcc) {
  for (const AvCodecRow& row : kCodecs) {
    if (row.fourcc == fourcc) return &row;
  }
  return nullptr;
}

// The body of the extension atom `type` among the description's extras.
bool FindAtom(const ImageDescription& d, std::uint32_t type, const std::uint8_t** body, std::size_t* size) {
  ByteReader r(d.extra, d.extra != nullptr ? d.extraSize : 0);
  while (r.Remaining() >= 8) {
    const std::uint32_t atomSize = Be32(r.Here());
    const std::uint32_t atomType = Be32(r.Here() + 4);
    if (atomSize < 8 || !r.Has(atomSize)) return false;
    if (atomType == type) {
      *body = r.Here() + 8;
      *size = atomSize - 8;
      return true;
    }
    r.Skip(atomSize);
  }
  return false;
}

// Everything one decode holds, released in one place.
struct Session {
  const AvEntries* av;
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  ~Session() {
    if (scaler != nullptr) av->swsFreeContext(scaler);
    if (frame != nullptr) av->frameFree(&frame);
    if (packet != nullptr) av->packetFree(&packet);
    if (context != nullptr) av->freeContext(&context);
  }
};

// The extra bytes the decoder reads its setup from: avcC for H.264; the
// whole extension (where its SEQH header lies) for SVQ3.
bool SetExtradata(const Session& s, const AvCodecRow& row, const ImageDescription& d) {
  const std::uint8_t* body = nullptr;
  std::size_t size = 0;
  if (row.id == AV_CODEC_ID_H264) {
    if (!FindAtom(d, FourCC('a', 'v', 'c', 'C'), &body, &size)) return true;
  } else if (row.id == AV_CODEC_ID_SVQ3) {
    body = d.extra;
    size = d.extra != nullptr ? d.extraSize : 0;
  }
  if (size == 0) return true;
  if (size > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) return false;
  auto* copy = static_cast<std::uint8_t*>(s.av->mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (copy == nullptr) return false;
  std::memcpy(copy, body, size);
  s.context->extradata = copy;  // freed with the context
  s.context->extradata_size = static_cast<int>(size);
  return true;
}

}  // namespace

bool AvCodecKnows(std::uint32_t fourcc) { return RowOf(fourcc) != nullptr; }

DecodeStatus DecodeWithAvCodec(const CodecInput& in, DecodedImage* out) {
  const ImageDescription& d = in.description;
  const AvCodecRow* row = RowOf(d.codec);
  const AvEntries* av = Av();
  if (row == nullptr || av == nullptr) return DecodeStatus::kUnsupportedCodec;
  const AVCodec* codec = av->findDecoder(row->id);
  if (codec == nullptr) return DecodeStatus::kUnsupportedCodec;  // a build of the library without it
  // These codecs give the data no useful least size (a skipped block or an
  // H.264 frame of one colour takes a few bits): the description's size
  // against the limits is the check before the decoder allocates.
  if (DecodeStatus s = CheckSize(d.width, d.height, in.limits); s != DecodeStatus::kOk) return s;
  if (in.size == 0 || in.size > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) {
    return DecodeStatus::kCorrupt;
  }
  Session s{av};
  s.context = av->allocContext(codec);
  s.packet = av->packetAlloc();
  s.frame = av->frameAlloc();
  if (s.context == nullptr || s.packet == nullptr || s.frame == nullptr) return DecodeStatus::kTooLarge;
  s.context->width = d.width;
  s.context->height = d.height;
  s.context->codec_tag = (d.codec >> 24) | (d.codec >> 8 & 0xFF00u) | (d.codec << 8 & 0xFF0000u) | (d.codec << 24);
  const int bits = d.depth > 32 ? d.depth - 32 : d.depth;  // 33-40: grey, through a grey table
  s.context->bits_per_coded_sample = bits;
  s.context->thread_count = 1;  // one image: threads would cost more than they save
  // The decoder refuses a frame (its buffers aligned and padded, so a
  // margin) much larger than the description's, whatever its stream's
  // header claims: its own allocations stay of the image's order, which
  // CheckSize held to the limits.
  s.context->max_pixels = (std::int64_t{d.width} + 128) * (std::int64_t{d.height} + 128);
  if (!SetExtradata(s, *row, d)) return DecodeStatus::kTooLarge;
  if (av->open(s.context, codec, nullptr) < 0) return DecodeStatus::kCorrupt;
  // The decoders read up to the padding past the data's end.
  std::vector<std::uint8_t> padded(in.size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  std::memcpy(padded.data(), in.data, in.size);
  s.packet->data = padded.data();
  s.packet->size = static_cast<int>(in.size);
  s.packet->flags = AV_PKT_FLAG_KEY;
  if (bits >= 1 && bits <= 8) {
    // The indexed codecs take their colours beside the data, from the
    // description's table or the Mac's default one.
    const Palette palette = DescriptionPalette(d, bits);
    std::uint8_t* side = av->newSideData(s.packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
    if (side == nullptr) return DecodeStatus::kTooLarge;
    for (std::size_t i = 0; i < 256; ++i) {
      const auto& e = palette.entries[i];
      const std::uint32_t argb = 0xFF000000u | std::uint32_t{e[0]} << 16 | std::uint32_t{e[1]} << 8 | e[2];
      std::memcpy(side + 4 * i, &argb, 4);  // native order, as the library keeps palettes
    }
  }
  if (av->sendPacket(s.context, s.packet) < 0) return DecodeStatus::kCorrupt;
  av->sendPacket(s.context, nullptr);  // the end: a decoder that holds a frame back gives it now
  if (av->receiveFrame(s.context, s.frame) < 0) return DecodeStatus::kCorrupt;
  const AVFrame* f = s.frame;
  if (DecodeStatus st = CheckHeaderSize(f->width, f->height, in); st != DecodeStatus::kOk) return st;
  if (DecodeStatus st = AllocateImage(f->width, f->height, in.limits, out); st != DecodeStatus::kOk) return st;
  // Same size, point sampling: only the pixel format changes.
  s.scaler = av->swsGetContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                               AV_PIX_FMT_RGBA, SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                               nullptr);
  if (s.scaler == nullptr) return DecodeStatus::kCorrupt;
  std::uint8_t* dst[4] = {out->rgba.data(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {f->width * 4, 0, 0, 0};
  if (av->swsScale(s.scaler, f->data, f->linesize, 0, f->height, dst, dstStride) != f->height) {
    return DecodeStatus::kCorrupt;
  }
  return DecodeStatus::kOk;
}

}  // namespace pictrender::qt
