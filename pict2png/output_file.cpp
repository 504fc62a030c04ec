#include "pict2png/output_file.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <filesystem>
#include <system_error>

#include "host/file_system.h"

namespace pict2png {

void (*OutputFile::beforeCommitForTesting)(const std::string& target) = nullptr;

std::FILE* OutputFile::Create(std::string* why) {
  if (path_ == "-") {
    SetBinaryMode(stdout);
    file_ = stdout;
    return file_;
  }
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(FsPath(path_), ec);
  if (path_.compare(0, 5, "/dev/") == 0 ||
      (!ec && st.type() != std::filesystem::file_type::regular && st.type() != std::filesystem::file_type::not_found)) {
    // A device or a pipe (/dev/stdout): nothing to rename into place.
    file_ = OpenFile(path_, "wb");
    direct_ = file_ != nullptr;
  } else {
    // Written beside the file a link at the output leads to, so the link
    // stays and its target is replaced.
    target_ = LinkTarget(path_);
    const std::size_t slash = target_.find_last_of("/\\");
    file_ = CreateTemporaryFile(slash == std::string::npos ? std::string() : target_.substr(0, slash + 1), &temp_, why);
    Buffer();
    return file_;
  }
  if (file_ == nullptr) *why = std::strerror(errno);
  Buffer();
  return file_;
}

void OutputFile::Buffer() {
  // Rows go out in writes of this much instead of one or two a row (a
  // 4000-pixel PPM row is 12,000 bytes): a tenth of the calls for a big image.
  constexpr std::size_t kBufferBytes = 128u << 10;
  if (file_ == nullptr) return;
  buffer_.reset(new (std::nothrow) char[kBufferBytes]);
  if (buffer_ != nullptr && std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferBytes) != 0) buffer_.reset();
}

bool OutputFile::Commit(std::string* why) {
  if (file_ == nullptr) return true;
  if (file_ == stdout) {
    file_ = nullptr;
    if (std::fflush(stdout) != 0) {
      *why = std::strerror(errno);
      return false;
    }
    return true;
  }
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) {
    *why = std::strerror(errno);
    if (!direct_) std::remove(temp_.c_str());
    return false;
  }
  if (direct_) return true;
  SetModeForOutput(temp_, target_);
  if (beforeCommitForTesting != nullptr) beforeCommitForTesting(target_);
  bool existed = false;
  const bool moved = noClobber_ ? RenameNoReplace(temp_, target_, &existed, why) : RenameOver(temp_, target_, why);
  if (!moved) {
    refusedExisting_ = existed;
    std::remove(temp_.c_str());
    return false;
  }
  return true;
}

std::string OutputFile::FailureMessage(const std::string& why) const {
  if (refusedExisting_) return path_ + " exists (--no-clobber)";
  return "cannot write " + path_ + ": " + why;
}

void OutputFile::Discard() {
  if (file_ == nullptr) return;
  if (file_ == stdout) {
    std::fflush(stdout);
  } else {
    std::fclose(file_);
    if (!direct_) std::remove(temp_.c_str());
  }
  file_ = nullptr;
}

}  // namespace pict2png
