#include "support/corpus_index.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "support/test_host.h"

namespace pictest {

std::vector<CorpusPicture> RealCorpusPictures() {
  std::vector<CorpusPicture> out;
  std::ifstream tsv(CorpusDir() + "/real/SOURCES.tsv");
  std::string line;
  std::getline(tsv, line);  // column names
  while (std::getline(tsv, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    if (cols.size() < 12) continue;
    out.push_back({cols[0], static_cast<std::int16_t>(cols[9] == "v1" ? 1510 : 1506), cols[11] != "none",
                   cols[11]});
  }
  return out;
}

std::vector<CorpusPicture> RealCorpusPicturesWithBitmaps() {
  std::vector<CorpusPicture> out;
  for (const CorpusPicture& p : RealCorpusPictures()) {
    if (p.hasBitmap) out.push_back(p);
  }
  return out;
}

std::vector<CorpusPicture> OrStandIn(std::vector<CorpusPicture> pictures) {
  if (pictures.empty() && !CorpusAvailable()) pictures.push_back({"corpus_absent", 1506, false, "none"});
  return pictures;
}

std::vector<std::string> OrStandIn(std::vector<std::string> files) {
  if (files.empty() && !CorpusAvailable()) files.push_back("corpus_absent");
  return files;
}

std::string CorpusPicturePath(const CorpusPicture& p) { return CorpusDir() + "/real/" + p.file; }

std::string CorpusTestName(const std::string& file) {
  std::string n = file;
  for (char& c : n) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
}

}  // namespace pictest
