// The document readers' promises, checked by their fuzzers beside the
// sanitizers: nothing delivered with an error, a locator for every picture,
// numbers in range, no more than the output limit, and every delivered byte
// touched so that uninitialised memory would show.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "containers/container_bytes.h"
#include "containers/resource_containers.h"

namespace pict2png_fuzz {

inline volatile std::uint8_t gSink;

[[noreturn]] inline void Fault(const char* who, const char* what) {
  std::fprintf(stderr, "%s: %s\n", who, what);
  std::abort();
}

inline void CheckDocument(const pict2png::ContainerContents& c, const char* who) {
  std::size_t total = 0;
  for (const pict2png::PictResource& p : c.pictures) {
    if (!p.error.empty() && !p.data.empty()) Fault(who, "picture data delivered with an error");
    if (p.error.empty() && p.data.empty()) Fault(who, "an empty picture without an error");
    if (p.locator.empty()) Fault(who, "a picture without a locator");
    if (p.id < 1) Fault(who, "a picture number below 1");
    total += p.data.size();
    std::uint8_t x = 0;
    for (std::uint8_t b : p.data) x = static_cast<std::uint8_t>(x ^ b);
    for (char ch : p.locator + p.name + p.warning) x = static_cast<std::uint8_t>(x ^ ch);
    gSink = x;
  }
  if (total > pict2png::kMaxContainerOutput) Fault(who, "more than the output limit delivered");
}

}  // namespace pict2png_fuzz
