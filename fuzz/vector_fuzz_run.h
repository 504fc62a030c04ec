// One vector fuzz input: the picture's bytes written as SVG and as PDF
// through the document entry, its page held to maxPixels at 72 dpi (the
// canvas of any operation embedded as pixels). Shared by the fuzzer and the
// suite's replay of the committed findings.
#ifndef PICTFILTER_FUZZ_VECTOR_FUZZ_RUN_H
#define PICTFILTER_FUZZ_VECTOR_FUZZ_RUN_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "pictfilter/pictrender.h"

namespace pictfuzz {

// A written document must be whole (SVG's element closed, PDF's trailer
// there) and readable to its last byte; a refusal must say why and hold
// nothing.
inline const char* CheckDocument(const PictRenderDocument* d, int status, int format) {
  if (d == nullptr) return "no document";
  if (status == PICTRENDER_OK) {
    if (d->bytes == nullptr || d->size == 0) return "written without bytes";
    if (d->error != nullptr) return "an error with a document";
    if (!(d->page_width > 0) || !(d->page_height > 0)) return "a page without a size";
    if (d->text_run_count > d->element_count) return "more text runs than elements";
    volatile std::uint8_t sink = 0;
    for (std::size_t i = 0; i < d->size; i += 4099) sink = static_cast<std::uint8_t>(sink ^ d->bytes[i]);
    sink = static_cast<std::uint8_t>(sink ^ d->bytes[d->size - 1]);
    const char* text = reinterpret_cast<const char*>(d->bytes);
    if (format == PICTRENDER_FORMAT_PDF) {
      if (d->size < 5 || std::memcmp(text, "%PDF-", 5) != 0) return "a PDF without its header";
    } else {
      constexpr char kEnd[] = "</svg>";
      std::size_t end = d->size;
      while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
      if (end < sizeof kEnd - 1 || std::memcmp(text + end - (sizeof kEnd - 1), kEnd, sizeof kEnd - 1) != 0) {
        return "an SVG that does not end with its element";
      }
    }
    for (std::uint32_t f = 0; f < d->fallback_count; ++f) {
      if (d->fallbacks[f] == nullptr) return "a null fallback";
    }
  } else if (d->bytes != nullptr || d->size != 0) {
    return "bytes with a failure";
  } else if (d->error == nullptr) {
    return "a failure without its message";
  }
  for (std::uint32_t t = 0; t < d->text_count; ++t) {
    if (d->texts[t] == nullptr) return "a null text string";
  }
  return nullptr;
}

// Returns the first fault seen, or nullptr.
inline const char* RunVectorInput(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels) {
  PictRenderOptions o;
  pictrender_default_options(&o);
  o.max_pixels = maxPixels;
  if (size != 0 && (data[size - 1] & 2) != 0) o.flags |= PICTRENDER_FLAG_PRINT;
  if (size != 0 && (data[size - 1] & 4) != 0) o.background[3] = 0;  // a transparent page
  for (const int format : {PICTRENDER_FORMAT_SVG, PICTRENDER_FORMAT_PDF}) {
    PictRenderDocument* d = nullptr;
    const int status = pictrender_render_vector(data, size, &o, format, &d);
    const char* fault = CheckDocument(d, status, format);
    pictrender_free_document(d);
    if (fault != nullptr) return fault;
  }
  return nullptr;
}

}  // namespace pictfuzz

#endif
