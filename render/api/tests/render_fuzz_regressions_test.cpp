// Every committed renderer fuzz finding, drawn as the fuzzer draws it and
// written as the vector fuzzer writes it, must run clean: a fault that comes back fails here under the ordinary suite
// (and under the sanitizers when the suite is built with them).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/render_fuzz_run.h"
#include "fuzz/vector_fuzz_run.h"

namespace pictest {
namespace {

std::vector<std::filesystem::path> CommittedFindings() {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(PICTRENDER_FUZZ_REGRESSIONS_DIR, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name[0] != '.' && e.path().extension() != ".md") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(RenderFuzzRegressions, CommittedFindingsRunClean) {
  ASSERT_TRUE(std::filesystem::is_directory(PICTRENDER_FUZZ_REGRESSIONS_DIR));
  const std::vector<std::filesystem::path> findings = CommittedFindings();
  if (findings.empty()) GTEST_SKIP() << "no renderer finding committed";
  for (const std::filesystem::path& path : findings) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(input.empty()) << path.filename();
    // The fuzzer's canvas limit and the campaigns' smaller one.
    for (const std::uint64_t maxPixels : {std::uint64_t{1} << 18, std::uint64_t{4096}}) {
      const char* fault = pictfuzz::RunRenderInput(input.data(), input.size(), maxPixels);
      EXPECT_EQ(fault, nullptr) << path.filename() << " at " << maxPixels << " pixels: " << (fault != nullptr ? fault : "");
      const char* vectorFault = pictfuzz::RunVectorInput(input.data(), input.size(), maxPixels);
      EXPECT_EQ(vectorFault, nullptr) << path.filename() << " as a document at " << maxPixels
                                      << " pixels: " << (vectorFault != nullptr ? vectorFault : "");
    }
  }
}

}  // namespace
}  // namespace pictest
