// The real pictures: each one with a bitmap opens and decodes to its full
// height without bailing out; each one without gives -7.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/test_host.h"

namespace pictest {
namespace {

struct CorpusEntry {
  std::string file;
  bool hasBitmap;
  std::int16_t fileId;
};

void PrintTo(const CorpusEntry& e, std::ostream* os) { *os << e.file; }

std::vector<CorpusEntry> RealCorpusEntries() {
  std::vector<CorpusEntry> out;
  std::ifstream tsv(CorpusDir() + "/real/SOURCES.tsv");
  std::string line;
  std::getline(tsv, line);  // column names
  while (std::getline(tsv, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    if (cols.size() < 12) continue;
    out.push_back({cols[0], cols[11] != "none", static_cast<std::int16_t>(cols[9] == "v1" ? 1510 : 1506)});
  }
  return out;
}

class RealCorpus : public ::testing::TestWithParam<CorpusEntry> {};

TEST_P(RealCorpus, OpensAndDecodesToTheHeadersHeight) {
  const CorpusEntry& e = GetParam();
  Bytes file = ReadFile(CorpusDir() + "/real/" + e.file);
  ASSERT_FALSE(file.empty()) << e.file;
  TestHost host(std::move(file));
  TestHost::Result r = host.DecodeAll(e.fileId);
  if (!e.hasBitmap) {
    EXPECT_EQ(r.open, -7);
    return;
  }
  ASSERT_EQ(r.open, 0);
  EXPECT_FALSE(r.bailedOut);
  EXPECT_EQ(r.sectionEndBreaks, 1);
  EXPECT_EQ(r.lines.size(), host.data().HeaderInfo.wImageLength);
}

INSTANTIATE_TEST_SUITE_P(Files, RealCorpus, ::testing::ValuesIn(RealCorpusEntries()),
                         [](const ::testing::TestParamInfo<CorpusEntry>& info) {
                           std::string n = info.param.file;
                           for (char& c : n) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

}  // namespace
}  // namespace pictest
