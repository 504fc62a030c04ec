// The image data of a PNG as one zlib stream, built from strips of filtered
// rows deflated on worker threads and written in order, one IDAT chunk per
// strip, as soon as each is done. Memory is a fixed ring of strip buffers,
// allocated before the first row, whatever the image's height.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "png/strip_deflater.h"

namespace pngenc {

class IdatStream {
 public:
  IdatStream() = default;
  ~IdatStream();
  IdatStream(const IdatStream&) = delete;
  IdatStream& operator=(const IdatStream&) = delete;

  // `rowBytes` is a filtered row's length (its filter byte included); a strip
  // holds as many rows as fit in about `stripBytes`. With one thread every
  // strip is deflated on the caller's. `rows`, the image's height when
  // known (0: not known), keeps a short image's strips and compressor state
  // to its size; the bytes are the same either way.
  bool Start(std::FILE* out, const DeflateSettings& settings, unsigned threads, std::size_t rowBytes,
             std::size_t stripBytes, std::string* why, std::size_t rows = 0);
  // Where the next filtered row goes; then RowDone.
  std::uint8_t* NextRow() { return fill_->data.get() + fill_->dictLen + fill_->used; }
  bool RowDone(std::string* why);
  // Deflates what is left as the stream's end and writes its last chunk.
  bool Finish(std::string* why);

 private:
  enum class State : std::uint8_t { kFree, kFilling, kQueued, kDone };
  struct Strip {
    // Left uninitialised, so that pages count against the process only
    // once a strip reaches them.
    std::unique_ptr<std::uint8_t[]> data;  // dictionary, then the strip's rows
    std::size_t dictLen = 0, used = 0;
    std::unique_ptr<std::uint8_t[]> out;  // zlib header for the first strip, then deflate
    std::size_t outSize = 0, outUsed = 0;
    std::uint32_t adler = 1, crc = 0;
    bool first = false, last = false, ok = false;
    State state = State::kFree;
  };

  void Deflate(StripDeflater& deflater, Strip& s);
  void Work(StripDeflater* deflater);
  bool Submit(bool last, std::string* why);
  // Writes the finished strips that are next in order; with `wait`, waits
  // for the next one first.
  bool WriteDone(bool wait, std::string* why);
  bool WriteStrip(Strip& s, std::string* why);

  std::FILE* out_ = nullptr;
  DeflateSettings settings_;
  std::size_t rowBytes_ = 0, rowsPerStrip_ = 0;
  std::size_t rows_ = 0, rowsDone_ = 0;  // the height when told
  std::vector<std::unique_ptr<Strip>> ring_;
  std::size_t fillIndex_ = 0, writeIndex_ = 0;  // ring positions
  Strip* fill_ = nullptr;
  bool firstStrip_ = true;
  std::uint32_t adler_ = 1;

  std::unique_ptr<StripDeflater> own_;  // for one thread
  std::vector<std::unique_ptr<StripDeflater>> deflaters_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable queued_, done_;
  // Strips are filled, deflated and written in ring order.
  std::size_t deflateIndex_ = 0, queuedCount_ = 0, pending_ = 0;
  bool stopping_ = false;
};

}  // namespace pngenc
