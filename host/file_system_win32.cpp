#include "host/file_system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "host/windows_error.h"

// msvcrt's splitter of the wide command line, as its startup code calls it.
struct StartupInfo {
  int newMode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards,
                              StartupInfo* startup);

namespace pict2png {

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string Utf8(const wchar_t* wide, std::size_t length) {
  if (length == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  // The C runtime's own split of the UTF-16 command line (msvcrt, which the
  // program imports anyway), so that the words are the ones argv holds.
  int n = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  StartupInfo startup{0};
  if (__wgetmainargs(&n, &wide, &environment, 0, &startup) != 0 || wide == nullptr || n != argc) {
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> args;
  for (int i = 1; i < n; ++i) args.push_back(Utf8(wide[i], wcslen(wide[i])));
  return args;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

std::filesystem::path FsPath(const std::string& path) { return std::filesystem::path(Wide(path)); }

std::string Utf8Name(const std::filesystem::path& path) {
  const std::wstring& w = path.native();
  return Utf8(w.data(), w.size());
}

bool IsRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Read through stdio on Windows.
const std::uint8_t* MapFile(std::FILE*, std::uint32_t) { return nullptr; }
void UnmapFile(const std::uint8_t*, std::uint32_t) {}
void ReleaseMappedBytes(const std::uint8_t*, std::uint32_t, std::uint32_t) {}

bool OpenFileSize(std::FILE* file, std::uint32_t* size, std::string* why) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) {
    *why = std::strerror(EBADF);
    return false;
  }
  *size = 0;
  if (GetFileType(handle) != FILE_TYPE_DISK) return true;  // a pipe or a console has no size
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(handle, &bytes)) {
    *why = WindowsErrorText(GetLastError());
    return false;
  }
  *size = bytes.QuadPart > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes.QuadPart);
  return true;
}

bool IdentityOf(const std::string& path, FileIdentity* id) {
  // Directories too: FILE_FLAG_BACKUP_SEMANTICS.
  const HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return false;
  id->device = info.dwVolumeSerialNumber;
  id->file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

std::FILE* CreateTemporaryFile(const std::string& dir, std::string* path, std::string* why) {
  const std::string prefix =
      dir.empty() ? std::string() : dir + (dir.back() == '/' || dir.back() == '\\' ? "" : "\\");
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, ".pict2png-%08lx%04x", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned>((counter++ + GetTickCount()) & 0xFFFFu));
    const std::string candidate = prefix + name;
    // CREATE_NEW fails on anything already there, links included.
    const HANDLE h = CreateFileW(Wide(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      *why = WindowsErrorText(GetLastError());
      return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
    std::FILE* f = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (f == nullptr) {
      if (fd < 0) CloseHandle(h);
      else _close(fd);
      DeleteFileW(Wide(candidate).c_str());
      *why = std::strerror(errno);
      return nullptr;
    }
    *path = candidate;
    return f;
  }
  *why = "no free temporary name";
  return nullptr;
}

void SetModeForOutput(const std::string&, const std::string&) {}

std::string LinkTarget(const std::string& path) { return path; }

void SetBinaryMode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool RenameOver(const std::string& from, const std::string& to, std::string* why) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  *why = WindowsErrorText(GetLastError());
  return false;
}

bool RenameNoReplace(const std::string& from, const std::string& to, bool* existed, std::string* why) {
  *existed = false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), 0)) return true;
  const DWORD error = GetLastError();
  *existed = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
  if (!*existed) *why = WindowsErrorText(error);
  return false;
}

}  // namespace pict2png
