#include "host_file_stdio.h"

#include <cerrno>
#include <cstring>

#include "file_system.h"

namespace pict2png {

namespace {

HostFile* Of(HIOFILE h) { return static_cast<HostFile*>(h); }

IOERR HostFileClose(HIOFILE) { return 0; }  // the host closes the file itself

IOERR HostFileSeek(HIOFILE h, std::uint16_t origin, std::int32_t offset) {
  if (origin != 0 || offset < 0) return 1;
  return std::fseek(Of(h)->file, offset, SEEK_SET) == 0 ? 0 : 1;
}

IOERR HostFileTell(HIOFILE h, std::uint32_t* position) {
  const long at = std::ftell(Of(h)->file);
  if (at < 0) return 1;
  *position = static_cast<std::uint32_t>(at);
  return 0;
}

}  // namespace

IOERR HostFileRead(HIOFILE h, std::uint8_t* buffer, std::uint32_t wanted, std::uint32_t* got) {
  HostFile* f = Of(h);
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
  if (file != nullptr) std::fclose(file);
}

bool HostFile::Open(const std::string& path, std::string* why) {
  file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *why = std::strerror(errno);
    return false;
  }
  return OpenFileSize(file, &size, why);
}

std::size_t HostFile::ReadAt(std::uint32_t offset, std::uint8_t* buffer, std::size_t n) {
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return 0;
  const std::size_t got = std::fread(buffer, 1, n, file);
  if (got < n && std::ferror(file)) failed_ = true;
  return got;
}

bool HostFile::Rewind() { return std::fseek(file, 0, SEEK_SET) == 0; }

}  // namespace pict2png
