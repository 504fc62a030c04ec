#include "host/file_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace pict2png {

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::filesystem::path FsPath(const std::string& path) { return std::filesystem::path(path); }

std::string Utf8Name(const std::filesystem::path& path) { return path.string(); }

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool OpenFileSize(std::FILE* file, std::uint32_t* size, std::string* why) {
  struct stat st {};
  if (fstat(fileno(file), &st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *why = std::strerror(EISDIR);
    return false;
  }
  // Unsigned and 64 bits wide, so that the comparison means the same where off_t is 32 bits.
  const auto bytes = static_cast<std::uint64_t>(st.st_size);
  *size = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
  return true;
}

const std::uint8_t* MapFile(std::FILE* file, std::uint32_t size) {
  if (size == 0) return nullptr;
  void* at = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file), 0);
  if (at == MAP_FAILED) return nullptr;
  return static_cast<const std::uint8_t*>(at);
}

void UnmapFile(const std::uint8_t* bytes, std::uint32_t size) {
  if (bytes != nullptr) munmap(const_cast<std::uint8_t*>(bytes), size);
}

void ReleaseMappedBytes(const std::uint8_t* bytes, std::uint32_t from, std::uint32_t to) {
  const auto page = static_cast<std::uint32_t>(sysconf(_SC_PAGESIZE));
  const std::uint32_t first = (from + page - 1) / page * page;
  const std::uint32_t end = to / page * page;
  if (end > first) madvise(const_cast<std::uint8_t*>(bytes) + first, end - first, MADV_DONTNEED);
}

bool IdentityOf(const std::string& path, FileIdentity* id) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  id->device = static_cast<std::uint64_t>(st.st_dev);
  id->file = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

std::FILE* CreateTemporaryFile(const std::string& dir, std::string* path, std::string* why) {
  std::string name = (dir.empty() ? std::string() : dir + (dir.back() == '/' ? "" : "/")) + ".pict2png-XXXXXX";
  const int fd = mkstemp(name.data());  // O_CREAT | O_EXCL: a link there is not followed
  if (fd < 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  std::FILE* f = fdopen(fd, "wb");
  if (f == nullptr) {
    *why = std::strerror(errno);
    close(fd);
    unlink(name.c_str());
    return nullptr;
  }
  *path = name;
  return f;
}

void SetModeForOutput(const std::string& path, const std::string& like) {
  struct stat st {};
  if (stat(like.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    chmod(path.c_str(), st.st_mode & 07777);
    return;
  }
  const mode_t mask = umask(0);
  umask(mask);
  chmod(path.c_str(), 0666 & ~mask);
}

std::string LinkTarget(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

void SetBinaryMode(std::FILE*) {}

bool RenameOver(const std::string& from, const std::string& to, std::string* why) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  *why = std::strerror(errno);
  return false;
}

bool LinkNoReplace(const std::string& from, const std::string& to, bool* existed, std::string* why) {
  *existed = false;
  if (link(from.c_str(), to.c_str()) == 0) {
    // Both names lead to the file now; dropping the temporary one cannot
    // lose it.
    unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) {
    *existed = true;
    return false;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) {
    *why = std::strerror(errno);
    return false;
  }
  // No hard links here: the name is claimed by a file of our own first, so
  // that the move replaces only that.
  const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *existed = errno == EEXIST;
    if (!*existed) *why = std::strerror(errno);
    return false;
  }
  close(fd);
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  *why = std::strerror(errno);
  unlink(to.c_str());
  return false;
}

bool RenameNoReplace(const std::string& from, const std::string& to, bool* existed, std::string* why) {
  *existed = false;
#if defined(__linux__) && defined(SYS_renameat2)
  // Through syscall: glibc before 2.28 has no wrapper.
  constexpr unsigned kRenameNoReplace = 1;  // RENAME_NOREPLACE
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kRenameNoReplace) == 0) return true;
  if (errno == EEXIST) {
    *existed = true;
    return false;
  }
  // EINVAL: a file system that does not take the flag; ENOSYS: a kernel
  // without the call.
  if (errno != EINVAL && errno != ENOSYS) {
    *why = std::strerror(errno);
    return false;
  }
#endif
  return LinkNoReplace(from, to, existed, why);
}

}  // namespace pict2png
