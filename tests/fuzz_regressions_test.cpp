// The fuzz host's run over every committed crasher, every seed picture and
// every real picture must find no fault: a crasher that comes back fails here
// under the ordinary suite, and a host that judged sound pictures wrong would
// make the fuzzer's findings worthless.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fuzz/fuzz_host.h"
#include "fuzz/seed_pictures.h"
#include "support/corpus_index.h"
#include "support/test_host.h"

namespace pictest {
namespace {

pictfuzz::FuzzOutcome RunHost(const Bytes& input) { return pictfuzz::RunFuzzInput(input.data(), input.size()); }

std::vector<std::filesystem::path> CommittedCrashers() {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(PICTFILTER_FUZZ_REGRESSIONS_DIR, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name[0] != '.' && e.path().extension() != ".md") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FuzzRegressions, CommittedCrashersRunClean) {
  ASSERT_TRUE(std::filesystem::is_directory(PICTFILTER_FUZZ_REGRESSIONS_DIR));
  for (const std::filesystem::path& path : CommittedCrashers()) {
    const Bytes input = ReadFile(path.string());
    EXPECT_EQ(RunHost(input).fault, "") << path.filename();
  }
}

TEST(FuzzRegressions, BuilderSeedsDecodeWholeUnderEveryHostPattern) {
  const std::vector<pictfuzz::Seed> seeds = pictfuzz::BuilderSeeds();
  ASSERT_FALSE(seeds.empty());
  for (const pictfuzz::Seed& s : seeds) {
    const pictfuzz::FuzzOutcome out = RunHost(s.input);
    EXPECT_EQ(out.fault, "") << s.name;
    // Bad reads and restored records of other positions may end a picture
    // early or make it bail out; the host's own checks still hold.
    if (s.name.find("record") != std::string::npos || s.name.find("bad-read") != std::string::npos) continue;
    EXPECT_EQ(out.openResult, 0) << s.name;
    EXPECT_TRUE(out.sectionEnded) << s.name;
    EXPECT_GT(out.lines, 0u) << s.name;
    // The stopping variant saves at its first stop and restores after two more reads.
    if (s.name.find("stops-save-restore") != std::string::npos) {
      EXPECT_TRUE(out.restored) << s.name;
    }
  }
}

TEST(FuzzRegressions, AllocationFailuresAtEveryStepLeaveNothing) {
  // Instance, wrapper, read window, scan-line buffer: the host checks that
  // each failure ends the life cycle with nothing left allocated.
  Bytes input = pictfuzz::BuilderSeeds().front().input;
  for (std::uint8_t nth = 1; nth <= 4; ++nth) {
    input[0] = static_cast<std::uint8_t>((input[0] & ~0x1Cu) | (nth << 2));
    const pictfuzz::FuzzOutcome out = RunHost(input);
    EXPECT_EQ(out.fault, "") << int{nth};
    EXPECT_EQ(out.lines, 0u) << int{nth};
    if (nth >= 3) {
      EXPECT_EQ(out.openResult, -6) << int{nth};
    }
  }
}

class FuzzHostCorpus : public ::testing::TestWithParam<CorpusPicture> {};

TEST_P(FuzzHostCorpus, WholePictureRunsClean) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  const Bytes file = ReadFile(CorpusPicturePath(GetParam()));
  ASSERT_FALSE(file.empty()) << GetParam().file;
  const std::uint8_t fileIdBits = GetParam().fileId == 1510 ? 0 : 1;
  for (const pictfuzz::Seed& s : pictfuzz::SeedsForPicture(GetParam().file, file, fileIdBits)) {
    const pictfuzz::FuzzOutcome out = RunHost(s.input);
    EXPECT_EQ(out.fault, "") << s.name;
    // A short or failing read may end the data before the first bitmap record.
    if (s.name.find("short-read") == std::string::npos && s.name.find("bad-read") == std::string::npos) {
      EXPECT_EQ(out.openResult, GetParam().hasBitmap ? 0 : -7) << s.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzHostCorpus, ::testing::ValuesIn(OrStandIn(RealCorpusPictures())),
                         [](const ::testing::TestParamInfo<CorpusPicture>& info) {
                           return CorpusTestName(info.param.file);
                         });

}  // namespace
}  // namespace pictest
