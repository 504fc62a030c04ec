#include "render/raster/canvas.h"

#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pictrender {
namespace {

// A big canvas is touched whole by its fill; in huge pages that costs a
// few hundred page faults rather than one for every 4 KiB (half of a large
// drawing's time went to the kernel). Only a hint: nothing changes where
// the system declines it.
void AdviseHugePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (bytes < 2 * kHuge) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace

void Canvas::Reset(std::int32_t w, std::int32_t h, Rgba8 fill) {
  width = w;
  height = h;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  pixels.clear();
  pixels.reserve(n);
  AdviseHugePages(pixels.data(), n * sizeof(Rgba8));
  pixels.assign(n, fill);
}

void FillPixels(Rgba8* dst, std::size_t n, Rgba8 c) {
  if (c.r == c.g && c.g == c.b && c.b == c.a) {
    std::memset(static_cast<void*>(dst), c.r, n * sizeof(Rgba8));
    return;
  }
  const Rgba8 block[4] = {c, c, c, c};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(dst + i, block, sizeof block);
  for (; i < n; ++i) dst[i] = c;
}

}  // namespace pictrender
