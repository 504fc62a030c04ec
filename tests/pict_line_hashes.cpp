// Loads the filter library at run time, decodes each picture named on the
// command line through the entries a host would use, and prints one line per
// picture: name, open result, line count, line length, bail-out flag and a
// 64-bit FNV-1a hash of every delivered line. Built for Linux and Windows so
// the two builds can be shown to deliver the same lines.
//
//   pict_line_hashes LIBRARY PICTURE...
//
// The file type comes from SOURCES.tsv beside the picture (column "version":
// v1 gives 1510, anything else 1506); a picture not listed there is typed by
// looking for the version opcode after the headers.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/filter_instance.h"
#include "common/host_file.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

struct PictureFile {
  HOSTFILEPROCS procs;  // first: the filter reads the procedure slots from here
  Bytes data;
  std::uint32_t pos = 0;
};

IOERR FileClose(HIOFILE) { return 0; }
IOERR FileRead(HIOFILE h, std::uint8_t* buf, std::uint32_t want, std::uint32_t* got) {
  auto* f = static_cast<PictureFile*>(h);
  const std::uint32_t size = static_cast<std::uint32_t>(f->data.size());
  const std::uint32_t n = f->pos < size ? std::min(want, size - f->pos) : 0;
  if (n > 0) std::memcpy(buf, f->data.data() + f->pos, n);
  f->pos += n;
  *got = n;
  return 0;
}
IOERR FileSeek(HIOFILE h, std::uint16_t, std::int32_t offset) {
  static_cast<PictureFile*>(h)->pos = static_cast<std::uint32_t>(offset);
  return 0;
}
IOERR FileTell(HIOFILE h, std::uint32_t* pos) {
  *pos = static_cast<PictureFile*>(h)->pos;
  return 0;
}

struct Decode {
  std::size_t lineBytes = 0;
  std::uint32_t lines = 0;
  std::uint64_t hash = 14695981039346656037ull;
  bool ended = false;
  bool bailedOut = false;
};

Decode* Of(void* user1) { return static_cast<Decode*>(user1); }

void OnBitmapHeader(SOBITMAPHEADER* h, void* u1, void*) {
  Of(u1)->lineBytes = (static_cast<std::size_t>(h->wImageWidth) * h->wBitsPerPixel + 7) / 8;
}
std::uint16_t OnScanLine(std::uint8_t* line, void* u1, void*) {
  Decode* d = Of(u1);
  for (std::size_t i = 0; i < d->lineBytes; ++i) d->hash = (d->hash ^ line[i]) * 1099511628211ull;
  ++d->lines;
  return 0;
}
// Stops every 16 lines so that reading resumes across calls on both builds.
std::uint16_t OnBreak(std::uint16_t kind, std::uint32_t, void* u1, void*) {
  Decode* d = Of(u1);
  if (kind == kSectionEndBreak) d->ended = true;
  return kind == kScanLineBreak && d->lines % 16 == 0 ? 1 : 0;
}
void OnBailOut(std::uint16_t, void* u1, void*) { Of(u1)->bailedOut = true; }

template <typename F>
VWPROC AsProc(F* f) { return reinterpret_cast<VWPROC>(f); }

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DirOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// File name -> file type, from the listing in `dir`, if there is one.
std::map<std::string, std::int16_t> ListedTypes(const std::string& dir) {
  std::map<std::string, std::int16_t> out;
  std::ifstream tsv(dir + "/SOURCES.tsv");
  std::string line;
  int versionColumn = -1;
  while (std::getline(tsv, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    if (versionColumn < 0) {
      for (std::size_t i = 0; i < cols.size(); ++i) {
        if (cols[i] == "version") versionColumn = static_cast<int>(i);
      }
      if (versionColumn < 0) break;
      continue;
    }
    if (cols.size() > static_cast<std::size_t>(versionColumn)) {
      out[cols[0]] = cols[versionColumn] == "v1" ? 1510 : 1506;
    }
  }
  return out;
}

// The version opcode after a 512-byte file header (with or without a
// MacBinary header in front) or right after the picture size and frame.
std::int16_t DetectedType(const Bytes& d) {
  auto at = [&](std::size_t o, std::initializer_list<std::uint8_t> want) {
    if (o + want.size() > d.size()) return false;
    return std::equal(want.begin(), want.end(), d.begin() + static_cast<std::ptrdiff_t>(o));
  };
  for (std::size_t header : {512u, 640u}) {
    if (at(header + 10, {0x11, 0x01})) return 1510;
    if (at(header + 10, {0x00, 0x11, 0x02, 0xFF})) return 1506;
  }
  return 5004;
}

void* LoadFilter(const char* path) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(LoadLibraryA(path));
#else
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

void* FindEntry(void* lib, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
#else
  return dlsym(lib, name);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);  // the same bytes as on Linux
#endif
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s LIBRARY PICTURE...\n", argv[0]);
    return 2;
  }
  void* lib = LoadFilter(argv[1]);
  auto getRtns = lib ? reinterpret_cast<void (*)(VWRTNS*, std::uint16_t)>(FindEntry(lib, "VwGetRtns")) : nullptr;
  if (getRtns == nullptr) {
    std::fprintf(stderr, "%s: cannot load the filter or find VwGetRtns\n", argv[1]);
    return 1;
  }
  VWRTNS vw{};
  getRtns(&vw, 22);

  int failures = 0;
  std::map<std::string, std::map<std::string, std::int16_t>> listings;
  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    PictureFile file;
    file.procs = {FileClose, FileRead, nullptr, FileSeek, FileTell, nullptr, nullptr};
    file.data = ReadAll(path);
    if (file.data.empty()) {
      std::fprintf(stderr, "%s: cannot read\n", path.c_str());
      ++failures;
      continue;
    }
    const std::string dir = DirOf(path);
    if (!listings.count(dir)) listings[dir] = ListedTypes(dir);
    const auto listed = listings[dir].find(NameOf(path));
    const std::int16_t fileId = listed != listings[dir].end() ? listed->second : DetectedType(file.data);

    Decode d;
    PROCtag* proc = vw.AllocProc();
    if (proc == nullptr) return 1;
    vw.SetUser(&d, nullptr, proc);
    void* wrapper = nullptr;
    vw.LocalUp(&file, &wrapper, proc);
    vw.SetSoRtn(26, AsProc(OnBitmapHeader), proc);
    vw.SetSoRtn(30, AsProc(OnScanLine), proc);
    vw.SetSoRtn(5, AsProc(OnBreak), proc);
    vw.SetSoRtn(20, AsProc(OnBailOut), proc);
    SOFILTERINFOtag info{};
    const std::int16_t open = vw.StreamOpen(wrapper, fileId, nullptr, &info, proc);
    if (open == 0) {
      vw.StreamSection(wrapper, proc);
      for (int guard = 0; guard < 1 << 20 && !d.ended && !d.bailedOut; ++guard) vw.StreamRead(wrapper, proc);
      vw.StreamClose(wrapper, proc);
    }
    void* back = nullptr;
    vw.LocalDown(wrapper, &back, proc);
    vw.FreeProc(proc);
    std::printf("%s\ttype=%d\topen=%d\tlines=%" PRIu32 "\tbytes=%u\tbail=%d\t%016" PRIx64 "\n",
                NameOf(path).c_str(), fileId, open, d.lines, static_cast<unsigned>(d.lineBytes),
                d.bailedOut ? 1 : 0, d.hash);
  }
  return failures == 0 ? 0 : 1;
}
