// The real pictures: each one with a bitmap opens and decodes to its full
// height without bailing out; each one without gives -7.
#include <gtest/gtest.h>

#include "support/corpus_index.h"
#include "support/test_host.h"

namespace pictest {
namespace {

class RealCorpus : public ::testing::TestWithParam<CorpusPicture> {};

TEST_P(RealCorpus, OpensAndDecodesToTheHeadersHeight) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  const CorpusPicture& e = GetParam();
  Bytes file = ReadFile(CorpusPicturePath(e));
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

INSTANTIATE_TEST_SUITE_P(Files, RealCorpus, ::testing::ValuesIn(OrStandIn(RealCorpusPictures())),
                         [](const ::testing::TestParamInfo<CorpusPicture>& info) {
                           return CorpusTestName(info.param.file);
                         });

}  // namespace
}  // namespace pictest
