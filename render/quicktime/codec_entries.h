// The entry function of every codec file; codec_table.cpp names them by
// four-character code.
#pragma once

#include "render/quicktime/codec_support.h"

namespace pictrender::qt {

// Image-file codecs, through the platform's image libraries.
DecodeStatus DecodeJpeg(const CodecInput& in, DecodedImage* out);
DecodeStatus DecodePng(const CodecInput& in, DecodedImage* out);
DecodeStatus DecodeTiff(const CodecInput& in, DecodedImage* out);
DecodeStatus DecodeGif(const CodecInput& in, DecodedImage* out);
DecodeStatus DecodeBmp(const CodecInput& in, DecodedImage* out);

// QuickTime's own codecs and the simple file formats, in our code.
DecodeStatus DecodeRaw(const CodecInput& in, DecodedImage* out);
DecodeStatus DecodeAnimation(const CodecInput& in, DecodedImage* out);
DecodeStatus DecodeAppleVideo(const CodecInput& in, DecodedImage* out);
DecodeStatus DecodeCinepak(const CodecInput& in, DecodedImage* out);
DecodeStatus DecodeComponentVideo(const CodecInput& in, DecodedImage* out);
DecodeStatus DecodePlanarRgb(const CodecInput& in, DecodedImage* out);
DecodeStatus DecodeMacPaint(const CodecInput& in, DecodedImage* out);
DecodeStatus DecodeTarga(const CodecInput& in, DecodedImage* out);

// The codes libavcodec decodes (codec_avcodec.cpp, built where its
// headers are): the table's entry for those we have no decoder of our own
// for. kUnsupportedCodec where the library is not installed.
bool AvCodecKnows(std::uint32_t fourcc);
DecodeStatus DecodeWithAvCodec(const CodecInput& in, DecodedImage* out);

}  // namespace pictrender::qt
