// Writes the fuzzer's seed corpus: the builder pictures, and the real
// pictures listed in SOURCES.tsv cut to at most max_bytes each.
// Usage: make_seeds OUT_DIR [REAL_CORPUS_DIR [MAX_BYTES]]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "fuzz/seed_pictures.h"

namespace {

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [REAL_CORPUS_DIR [MAX_BYTES]]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path outDir = argv[1];
  std::filesystem::create_directories(outDir);
  int written = 0;
  for (const pictfuzz::Seed& s : pictfuzz::BuilderSeeds()) {
    if (!Write(outDir / s.name, s.input)) return 1;
    ++written;
  }
  if (argc >= 3) {
    const std::filesystem::path realDir = argv[2];
    const std::size_t maxBytes = argc >= 4 ? std::strtoul(argv[3], nullptr, 10) : 128 * 1024;
    std::ifstream tsv(realDir / "SOURCES.tsv");
    if (!tsv) {
      std::fprintf(stderr, "make_seeds: no %s\n", (realDir / "SOURCES.tsv").c_str());
      return 1;
    }
    std::string line;
    std::getline(tsv, line);  // column names
    while (std::getline(tsv, line)) {
      std::vector<std::string> cols;
      std::stringstream ss(line);
      for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
      if (cols.size() < 10) continue;
      std::ifstream in(realDir / cols[0], std::ios::binary);
      std::vector<std::uint8_t> picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (picture.empty()) continue;
      if (picture.size() > maxBytes) picture.resize(maxBytes);
      const std::uint8_t fileIdBits = cols[9] == "v1" ? 0 : 1;
      for (const pictfuzz::Seed& s : pictfuzz::SeedsForPicture("real-" + cols[0], picture, fileIdBits)) {
        if (!Write(outDir / s.name, s.input)) return 1;
        ++written;
      }
    }
  }
  std::printf("make_seeds: %d seeds in %s\n", written, outDir.c_str());
  return 0;
}
