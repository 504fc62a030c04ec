#include "png/png_row_filter.h"

#include <cstdlib>
#include <cstring>

namespace pngenc {

namespace {

std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Eight bytes at a time in a 64-bit word (a big image's rows are most of
// the main thread's time before the compressors): each byte's difference
// modulo 256, and each pair's average rounded down, without carries
// between bytes.
constexpr std::uint64_t kHigh = 0x8080808080808080u;
constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;

std::uint64_t Load8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store8(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }
std::uint64_t SubBytes(std::uint64_t a, std::uint64_t b) { return ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh); }
std::uint64_t AverageBytes(std::uint64_t a, std::uint64_t b) { return (a & b) + (((a ^ b) >> 1) & kLow7); }

}  // namespace

void FilterRow(PngFilter filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t n, unsigned bpp,
               std::uint8_t* out) {
  // Without a row above, Up is None and Paeth is Sub; Average halves the left.
  if (above == nullptr && filter == PngFilter::kUp) filter = PngFilter::kNone;
  if (above == nullptr && filter == PngFilter::kPaeth) filter = PngFilter::kSub;
  *out++ = static_cast<std::uint8_t>(filter);
  const std::size_t lead = bpp < n ? bpp : n;
  switch (filter) {
    case PngFilter::kNone:
      std::memcpy(out, row, n);
      return;
    case PngFilter::kSub: {
      std::memcpy(out, row, lead);
      std::size_t i = lead;
      for (; i + 8 <= n; i += 8) Store8(out + i, SubBytes(Load8(row + i), Load8(row + i - bpp)));
      for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
      return;
    }
    case PngFilter::kUp: {
      std::size_t i = 0;
      for (; i + 8 <= n; i += 8) Store8(out + i, SubBytes(Load8(row + i), Load8(above + i)));
      for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
      return;
    }
    case PngFilter::kAverage: {
      if (above == nullptr) {
        std::memcpy(out, row, lead);
        for (std::size_t i = lead; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - (row[i - bpp] >> 1));
        return;
      }
      for (std::size_t i = 0; i < lead; ++i) out[i] = static_cast<std::uint8_t>(row[i] - (above[i] >> 1));
      std::size_t i = lead;
      for (; i + 8 <= n; i += 8) {
        Store8(out + i, SubBytes(Load8(row + i), AverageBytes(Load8(row + i - bpp), Load8(above + i))));
      }
      for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - ((row[i - bpp] + above[i]) >> 1));
      return;
    }
    case PngFilter::kPaeth:
      for (std::size_t i = 0; i < lead; ++i) out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
      for (std::size_t i = lead; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - Paeth(row[i - bpp], above[i], above[i - bpp]));
      }
      return;
  }
}

}  // namespace pngenc
