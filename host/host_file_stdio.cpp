#include "host/host_file_stdio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/file_system.h"

namespace pict2png {

namespace {

HostFile* Of(HIOFILE h) { return static_cast<HostFile*>(h); }

IOERR HostFileClose(HIOFILE) { return 0; }  // the host closes the file itself

}  // namespace

IOERR HostFileSeek(HIOFILE h, std::uint16_t origin, std::int32_t offset) {
  HostFile* f = Of(h);
  if (origin != 0 || offset < 0) return 1;
  if (f->memory_ != nullptr) {
    f->at_ = static_cast<std::uint32_t>(offset);
    return 0;
  }
  return std::fseek(f->file, offset, SEEK_SET) == 0 ? 0 : 1;
}

IOERR HostFileTell(HIOFILE h, std::uint32_t* position) {
  HostFile* f = Of(h);
  if (f->memory_ != nullptr) {
    *position = f->at_;
    return 0;
  }
  const long at = std::ftell(f->file);
  if (at < 0) return 1;
  *position = static_cast<std::uint32_t>(at);
  return 0;
}

IOERR HostFileRead(HIOFILE h, std::uint8_t* buffer, std::uint32_t wanted, std::uint32_t* got) {
  HostFile* f = Of(h);
  if (f->memory_ != nullptr) {
    const std::uint32_t n = f->at_ >= f->size ? 0 : std::min(wanted, f->size - f->at_);
    if (n > 0) std::memcpy(buffer, f->memory_ + f->at_, n);
    f->at_ += n;
    *got = n;
    if (f->mapped_ != nullptr) f->ReleaseBehind();
    return 0;
  }
  const std::size_t n = std::fread(buffer, 1, wanted, f->file);
  *got = static_cast<std::uint32_t>(n);
  if (n < wanted && std::ferror(f->file)) {
    f->failed_ = true;
    return 1;
  }
  return 0;
}

HostFile::HostFile() {
  procs = {HostFileClose, HostFileRead, nullptr, HostFileSeek, HostFileTell, nullptr, nullptr};
}

HostFile::~HostFile() {
  UnmapFile(mapped_, size);
  if (file != nullptr) std::fclose(file);
}

bool HostFile::Map() {
  if (file == nullptr || mapped_ != nullptr) return false;
  mapped_ = MapFile(file, size);
  if (mapped_ == nullptr) return false;
  memory_ = mapped_;
  at_ = 0;
  keptFrom_ = 0;
  reached_ = 0;
  return true;
}

void HostFile::ReleaseBehind() {
  // A walk keeps about this much of the file behind it in memory, and gives
  // pages back in steps of this much (a few calls per MiB of the file).
  constexpr std::uint32_t kKeep = 32u << 10, kStep = 256u << 10;
  if (at_ < keptFrom_) {
    // Gone back (after a look ahead): what the walk ahead kept goes too.
    ReleaseMappedBytes(mapped_, keptFrom_, reached_);
    keptFrom_ = at_;
    reached_ = at_;
    return;
  }
  if (at_ > reached_) reached_ = at_;
  if (at_ - keptFrom_ > kKeep + kStep) {
    ReleaseMappedBytes(mapped_, keptFrom_, at_ - kKeep);
    keptFrom_ = at_ - kKeep;
  }
}

bool HostFile::Open(const std::string& path, std::string* why) {
  file = OpenFile(path, "rb");
  if (file == nullptr) {
    *why = std::strerror(errno);
    return false;
  }
  return OpenFileSize(file, &size, why);
}

void HostFile::OpenMemory(const std::uint8_t* bytes, std::size_t n) {
  static const std::uint8_t kNothing = 0;
  memory_ = bytes != nullptr ? bytes : &kNothing;
  size = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n);
  at_ = 0;
}

std::size_t HostFile::ReadAt(std::uint32_t offset, std::uint8_t* buffer, std::size_t n) {
  if (memory_ != nullptr) {
    const std::size_t got = offset >= size ? 0 : std::min<std::size_t>(n, size - offset);
    if (got > 0) std::memcpy(buffer, memory_ + offset, got);
    return got;
  }
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return 0;
  const std::size_t got = std::fread(buffer, 1, n, file);
  if (got < n && std::ferror(file)) failed_ = true;
  return got;
}

bool HostFile::Rewind() {
  if (memory_ != nullptr) {
    at_ = 0;
    return true;
  }
  return std::fseek(file, 0, SEEK_SET) == 0;
}

}  // namespace pict2png
