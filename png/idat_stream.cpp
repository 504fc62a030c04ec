#include "png/idat_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>

#include "png/png_chunks.h"

namespace pngenc {

namespace {

// CMF (deflate, 32 KiB window) and FLG, whose level field only informs.
void ZlibHeader(const DeflateSettings& s, std::uint8_t* at) {
  unsigned level = 2;
  if (s.engine == DeflateEngine::kIsal) {
    level = s.level <= 1 ? 0 : 1;
  } else if (s.level <= 1) {
    level = 0;
  } else if (s.level <= 5) {
    level = 1;
  } else if (s.level >= 7) {
    level = 3;
  }
  const unsigned cmf = 0x78, flg = level << 6;
  at[0] = static_cast<std::uint8_t>(cmf);
  at[1] = static_cast<std::uint8_t>(flg + 31 - ((cmf << 8) + flg) % 31);
}

}  // namespace

IdatStream::~IdatStream() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& t : workers_) t.join();
}

bool IdatStream::Start(std::FILE* out, const DeflateSettings& settings, unsigned threads, std::size_t rowBytes,
                       std::size_t stripBytes, std::string* why, std::size_t rows) {
  out_ = out;
  settings_ = settings;
  rowBytes_ = rowBytes;
  rowsPerStrip_ = std::max<std::size_t>(1, stripBytes / rowBytes);
  rows_ = rows;
  rowsDone_ = 0;
  // Strips fall where they would whatever the height; a short image's
  // strips hold only its rows (and room for one too many, refused).
  std::size_t stripRows = rowsPerStrip_;
  if (rows > 0 && rows < SIZE_MAX / rowBytes) {
    stripRows = std::min(stripRows, rows + 1);
    settings_.streamBytes = rows * rowBytes;
  }
  const std::size_t stripData = stripRows * rowBytes;
  threads = std::max(1u, threads);
  // Every worker busy, one strip filling and one waiting to be written.
  const std::size_t stripsInRing = threads == 1 ? 2 : threads + 2;
  try {
    ring_.reserve(stripsInRing);
    for (std::size_t i = 0; i < stripsInRing; ++i) {
      auto s = std::make_unique<Strip>();
      s->data.reset(new std::uint8_t[kDeflateWindow + stripData]);
      s->outSize = 2 + DeflateBound(stripData) + 4;
      s->out.reset(new std::uint8_t[s->outSize]);
      ring_.push_back(std::move(s));
    }
  } catch (const std::bad_alloc&) {
    *why = "out of memory for the compressor's strips";
    return false;
  }
  if (threads == 1) {
    own_ = MakeStripDeflater(settings_);
  } else {
    try {
      deflaters_.reserve(threads);
      workers_.reserve(threads);
      for (unsigned i = 0; i < threads; ++i) {
        auto d = MakeStripDeflater(settings_);
        if (d == nullptr) break;
        deflaters_.push_back(std::move(d));
        workers_.emplace_back(&IdatStream::Work, this, deflaters_.back().get());
      }
    } catch (const std::exception&) {
      // Fewer threads than asked for still work; none falls back to this one.
    }
    if (workers_.empty()) own_ = MakeStripDeflater(settings_);
  }
  if (workers_.empty() && own_ == nullptr) {
    *why = "the compressor could not be set up";
    return false;
  }
  fill_ = ring_[0].get();
  fill_->state = State::kFilling;
  fill_->dictLen = 0;
  fill_->used = 0;
  return true;
}

void IdatStream::Deflate(StripDeflater& deflater, Strip& s) {
  std::size_t at = 0;
  if (s.first) {
    ZlibHeader(settings_, s.out.get());
    at = 2;
  }
  const std::uint8_t* in = s.data.get() + s.dictLen;
  std::size_t written = 0;
  // Room for the stream's check value after the last strip.
  s.ok = deflater.Deflate(in, s.used, s.dictLen, s.last, s.out.get() + at, s.outSize - at - 4, &written);
  s.outUsed = at + written;
  s.adler = static_cast<std::uint32_t>(adler32(1L, in, static_cast<uInt>(s.used)));
  s.crc = PngChunkCrc("IDAT", s.out.get(), s.outUsed);
}

void IdatStream::Work(StripDeflater* deflater) {
  for (;;) {
    Strip* s = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || queuedCount_ > 0; });
      if (queuedCount_ == 0) return;
      s = ring_[deflateIndex_].get();
      deflateIndex_ = (deflateIndex_ + 1) % ring_.size();
      --queuedCount_;
    }
    Deflate(*deflater, *s);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      s->state = State::kDone;
    }
    done_.notify_all();
  }
}

bool IdatStream::RowDone(std::string* why) {
  if (rows_ > 0 && ++rowsDone_ > rows_) {
    *why = "more rows than the image's height";
    return false;
  }
  fill_->used += rowBytes_;
  return fill_->used < rowsPerStrip_ * rowBytes_ || Submit(false, why);
}

bool IdatStream::Submit(bool last, std::string* why) {
  Strip& s = *fill_;
  s.first = firstStrip_;
  s.last = last;
  firstStrip_ = false;
  ++pending_;
  if (workers_.empty()) {
    Deflate(*own_, s);
    s.state = State::kDone;
  } else {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      s.state = State::kQueued;
      ++queuedCount_;
    }
    queued_.notify_one();
  }
  if (last) {
    fill_ = nullptr;
    return true;
  }
  const std::size_t next = (fillIndex_ + 1) % ring_.size();
  Strip& n = *ring_[next];
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (n.state == State::kFree) break;
    }
    if (!WriteDone(true, why)) return false;
  }
  // The next strip starts with the stream's last window as its dictionary.
  // The strip just queued is only read meanwhile, and written out by this
  // thread alone, so its bytes stay.
  const std::size_t total = s.dictLen + s.used;
  const std::size_t keep = std::min(kDeflateWindow, total);
  std::memcpy(n.data.get(), s.data.get() + total - keep, keep);
  n.dictLen = keep;
  n.used = 0;
  n.state = State::kFilling;
  fillIndex_ = next;
  fill_ = &n;
  return WriteDone(false, why);
}

bool IdatStream::WriteDone(bool wait, std::string* why) {
  while (pending_ > 0) {
    Strip& w = *ring_[writeIndex_];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (w.state != State::kDone) {
        if (!wait) return true;
        done_.wait(lock, [&w] { return w.state == State::kDone; });
      }
    }
    wait = false;
    if (!WriteStrip(w, why)) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      w.state = State::kFree;
    }
    --pending_;
    writeIndex_ = (writeIndex_ + 1) % ring_.size();
  }
  return true;
}

bool IdatStream::WriteStrip(Strip& s, std::string* why) {
  if (!s.ok) {
    *why = "the compressor failed";
    return false;
  }
  adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, s.adler, static_cast<z_off_t>(s.used)));
  std::uint32_t crc = s.crc;
  if (s.last) {
    std::uint8_t* check = s.out.get() + s.outUsed;
    PutBigEndian32(check, adler_);
    crc = static_cast<std::uint32_t>(crc32(crc, check, 4));
    s.outUsed += 4;
  }
  errno = 0;
  if (!WritePngChunkWithCrc(out_, "IDAT", s.out.get(), s.outUsed, crc)) {
    *why = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

bool IdatStream::Finish(std::string* why) {
  if (fill_ == nullptr) {
    *why = "the image data ended twice";
    return false;
  }
  if (!Submit(true, why)) return false;
  while (pending_ > 0) {
    if (!WriteDone(true, why)) return false;
  }
  return true;
}

}  // namespace pngenc
