// Every real picture's canvas at 1x and 2x, hashed and compared with the
// table recorded before the port's fast paths (corpus_canvas_hashes.tsv):
// work on the drawing loops must leave every pixel as it was. The table is
// remade, after a deliberate change of pixels, by running this test with
// PICTRENDER_WRITE_CANVAS_HASHES=FILE (FILE then holds the new table).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "render/text/text_engine.h"
#include "render_test_support.h"
#include "support/corpus_index.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// FNV-1a over the size and every pixel's four bytes.
std::uint64_t CanvasHash(const pictrender::Canvas& c) {
  std::uint64_t h = 0xCBF29CE484222325u;
  auto add = [&h](std::uint8_t b) {
    h ^= b;
    h *= 0x100000001B3u;
  };
  for (const std::int32_t v : {c.width, c.height}) {
    for (int s = 0; s < 32; s += 8) add(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> s));
  }
  for (const pictrender::Rgba8& p : c.pixels) {
    add(p.r);
    add(p.g);
    add(p.b);
    add(p.a);
  }
  return h;
}

struct Recorded {
  std::string hash;
  // What the picture's pixels need beyond the renderer itself: the text
  // engine (text), the QuickTime codecs' libraries (quicktime).
  bool text = false;
  bool quicktime = false;
};

// Whether this build decodes every QuickTime codec the corpus uses (a
// cross build leaves the image libraries out).
constexpr bool kAllCodecs =
#if defined(PICTRENDER_QT_HAVE_JPEG) && defined(PICTRENDER_QT_HAVE_PNG) && defined(PICTRENDER_QT_HAVE_TIFF) && \
    defined(PICTRENDER_QT_HAVE_GIF) && defined(PICTRENDER_QT_HAVE_AVCODEC)
    true;
#else
    false;
#endif

// file<TAB>scale<TAB>hash<TAB>needs ("-", "text", "quicktime" or
// "text,quicktime"); lines starting with '#' are comments.
std::map<std::string, Recorded> ReadTable() {
  std::map<std::string, Recorded> table;
  std::ifstream in(PICTRENDER_CANVAS_HASHES);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file, scale, hash, needs;
    if (std::getline(fields, file, '\t') && std::getline(fields, scale, '\t') && std::getline(fields, hash, '\t') &&
        std::getline(fields, needs)) {
      table[file + " " + scale] =
          Recorded{hash, needs.find("text") != std::string::npos, needs.find("quicktime") != std::string::npos};
    }
  }
  return table;
}

TEST(RealPictures, EveryCanvasAtOneAndTwoTimesIsAsRecorded) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  const std::map<std::string, Recorded> table = ReadTable();
  const char* out = std::getenv("PICTRENDER_WRITE_CANVAS_HASHES");
  const bool writing = out != nullptr && *out != '\0';
  ASSERT_TRUE(writing || !table.empty()) << "no table at " << PICTRENDER_CANVAS_HASHES;
#ifdef _WIN32
  // GDI shapes other glyphs than FreeType does: the table holds FreeType's.
  const bool haveText = false;
#else
  const bool haveText = pictrender::TextEngine::Create() != nullptr;
#endif
  std::ostringstream written;
  int compared = 0;
  for (const CorpusPicture& c : RealCorpusPictures()) {
    const Bytes file = ReadFile(CorpusPicturePath(c));
    for (const int scale : {1, 2}) {
      pictrender::RenderOptions options;
      options.scale.scale = scale;
      const auto r = Render(file, options);
      const std::string key = c.file + " " + std::to_string(scale);
      char hash[17];
      std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(CanvasHash(r->out.canvas)));
      const bool text = r->Kind("text").found > 0, quicktime = r->Kind("quicktime").found > 0;
      written << c.file << '\t' << scale << '\t' << hash << '\t'
              << (text && quicktime ? "text,quicktime" : text ? "text" : quicktime ? "quicktime" : "-") << '\n';
      const auto it = table.find(key);
      if (it == table.end()) {
        if (!writing) {
          ADD_FAILURE() << key << ": not in the table";
        }
        continue;
      }
      // Without a text engine (32-bit x86 builds) text is not drawn, nor
      // without their libraries the QuickTime images (cross builds).
      if ((it->second.text && !haveText) || (it->second.quicktime && !kAllCodecs)) continue;
      EXPECT_EQ(hash, it->second.hash) << key << ": the canvas changed";
      ++compared;
    }
  }
  if (!writing) {
    EXPECT_GT(compared, 0);
  }
  if (writing) {
    std::ofstream f(out);
    f << "# Canvas hashes (FNV-1a 64 of width, height and RGBA pixels) of every real picture\n"
         "# at scale 1 and 2; made by corpus_canvas_hashes_test with PICTRENDER_WRITE_CANVAS_HASHES.\n"
         "# file\tscale\thash\tneeds\n"
      << written.str();
    EXPECT_TRUE(f.good());
  }
}

}  // namespace
}  // namespace pictest
