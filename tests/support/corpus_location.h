// Where the shared corpus of real and malformed pictures lies. It is not part
// of the repository: the build names a default (the CMake cache variable
// PICTFILTER_CORPUS_DIR) and the environment variable of the same name
// overrides it when the tests run. Tests that need it skip without it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace pictest {

inline std::string CorpusLocation() {
  if (const char* env = std::getenv("PICTFILTER_CORPUS_DIR"); env != nullptr && *env != '\0') return env;
  return PICTFILTER_CORPUS_DIR;
}

// The corpus counts as present when its index of real pictures is readable.
inline bool CorpusAvailable() { return std::ifstream(CorpusLocation() + "/real/SOURCES.tsv").good(); }

inline std::string CorpusMissingMessage() {
  return "corpus not found at " + CorpusLocation() +
         " (no real/SOURCES.tsv): set PICTFILTER_CORPUS_DIR, in the environment or as the CMake cache variable, "
         "to the directory holding real/ and malformed/";
}

}  // namespace pictest

// Skips the running test, with the one message, when the corpus is absent.
#define PICTEST_SKIP_WITHOUT_CORPUS()                                                      \
  do {                                                                                     \
    if (!::pictest::CorpusAvailable()) GTEST_SKIP() << ::pictest::CorpusMissingMessage(); \
  } while (0)
