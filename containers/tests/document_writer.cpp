#include "containers/tests/document_writer.h"

#include <zlib.h>

#include <map>

#ifdef PICTFILTER_TESTS_HAVE_GSF
#include <gsf/gsf.h>
#endif

namespace p2ptest {
namespace {

void Le16(Bytes* b, std::uint32_t v) {
  b->push_back(static_cast<std::uint8_t>(v));
  b->push_back(static_cast<std::uint8_t>(v >> 8));
}
void Le32(Bytes* b, std::uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}
void Append(Bytes* b, const Bytes& more) { b->insert(b->end(), more.begin(), more.end()); }

Bytes Deflate(const Bytes& in) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  Bytes out(size);
  compress(out.data(), &size, in.data(), static_cast<uLong>(in.size()));
  out.resize(size);
  return out;
}

}  // namespace

std::string Hex(const Bytes& bytes, std::size_t perLine) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (perLine != 0 && i != 0 && i % perLine == 0) s += "\r\n";
    s += kDigits[bytes[i] >> 4];
    s += kDigits[bytes[i] & 15];
  }
  return s;
}

Bytes PictBlip(const Bytes& picture, bool stored, bool twoIds, std::uint32_t announced) {
  const Bytes data = stored ? picture : Deflate(picture);
  Bytes body(twoIds ? 32 : 16, 0x5A);
  Le32(&body, announced != 0 ? announced : static_cast<std::uint32_t>(picture.size()));
  for (int i = 0; i < 4; ++i) Le32(&body, 0);   // rcBounds
  Le32(&body, 12700), Le32(&body, 12700);        // ptSize, in EMU
  Le32(&body, static_cast<std::uint32_t>(data.size()));
  body.push_back(stored ? 0xFE : 0x00);
  body.push_back(0xFE);
  Append(&body, data);
  Bytes record;
  Le16(&record, (twoIds ? 0x543u : 0x542u) << 4);
  Le16(&record, 0xF01C);
  Le32(&record, static_cast<std::uint32_t>(body.size()));
  Append(&record, body);
  return record;
}

Bytes OtherBlip(const Bytes& body) {
  Bytes record;
  Le16(&record, 0x46A << 4);
  Le16(&record, 0xF01D);
  Le32(&record, static_cast<std::uint32_t>(body.size()));
  Append(&record, body);
  return record;
}

Bytes SummaryInformation(const Bytes& thumbnail, bool windows) {
  Bytes set;
  Le16(&set, 0xFFFE), Le16(&set, 0), Le32(&set, 0x00020006);
  set.insert(set.end(), 16, 0);  // class id
  Le32(&set, 1);
  set.insert(set.end(), 16, 0x11);  // the set's format id
  Le32(&set, 48);                   // the section's offset
  // Section: size, two properties (the code page, then the thumbnail).
  Bytes section;
  Le32(&section, 0), Le32(&section, 2);
  Le32(&section, 1), Le32(&section, 24);
  Le32(&section, 0x11), Le32(&section, 32);
  Le32(&section, 2), Le32(&section, 10000);  // VT_I2, Mac Roman
  Le32(&section, 0x47);
  Le32(&section, static_cast<std::uint32_t>(thumbnail.size() + 8));
  Le32(&section, windows ? 0xFFFFFFFFu : 0xFFFFFFFEu);
  if (windows) {
    Le32(&section, 3);
  } else {
    for (char c : std::string("PICT")) section.push_back(static_cast<std::uint8_t>(c));
  }
  Append(&section, thumbnail);
  const std::uint32_t size = static_cast<std::uint32_t>(section.size());
  for (int i = 0; i < 4; ++i) section[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  Append(&set, section);
  return set;
}

Bytes WordPicture(const Bytes& picture, std::uint16_t mm) {
  Bytes b;
  Le32(&b, static_cast<std::uint32_t>(0x44 + picture.size()));
  Le16(&b, 0x44);
  Le16(&b, mm);
  b.resize(0x44, 0);
  Append(&b, picture);
  return b;
}

#ifdef PICTFILTER_TESTS_HAVE_GSF
bool CanWriteCompoundFiles() { return true; }

Bytes CompoundFile(const std::vector<std::pair<std::string, Bytes>>& streams) {
  GsfOutput* memory = gsf_output_memory_new();
  GsfOutfile* root = gsf_outfile_msole_new(memory);
  std::map<std::string, GsfOutfile*> storages;
  for (const auto& [path, bytes] : streams) {
    GsfOutfile* parent = root;
    const std::size_t slash = path.find('/');
    std::string name = path;
    if (slash != std::string::npos) {
      const std::string dir = path.substr(0, slash);
      if (storages.count(dir) == 0) storages[dir] = GSF_OUTFILE(gsf_outfile_new_child(root, dir.c_str(), TRUE));
      parent = storages[dir];
      name = path.substr(slash + 1);
    }
    GsfOutput* child = gsf_outfile_new_child(parent, name.c_str(), FALSE);
    gsf_output_write(child, bytes.size(), bytes.data());
    gsf_output_close(child);
    g_object_unref(child);
  }
  for (auto& [dir, storage] : storages) {
    gsf_output_close(GSF_OUTPUT(storage));
    g_object_unref(storage);
  }
  gsf_output_close(GSF_OUTPUT(root));
  g_object_unref(root);
  const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
  Bytes out(data, data + gsf_output_size(memory));
  g_object_unref(memory);
  return out;
}
#else
bool CanWriteCompoundFiles() { return false; }
Bytes CompoundFile(const std::vector<std::pair<std::string, Bytes>>&) { return {}; }
#endif

}  // namespace p2ptest
