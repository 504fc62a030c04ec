// The real pictures of the corpus as SOURCES.tsv lists them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/corpus_location.h"

namespace pictest {

struct CorpusPicture {
  std::string file;        // name inside corpus/real
  std::int16_t fileId;     // 1510 for version 1, else 1506
  bool hasBitmap;
  std::string firstBitmap; // the listing's description of the first bitmap record
};

inline void PrintTo(const CorpusPicture& p, std::ostream* os) { *os << p.file; }

std::vector<CorpusPicture> RealCorpusPictures();
std::vector<CorpusPicture> RealCorpusPicturesWithBitmaps();
std::string CorpusPicturePath(const CorpusPicture& p);
// The pictures for a parameterized suite: without the corpus, one stand-in
// ("corpus_absent") whose test skips, so that the suite is reported skipped
// rather than left uninstantiated.
std::vector<CorpusPicture> OrStandIn(std::vector<CorpusPicture> pictures);
std::vector<std::string> OrStandIn(std::vector<std::string> files);
// A test name made of the file name's letters and digits.
std::string CorpusTestName(const std::string& file);

}  // namespace pictest
