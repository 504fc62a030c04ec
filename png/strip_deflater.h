// Raw deflate of one strip of a longer stream, so that strips compressed
// apart (and on different threads) join into one stream: each strip starts
// with the stream's preceding 32 KiB as its dictionary and, unless it is the
// last, ends on a byte boundary after a sync flush.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pngenc {

enum class DeflateEngine : std::uint8_t {
  kZlib,  // any level; any zlib strategy
  kIsal,  // levels 1 to 3 of its own; x86-64 and arm64 builds only
};

struct DeflateSettings {
  DeflateEngine engine = DeflateEngine::kZlib;
  int level = 6;     // the engine's own level
  int strategy = 0;  // zlib: Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE...
  // zlib: the matcher's limits in place of the level's own (deflateTune's
  // good, lazy, nice and chain lengths); chain 0 keeps the level's.
  int good = 0, lazy = 0, nice = 0, chain = 0;
  // zlib: the whole stream's length when known (0: not known). A stream
  // that fits in a smaller window gets that window, and with run-length or
  // Huffman-only matching a smaller symbol buffer, whenever the bytes come
  // out the same: a small image's state is then a fraction of 256 KiB.
  std::size_t streamBytes = 0;
};

// zlib's window and memory level for these settings: the smallest that
// leave every byte of the output as with 15 and 8.
struct ZlibMemory {
  int windowBits = 15, memLevel = 8;
};
ZlibMemory FittedZlibMemory(const DeflateSettings& settings);

// The stream's window: what a strip may refer back to.
inline constexpr std::size_t kDeflateWindow = 32768;

class StripDeflater {
 public:
  virtual ~StripDeflater() = default;
  // Compresses `in` (n bytes) into `out` (capacity `cap`, at least
  // DeflateBound(n)), with the `dictLen` bytes before `in` as what came
  // before it. Sets *written; false when the engine failed.
  virtual bool Deflate(const std::uint8_t* in, std::size_t n, std::size_t dictLen, bool last, std::uint8_t* out,
                       std::size_t cap, std::size_t* written) = 0;
};

// Null when this build lacks the engine or memory ran out.
std::unique_ptr<StripDeflater> MakeStripDeflater(const DeflateSettings& settings);
bool DeflateEngineBuilt(DeflateEngine engine);

// Room enough for any strip of n bytes, whatever the engine and settings.
std::size_t DeflateBound(std::size_t n);

}  // namespace pngenc
