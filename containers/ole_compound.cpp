#include "containers/ole_compound.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "containers/office_art_blips.h"
#include "containers/property_set_thumbnail.h"
#include "containers/word_data_pictures.h"

#ifndef PICTFILTER_GSF_LIBRARY
#define PICTFILTER_GSF_LIBRARY "libgsf-1.so.114"
#endif

namespace pict2png {
namespace {

// libgsf's entries, as its headers declare them (GObjects as opaque pointers;
// gsf_off_t is a gint64, gboolean an int). Opened on first use: pict2png
// starts without it (and glib) for every plain picture, and a machine
// without it still reads every other format.
struct Gsf {
  void (*init)() = nullptr;
  void* (*inputMemoryNew)(const std::uint8_t*, std::int64_t, int) = nullptr;
  void* (*infileMsoleNew)(void*, void**) = nullptr;
  int (*numChildren)(void*) = nullptr;
  void* (*childByIndex)(void*, int) = nullptr;
  const char* (*inputName)(void*) = nullptr;
  std::int64_t (*inputSize)(void*) = nullptr;
  const std::uint8_t* (*inputRead)(void*, std::size_t, std::uint8_t*) = nullptr;
  void (*unref)(void*) = nullptr;
  unsigned (*setLogHandler)(const char*, int, void (*)(const char*, int, const char*, void*), void*) = nullptr;
};

#ifndef _WIN32
// libgsf tells of a broken file on standard error, through glib's log; the
// reader gives its own message instead.
void Quiet(const char*, int, const char*, void*) {}

template <typename F>
bool Entry(void* library, const char* name, F* entry) {
  void* p = dlsym(library, name);
  if (p == nullptr) return false;
  std::memcpy(entry, &p, sizeof p);  // object pointer to function pointer, as POSIX has dlsym give it
  return true;
}

const Gsf* LoadGsf() {
  static const Gsf* const gsf = []() -> const Gsf* {
    void* library = dlopen(PICTFILTER_GSF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Gsf g;
    Entry(library, "gsf_init", &g.init);  // absent from some builds; glib needs no set-up since 2.36
    if (!Entry(library, "gsf_input_memory_new", &g.inputMemoryNew) ||
        !Entry(library, "gsf_infile_msole_new", &g.infileMsoleNew) ||
        !Entry(library, "gsf_infile_num_children", &g.numChildren) ||
        !Entry(library, "gsf_infile_child_by_index", &g.childByIndex) ||
        !Entry(library, "gsf_input_name", &g.inputName) || !Entry(library, "gsf_input_size", &g.inputSize) ||
        !Entry(library, "gsf_input_read", &g.inputRead) || !Entry(library, "g_object_unref", &g.unref)) {
      return nullptr;
    }
    if (g.init != nullptr) g.init();
    if (Entry(library, "g_log_set_handler", &g.setLogHandler)) {
      for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:utils"}) g.setLogHandler(domain, ~0, Quiet, nullptr);
    }
    return &g;
  }();
  return gsf;
}
#else
// Windows builds carry no libgsf.
const Gsf* LoadGsf() { return nullptr; }
#endif

constexpr std::size_t kMaxDepth = 32;     // storages inside storages
constexpr std::size_t kMaxStreams = 65536;

// Control characters in stream names ("\005SummaryInformation") written as
// octal escapes, so that locators can be typed.
std::string Printable(const char* name) {
  std::string s;
  for (const char* p = name; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20) {
      s += '\\';
      s += static_cast<char>('0' + (c >> 6));
      s += static_cast<char>('0' + ((c >> 3) & 7));
      s += static_cast<char>('0' + (c & 7));
    } else {
      s += *p;
    }
  }
  return s;
}

// Excel keeps the drawing group in BIFF records of at most 8224 bytes,
// continued in CONTINUE records: their bodies joined are the drawing data.
std::vector<std::uint8_t> DrawingGroup(ByteSpan workbook) {
  constexpr std::uint16_t kDrawingGroup = 0x00EB, kContinue = 0x003C;
  std::vector<std::uint8_t> joined;
  bool inGroup = false;
  for (std::size_t at = 0; workbook.Has(at, 4);) {
    const std::uint16_t type = workbook.Le16(at), length = workbook.Le16(at + 2);
    if (!workbook.Has(at + 4, length)) break;
    if (type == kDrawingGroup || (inGroup && type == kContinue)) {
      joined.insert(joined.end(), workbook.data + at + 4, workbook.data + at + 4 + length);
      inGroup = true;
    } else {
      inGroup = false;
    }
    at += 4 + std::size_t{length};
  }
  return joined;
}

struct Walk {
  const Gsf* gsf;
  OutputBudget* budget;
  ContainerContents* out;
  // Bytes the streams may come to: in a sound file they fit in it; streams
  // sharing their sectors could otherwise be read again and again.
  std::uint64_t streamBytesLeft = 0;
  std::size_t streams = 0;
  std::vector<std::string> names;  // top-level stream names, for the document's kind
};

void SearchStream(Walk* w, const std::string& path, const std::string& name, ByteSpan bytes) {
  if (name == "\\005SummaryInformation") {
    FindThumbnail(bytes, path, w->budget, w->out);
  } else if (name == "Workbook" || name == "Book") {
    const std::vector<std::uint8_t> group = DrawingGroup(bytes);
    FindPictBlips({group.data(), group.size()}, path + ":drawing group", w->budget, w->out);
  } else {
    FindPictBlips(bytes, path, w->budget, w->out);
    if (name == "Data") FindWordDataPictures(bytes, path, w->budget, w->out);
  }
}

void WalkStorage(Walk* w, void* storage, const std::string& prefix, std::size_t depth) {
  const int n = w->gsf->numChildren(storage);
  for (int i = 0; i < n && w->out->error.empty(); ++i) {
    void* child = w->gsf->childByIndex(storage, i);
    if (child == nullptr) continue;
    const char* raw = w->gsf->inputName(child);
    const std::string name = Printable(raw != nullptr ? raw : "");
    const std::string path = prefix.empty() ? name : prefix + "/" + name;
    if (depth == 0) w->names.push_back(name);
    if (++w->streams > kMaxStreams) {
      w->out->error = "it holds more than 65536 streams; the rest are left out";
    } else if (w->gsf->numChildren(child) >= 0) {
      if (depth + 1 < kMaxDepth) WalkStorage(w, child, path, depth + 1);
    } else {
      const std::int64_t size = w->gsf->inputSize(child);
      if (size < 0 || static_cast<std::uint64_t>(size) > w->budget->left) {
        w->out->error = "its stream " + path + " is larger than 256 MiB";
      } else if (static_cast<std::uint64_t>(size) > w->streamBytesLeft) {
        w->out->error = "its streams come to more than twice the file (streams sharing their sectors)";
      } else if (size > 0) {
        w->streamBytesLeft -= static_cast<std::uint64_t>(size);
        // Read in one piece: libgsf copies a stream split over sectors into its own buffer.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (w->gsf->inputRead(child, bytes.size(), bytes.data()) == nullptr) {
          w->out->error = "its stream " + path + " cannot be read (its sector chain is broken)";
        } else {
          SearchStream(w, path, name, {bytes.data(), bytes.size()});
        }
      }
    }
    w->gsf->unref(child);
  }
}

const char* DocumentKind(const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    if (n == "WordDocument") return "a Word document";
    if (n == "PowerPoint Document") return "a PowerPoint presentation";
    if (n == "Workbook" || n == "Book") return "an Excel workbook";
  }
  return "an OLE2 compound file";
}

}  // namespace

bool LooksLikeOleCompound(ByteSpan file) {
  static const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return file.Has(0, 8) && std::memcmp(file.data, kSignature, 8) == 0;
}

void ReadOleCompound(ByteSpan file, OutputBudget* budget, ContainerContents* out) {
  out->kind = ContainerKind::kOleCompound;
  out->documentKind = "an OLE2 compound file";
  const Gsf* gsf = LoadGsf();
  if (gsf == nullptr) {
    out->error = "reading compound files needs libgsf (" PICTFILTER_GSF_LIBRARY "), which cannot be loaded";
    return;
  }
  void* input = gsf->inputMemoryNew(file.data, static_cast<std::int64_t>(file.size), 0);
  if (input == nullptr) {
    out->error = "libgsf cannot take it";
    return;
  }
  void* root = gsf->infileMsoleNew(input, nullptr);
  if (root == nullptr) {
    out->error = "its header or directory is broken (libgsf cannot open it)";
  } else {
    Walk w{gsf, budget, out, 2 * std::uint64_t{file.size} + (1u << 20), 0, {}};
    WalkStorage(&w, root, "", 0);
    out->documentKind = DocumentKind(w.names);
    gsf->unref(root);
  }
  gsf->unref(input);
}

}  // namespace pict2png
