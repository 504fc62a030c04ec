// The codecs by four-character code, and the one entry that dispatches.
#include <new>

#include "render/quicktime/codec_entries.h"

namespace pictrender {

namespace {

struct CodecRow {
  std::uint32_t codec;
  qt::CodecEntry entry;
};

using qt::FourCC;

constexpr CodecRow kCodecs[] = {
#if defined(_WIN32) || defined(PICTRENDER_QT_HAVE_JPEG)
    {FourCC('j', 'p', 'e', 'g'), qt::DecodeJpeg},
#else
    {FourCC('j', 'p', 'e', 'g'), nullptr},  // no library for this target
#endif
#if defined(_WIN32) || defined(PICTRENDER_QT_HAVE_PNG)
    {FourCC('p', 'n', 'g', ' '), qt::DecodePng},
#else
    {FourCC('p', 'n', 'g', ' '), nullptr},  // no library for this target
#endif
#if defined(_WIN32) || defined(PICTRENDER_QT_HAVE_TIFF)
    {FourCC('t', 'i', 'f', 'f'), qt::DecodeTiff},
#else
    {FourCC('t', 'i', 'f', 'f'), nullptr},  // no library for this target
#endif
#if defined(_WIN32) || defined(PICTRENDER_QT_HAVE_GIF)
    {FourCC('g', 'i', 'f', ' '), qt::DecodeGif},
#else
    {FourCC('g', 'i', 'f', ' '), nullptr},  // no library for this target
#endif
    {FourCC('B', 'M', 'P', ' '), qt::DecodeBmp},
    {FourCC('r', 'a', 'w', ' '), qt::DecodeRaw},
    {FourCC('r', 'l', 'e', ' '), qt::DecodeAnimation},
    {FourCC('r', 'p', 'z', 'a'), qt::DecodeAppleVideo},
    {FourCC('c', 'v', 'i', 'd'), qt::DecodeCinepak},
    {FourCC('y', 'u', 'v', '2'), qt::DecodeComponentVideo},
    {FourCC('8', 'B', 'P', 'S'), qt::DecodePlanarRgb},
    {FourCC('P', 'N', 'T', 'G'), qt::DecodeMacPaint},
    {FourCC('t', 'g', 'a', ' '), qt::DecodeTarga},
};

// Every pixel transparent: a frame that skips every block or line, a
// Cinepak frame without strips. Stops at the first pixel with alpha.
bool NoPixelSet(const DecodedImage& image) {
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
    if (image.rgba[i] != 0) return false;
  }
  return true;
}

// Our own decoder where we have one, else libavcodec's where it is built
// in and knows the code; null when neither decodes it here.
qt::CodecEntry EntryOf(std::uint32_t codec) {
  for (const CodecRow& row : kCodecs) {
    if (row.codec == codec) return row.entry;
  }
#if defined(PICTRENDER_QT_HAVE_AVCODEC)
  if (qt::AvCodecKnows(codec)) return qt::DecodeWithAvCodec;
#endif
  return nullptr;
}

}  // namespace

DecodeStatus DecodeImage(const ImageDescription& description, const std::uint8_t* data, std::size_t size,
                         const DecodeLimits& limits, DecodedImage* out, std::uint64_t* decodedPixels) {
  *out = DecodedImage{};
  if (decodedPixels != nullptr) *decodedPixels = 0;
  if (data == nullptr) size = 0;
  static const std::uint8_t kNothing = 0;
  const qt::CodecInput in{description, data != nullptr ? data : &kNothing, size, limits};
  const qt::CodecEntry entry = EntryOf(description.codec);
  if (entry == nullptr) return DecodeStatus::kUnsupportedCodec;
  DecodeStatus status = DecodeStatus::kCorrupt;
  try {
    status = entry(in, out);
  } catch (const std::bad_alloc&) {
    status = DecodeStatus::kTooLarge;
  }
  if (decodedPixels != nullptr) *decodedPixels = out->rgba.size() / 4;
  if (status == DecodeStatus::kOk && (out->width > description.width || out->height > description.height)) {
    status = DecodeStatus::kCorrupt;  // each codec refuses this before decoding; kept as the rule's last guard
  }
  if (status == DecodeStatus::kOk && NoPixelSet(*out)) status = DecodeStatus::kEmpty;
  if (status != DecodeStatus::kOk) *out = DecodedImage{};
  return status;
}

}  // namespace pictrender
