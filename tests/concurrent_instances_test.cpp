// Instances share nothing writable: one instance per real picture, all on
// their own threads at once, each stopping at breaks and reading on as a host
// does, deliver exactly what the same picture delivers alone. Run under
// ThreadSanitizer by scripts/test-tsan.sh, and in the ordinary suite.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/corpus_index.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// Everything the host receives, in order, as comparable values.
struct Delivery {
  std::int16_t open = 0;
  std::vector<std::vector<std::uint32_t>> calls;  // kind and arguments of each call
  std::vector<Bytes> lines;

  bool operator==(const Delivery&) const = default;
};

Delivery Decode(const Bytes& file, std::int16_t fileId, int stopEvery) {
  TestHost host(file);
  host.breakResult = [stopEvery](int lines) { return std::uint16_t(lines % stopEvery == 0 ? 1 : 0); };
  const TestHost::Result r = host.DecodeAll(fileId);
  Delivery d;
  d.open = r.open;
  for (const OutputEvent& e : host.events) d.calls.push_back({static_cast<std::uint32_t>(e.kind), e.a, e.b, e.c});
  d.lines = r.lines;
  return d;
}

TEST(ConcurrentInstances, EachDeliversWhatItDeliversAlone) {
  PICTEST_SKIP_WITHOUT_CORPUS();
  struct Job {
    std::string name;
    Bytes file;
    std::int16_t fileId;
    int stopEvery;
    Delivery alone, together;
  };
  std::vector<Job> jobs;
  for (const CorpusPicture& p : RealCorpusPicturesWithBitmaps()) {
    Bytes file = ReadFile(CorpusPicturePath(p));
    ASSERT_FALSE(file.empty()) << p.file;
    const int stopEvery = 3 + static_cast<int>(jobs.size() % 5);
    jobs.push_back({p.file, std::move(file), p.fileId, stopEvery, {}, {}});
  }
  ASSERT_GE(jobs.size(), 4u);
  for (Job& j : jobs) j.alone = Decode(j.file, j.fileId, j.stopEvery);

  std::atomic<int> waiting{static_cast<int>(jobs.size())};
  std::vector<std::thread> threads;
  for (Job& j : jobs) {
    threads.emplace_back([&j, &waiting] {
      // Start together so the decodes overlap.
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      j.together = Decode(j.file, j.fileId, j.stopEvery);
    });
  }
  for (std::thread& t : threads) t.join();

  for (const Job& j : jobs) {
    EXPECT_EQ(j.alone.open, 0) << j.name;
    EXPECT_FALSE(j.alone.lines.empty()) << j.name;
    EXPECT_TRUE(j.together == j.alone) << j.name;
  }
}

}  // namespace
}  // namespace pictest
