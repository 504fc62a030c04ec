#include "png/strip_deflater.h"

#include <zlib.h>

#include <new>
#include <vector>

#if defined(PICT2PNG_HAVE_ISAL)
#include <isa-l/igzip_lib.h>
#endif
#if defined(PICT2PNG_ISAL_SONAME)
#include <dlfcn.h>
#endif

namespace pngenc {

namespace {

#if defined(PICT2PNG_HAVE_ISAL)
// ISA-L serves -1 alone: where the build names its library, it is opened on
// first use rather than loaded with the program (bench/RESULTS.md,
// "Start-up"); absent, -1 takes zlib as in a build without it.
struct IsalCalls {
  decltype(&isal_deflate_init) init = nullptr;
  decltype(&isal_deflate_set_dict) setDict = nullptr;
  decltype(&isal_deflate) deflate = nullptr;
};

const IsalCalls* Isal() {
#if defined(PICT2PNG_ISAL_SONAME)
  static const IsalCalls* const calls = []() -> const IsalCalls* {
    void* lib = dlopen(PICT2PNG_ISAL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return nullptr;
    static IsalCalls c;
    c.init = reinterpret_cast<decltype(c.init)>(dlsym(lib, "isal_deflate_init"));
    c.setDict = reinterpret_cast<decltype(c.setDict)>(dlsym(lib, "isal_deflate_set_dict"));
    c.deflate = reinterpret_cast<decltype(c.deflate)>(dlsym(lib, "isal_deflate"));
    if (c.init == nullptr || c.setDict == nullptr || c.deflate == nullptr) return nullptr;
    return &c;  // kept open for the process's life
  }();
  return calls;
#else
  static const IsalCalls calls{&isal_deflate_init, &isal_deflate_set_dict, &isal_deflate};
  return &calls;
#endif
}
#endif

class ZlibDeflater final : public StripDeflater {
 public:
  ~ZlibDeflater() override {
    if (ready_) deflateEnd(&z_);
  }
  bool Init(const DeflateSettings& s) {
    strategy_ = s.strategy;
    settings_ = s;
    const ZlibMemory m = FittedZlibMemory(s);
    ready_ = deflateInit2(&z_, s.level, Z_DEFLATED, -m.windowBits, m.memLevel, s.strategy) == Z_OK;
    return ready_;
  }
  bool Deflate(const std::uint8_t* in, std::size_t n, std::size_t dictLen, bool last, std::uint8_t* out,
               std::size_t cap, std::size_t* written) override {
    if (deflateReset(&z_) != Z_OK) return false;
    // A reset goes back to the level's own limits.
    if (settings_.chain != 0 &&
        deflateTune(&z_, settings_.good, settings_.lazy, settings_.nice, settings_.chain) != Z_OK) {
      return false;
    }
    // Run-length and Huffman-only matching never look back past one byte.
    if (dictLen > 0 && strategy_ != Z_RLE && strategy_ != Z_HUFFMAN_ONLY &&
        deflateSetDictionary(&z_, in - dictLen, static_cast<uInt>(dictLen)) != Z_OK) {
      return false;
    }
    z_.next_in = const_cast<Bytef*>(in);
    z_.avail_in = static_cast<uInt>(n);
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(cap);
    const int result = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
    *written = cap - z_.avail_out;
    return last ? result == Z_STREAM_END : (result == Z_OK && z_.avail_in == 0 && z_.avail_out > 0);
  }

 private:
  z_stream z_{};
  int strategy_ = Z_DEFAULT_STRATEGY;
  DeflateSettings settings_;
  bool ready_ = false;
};

#if defined(PICT2PNG_HAVE_ISAL)
class IsalDeflater final : public StripDeflater {
 public:
  bool Init(const DeflateSettings& s) {
    level_ = static_cast<std::uint32_t>(s.level);
    switch (s.level) {
      case 1:
        levelBuf_.resize(ISAL_DEF_LVL1_DEFAULT);
        break;
      case 2:
        levelBuf_.resize(ISAL_DEF_LVL2_DEFAULT);
        break;
      case 3:
        levelBuf_.resize(ISAL_DEF_LVL3_DEFAULT);
        break;
      default:
        return false;
    }
    calls_ = Isal();
    if (calls_ == nullptr) return false;
    stream_ = std::make_unique<isal_zstream>();
    return true;
  }
  bool Deflate(const std::uint8_t* in, std::size_t n, std::size_t dictLen, bool last, std::uint8_t* out,
               std::size_t cap, std::size_t* written) override {
    isal_zstream& s = *stream_;
    calls_->init(&s);
    s.level = level_;
    s.level_buf = levelBuf_.empty() ? nullptr : levelBuf_.data();
    s.level_buf_size = static_cast<std::uint32_t>(levelBuf_.size());
    s.gzip_flag = IGZIP_DEFLATE;
    if (dictLen > 0 && calls_->setDict(&s, const_cast<std::uint8_t*>(in - dictLen),
                                             static_cast<std::uint32_t>(dictLen)) != COMP_OK) {
      return false;
    }
    s.next_in = const_cast<std::uint8_t*>(in);
    s.avail_in = static_cast<std::uint32_t>(n);
    s.next_out = out;
    s.avail_out = static_cast<std::uint32_t>(cap);
    s.end_of_stream = last ? 1 : 0;
    s.flush = last ? NO_FLUSH : SYNC_FLUSH;
    const int result = calls_->deflate(&s);
    *written = cap - s.avail_out;
    if (result != COMP_OK || s.avail_in != 0) return false;
    return last ? s.internal_state.state == ZSTATE_END : s.avail_out > 0;
  }

 private:
  const IsalCalls* calls_ = nullptr;
  std::unique_ptr<isal_zstream> stream_;
  std::vector<std::uint8_t> levelBuf_;
  std::uint32_t level_ = 1;
};
#endif

}  // namespace

ZlibMemory FittedZlibMemory(const DeflateSettings& s) {
  ZlibMemory m;
  // Stored blocks (level 0) are cut by the window's size; other levels
  // never look further back than the input reaches.
  if (s.streamBytes == 0 || s.level == 0) return m;
  // A match may reach back the window less zlib's look-ahead (262 bytes);
  // a stream shorter than that finds every match it would in 32 KiB. Raw
  // deflate takes 9 at the least.
  constexpr std::size_t kLookahead = 262;
  while (m.windowBits > 9 && (std::size_t{1} << (m.windowBits - 1)) >= s.streamBytes + kLookahead) --m.windowBits;
  // The hash table's size changes which strings collide and so what the
  // default and filtered matching find; run-length and Huffman-only never
  // hash. Their blocks end when the symbol buffer (2^(memLevel + 6)
  // symbols, one fewer used) fills: one symbol a byte at most, so a stream
  // shorter than the buffer makes the same blocks.
  if (s.strategy == Z_RLE || s.strategy == Z_HUFFMAN_ONLY) {
    while (m.memLevel > 1 && (std::size_t{1} << (m.memLevel + 5)) >= s.streamBytes + 2) --m.memLevel;
  }
  return m;
}

bool DeflateEngineBuilt(DeflateEngine engine) {
#if defined(PICT2PNG_HAVE_ISAL)
  return engine == DeflateEngine::kZlib || (engine == DeflateEngine::kIsal && Isal() != nullptr);
#else
  return engine == DeflateEngine::kZlib;
#endif
}

std::unique_ptr<StripDeflater> MakeStripDeflater(const DeflateSettings& settings) {
  if (settings.engine == DeflateEngine::kZlib) {
    auto z = std::unique_ptr<ZlibDeflater>(new (std::nothrow) ZlibDeflater);
    if (z == nullptr || !z->Init(settings)) return nullptr;
    return z;
  }
#if defined(PICT2PNG_HAVE_ISAL)
  auto d = std::unique_ptr<IsalDeflater>(new (std::nothrow) IsalDeflater);
  if (d == nullptr || !d->Init(settings)) return nullptr;
  return d;
#else
  return nullptr;
#endif
}

std::size_t DeflateBound(std::size_t n) {
  // Stored blocks at worst (5 bytes per 16 KiB, fewer per block for the
  // engines' larger ones), plus a block header, a sync flush and slack.
  return n + 5 * (n / 16383 + 1) + 64;
}

}  // namespace pngenc
