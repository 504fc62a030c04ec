// Stopping, saving, reading on and restoring never changes what the host
// receives: checked over a picture of every decoder kind and over every real
// picture with a bitmap, under stops at every break and at random ones.
#include <gtest/gtest.h>

#include "support/corpus_index.h"
#include "support/decoder_pictures.h"
#include "support/resume_property.h"
#include "support/test_host.h"

namespace pictest {
namespace {

class ResumeBuilt : public ::testing::TestWithParam<NamedPicture> {};

TEST_P(ResumeBuilt, ResumedReadingMatchesAStraightDecode) {
  const BuiltPicture& p = GetParam().picture;
  for (const StopPlan& plan : StandardStopPlans()) {
    EXPECT_TRUE(ResumesLikeStraightDecode(p.bytes, p.fileId, plan));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResumeBuilt, ::testing::ValuesIn(DecoderPictureCatalogue()),
                         [](const ::testing::TestParamInfo<NamedPicture>& info) { return info.param.name; });

class ResumeCorpus : public ::testing::TestWithParam<CorpusPicture> {};

TEST_P(ResumeCorpus, ResumedReadingMatchesAStraightDecode) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  const Bytes file = ReadFile(CorpusPicturePath(GetParam()));
  ASSERT_FALSE(file.empty()) << GetParam().file;
  for (const StopPlan& plan : StandardStopPlans()) {
    EXPECT_TRUE(ResumesLikeStraightDecode(file, GetParam().fileId, plan));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ResumeCorpus, ::testing::ValuesIn(OrStandIn(RealCorpusPicturesWithBitmaps())),
                         [](const ::testing::TestParamInfo<CorpusPicture>& info) {
                           return CorpusTestName(info.param.file);
                         });

}  // namespace
}  // namespace pictest
