#include "render/raster/transfer_modes.h"

#include "render/raster/transfer_mode_pixels.h"

namespace pictrender {
namespace {

template <ModeKernel K>
Rgba8 Apply(Rgba8 s, Rgba8 d, const ModeColors& c) {
  return ModePixel<K>::Apply(s, d, c);
}

}  // namespace

ModeTraits ModeOf(std::uint16_t mode) {
  using K = ModeKernel;
  static constexpr TransferFn kBoolean[8] = {Apply<K::kCopy>,    Apply<K::kOr>,    Apply<K::kXor>,    Apply<K::kBic>,
                                             Apply<K::kNotCopy>, Apply<K::kNotOr>, Apply<K::kNotXor>, Apply<K::kNotBic>};
  static constexpr TransferFn kArithmetic[8] = {Apply<K::kBlend>,       Apply<K::kAddPin>, Apply<K::kAddOver>,
                                                Apply<K::kSubPin>,      Apply<K::kTransparent>, Apply<K::kAddMax>,
                                                Apply<K::kSubOver>,     Apply<K::kAdMin>};
  const auto m = static_cast<std::uint16_t>(mode & ~kDitherCopy);  // ditherCopy alone is srcCopy
  ModeTraits t;
  t.known = true;
  if (m < 16) {
    const unsigned b = m & 7u;
    t.fn = kBoolean[b];
    t.kernel = static_cast<ModeKernel>(b);
    t.colorizes = true;
    t.paintsBox = b == kSrcCopy || b >= kNotSrcCopy;
    t.xorLike = b == kSrcXor;
    t.copies = (b & 3u) == 0;
    return t;
  }
  if (m >= kBlend && m <= kAdMin) {
    t.fn = kArithmetic[m - kBlend];
    t.kernel = static_cast<ModeKernel>(static_cast<unsigned>(ModeKernel::kBlend) + (m - kBlend));
    t.arithmetic = true;
    return t;
  }
  if (m == kGrayishTextOr) {
    t.fn = Apply<K::kGrayishOr>;
    t.kernel = K::kGrayishOr;
    return t;
  }
  if (m == kHilite) {
    t.fn = Apply<K::kHilite>;
    t.kernel = K::kHilite;
    return t;
  }
  t = ModeOf(kSrcCopy);
  if (m == kPrinterPattern) {
    t.onScreen = false;
    return t;
  }
  t.known = false;
  return t;
}

TransferFn TransferFor(std::uint16_t mode, bool* known) {
  const ModeTraits t = ModeOf(mode);
  if (known != nullptr) *known = t.known;
  return t.fn;
}

}  // namespace pictrender
