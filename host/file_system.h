// The few file-system services pict2png needs beyond C stdio, for POSIX
// systems (file_system_posix.cpp) and Windows (file_system_win32.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace pict2png {

// File names are UTF-8 throughout pict2png. On Windows every one goes
// through the same conversion to UTF-16 at the call into the system (and
// the arguments come from the UTF-16 command line), so that no name depends
// on the code page; elsewhere the bytes are passed as they are.

// The program's arguments (argv[1] on) as UTF-8.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
// fopen for a UTF-8 name.
std::FILE* OpenFile(const std::string& path, const char* mode);
// A std::filesystem path for a UTF-8 name, and back.
std::filesystem::path FsPath(const std::string& path);
std::string Utf8Name(const std::filesystem::path& path);

// True when `path` names a regular file (not a directory or a device).
bool IsRegularFile(const std::string& path);

// The size of the file open as `file`, capped at 0xFFFFFFFF (0 for a pipe).
// False, with the reason, for a directory or when it cannot be asked.
bool OpenFileSize(std::FILE* file, std::uint32_t* size, std::string* why);

// The bytes of the regular file open as `file` (`size` of them), mapped
// read-only; null where the file cannot be mapped or the system maps none
// (Windows: the file is then read through stdio as before). The mapping
// outlives nothing: UnmapFile gives it back.
const std::uint8_t* MapFile(std::FILE* file, std::uint32_t size);
void UnmapFile(const std::uint8_t* bytes, std::uint32_t size);
// Lets the system take back the pages of [from, to) of a mapping (they read
// the same if touched again), so that a walk through a large file keeps
// only what lies near its position.
void ReleaseMappedBytes(const std::uint8_t* bytes, std::uint32_t from, std::uint32_t to);

// Stops the C library from translating line ends in `stream` (standard input
// and output on Windows); nothing to do elsewhere.
void SetBinaryMode(std::FILE* stream);

// Which file `path` names, whatever the spelling (links, "..", case on
// Windows): device and inode, or volume and file index. False when nothing
// is there.
struct FileIdentity {
  std::uint64_t device = 0, file = 0;
  bool operator==(const FileIdentity& o) const { return device == o.device && file == o.file; }
};
bool IdentityOf(const std::string& path, FileIdentity* id);

// A new file in `dir` (empty: the current directory) under a short name no
// other file has, created exclusively (never through a link planted there),
// open for writing; null with the reason when it cannot be made.
std::FILE* CreateTemporaryFile(const std::string& dir, std::string* path, std::string* why);

// Gives the file at `path` the permissions of `like` when that exists, else
// those a new file gets (0666 less the umask); nothing on Windows.
void SetModeForOutput(const std::string& path, const std::string& like);

// The file a link (or a chain of them) at `path` leads to; `path` itself
// when it is no link or leads nowhere.
std::string LinkTarget(const std::string& path);

// Moves `from` to `to`, replacing a file already there.
bool RenameOver(const std::string& from, const std::string& to, std::string* why);

// Moves `from` to `to` only if nothing is at `to`, the check and the move
// one step (a file made there meanwhile is never replaced): false, with
// *existed set, when something is there; false with the reason when the
// move fails otherwise. Linux: renameat2 with RENAME_NOREPLACE, else (a
// file system that refuses the flag) LinkNoReplace; Windows: MoveFileExW
// without MOVEFILE_REPLACE_EXISTING.
bool RenameNoReplace(const std::string& from, const std::string& to, bool* existed, std::string* why);

// The same by a hard link at `to` (which fails when something is there) and
// the removal of `from`; where the file system has no hard links, by
// claiming `to` with a new empty file (made exclusively) and moving `from`
// over it. RenameNoReplace's way where the flag is refused.
#ifndef _WIN32
bool LinkNoReplace(const std::string& from, const std::string& to, bool* existed, std::string* why);
#endif

}  // namespace pict2png
