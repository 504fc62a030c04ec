// Decode speed of every row storage, as bytes of delivered scan lines per
// second, next to a row-by-row memcpy of the same bytes into one line buffer
// handed to the same host routine: the most any filter could deliver.
//
//   pictfilter_bench [--size=N] [--file=PICT[:FILEID]]... [benchmark flags]
//
// --size sets the made pictures' width and height (default 2048); each
// --file adds a picture file, read as file type FILEID (default 1506).
//
// After the table a summary gives each figure as a ratio to its memcpy
// ceiling and checks it against the targets. The exit status is 1 when a
// picture did not decode whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_host.h"
#include "bench_pictures.h"
#include "slow_path_pictures.h"

namespace {

using pictbench::BenchPicture;

constexpr double kGB = 1e9;
constexpr double kTypicalTarget = 1.0 * kGB;
constexpr double kWorstTarget = 0.5 * kGB;
constexpr double kUnpackedRatioTarget = 0.5;

void DecodePicture(benchmark::State& state, BenchPicture* pic) {
  pictbench::BenchHost host;
  const pictbench::DecodeStats first = host.Decode(pic->File(), pic->fileId);
  const std::uint64_t want = static_cast<std::uint64_t>(pic->lines) * pic->lineBytes;
  if (first.open != 0 || !first.sectionEnded || first.bailedOut || first.lineBytes != want) {
    state.SkipWithError("the picture did not decode whole");
    return;
  }
  std::uint32_t sink = 0;
  for (auto _ : state) {
    const pictbench::DecodeStats s = host.Decode(pic->file, pic->fileId);
    sink += s.checksum;
  }
  benchmark::DoNotOptimize(sink);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * want));
  state.counters["file_MB"] = static_cast<double>(pic->file.size()) / 1e6;
  // What the filter held while decoding, beyond its instance and wrapper.
  state.counters["stream_blocks"] = first.streamBlocks;
  state.counters["stream_bytes"] = static_cast<double>(first.streamBytes);
}

// The same lines, already decoded, copied row by row into one buffer the
// size of the filter's scan-line buffer and given to the host routine.
void MemcpyRows(benchmark::State& state, const BenchPicture* pic) {
  const std::size_t n = pic->lineBytes;
  const std::size_t total = static_cast<std::size_t>(pic->lines) * n;
  // Rows start at multiples of n from a page boundary and the line sits n/2
  // further on, so no row's loads alias the line's stores by page offset:
  // that would measure the cache's address matching rather than the copy.
  constexpr std::size_t kPage = 4096;
  std::vector<std::uint8_t> imageStore(total + kPage), lineStore(3u * n + 10u + 2 * kPage);
  auto pageAligned = [](std::vector<std::uint8_t>& v) {
    const auto a = reinterpret_cast<std::uintptr_t>(v.data());
    return v.data() + ((kPage - a % kPage) % kPage);
  };
  std::uint8_t* const image = pageAligned(imageStore);
  std::uint8_t* const line = pageAligned(lineStore) + (n / 2) % kPage;
  for (std::size_t i = 0; i < total; ++i) image[i] = static_cast<std::uint8_t>(i * 131u >> 3);
  std::uint32_t sink = 0;
  for (auto _ : state) {
    const std::uint8_t* src = image;
    for (std::uint32_t y = 0; y < pic->lines; ++y, src += n) {
      std::memcpy(line, src, n);
      benchmark::ClobberMemory();
      sink += pictbench::TouchLine(line, n);
    }
  }
  benchmark::DoNotOptimize(sink);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

// A small picture that once reached a slow path, decoded as its host
// stops; reported as time per decode.
void DecodeSlowPath(benchmark::State& state, const pictbench::SlowPathPicture* pic) {
  pictbench::BenchHost host;
  const pictbench::DecodeStats first = host.DecodeStopping(pic->file, pic->fileId, pic->stopEvery);
  if (first.open != 0 || (!first.sectionEnded && !first.bailedOut)) {
    state.SkipWithError("the picture did not decode to its section end or a bail-out");
    return;
  }
  std::uint32_t sink = 0;
  for (auto _ : state) sink += host.DecodeStopping(pic->file, pic->fileId, pic->stopEvery).checksum;
  benchmark::DoNotOptimize(sink);
  state.counters["file_bytes"] = static_cast<double>(pic->file.size());
  state.counters["lines"] = first.lines;
  state.counters["line_MB"] = static_cast<double>(first.lineBytes) / 1e6;
  state.counters["bailed_out"] = first.bailedOut ? 1 : 0;
}

// Collects each benchmark's CPU time per decode (the median when repeated)
// for the summary after the table. Rates are worked out from the times: the
// rate counters of aggregate runs are not final values.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) {
        failed_ = true;
        continue;
      }
      const bool aggregate = r.run_type == Run::RT_Aggregate;
      if (aggregate && r.aggregate_name != "median") continue;
      const double seconds = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      Entry& e = times_[r.run_name.function_name];
      if (aggregate) {
        e.median = seconds;
      } else {
        e.samples.push_back(seconds);
      }
    }
  }

  bool Failed() const { return failed_; }

  // Bytes per second for a benchmark that handles `bytes` per iteration.
  double Rate(const std::string& name, double bytes) const {
    const auto it = times_.find(name);
    if (it == times_.end()) return 0;
    double t = it->second.median;
    if (t <= 0) {
      std::vector<double> s = it->second.samples;
      if (s.empty()) return 0;
      std::sort(s.begin(), s.end());
      t = s[s.size() / 2];
    }
    return t > 0 ? bytes / t : 0;
  }

 private:
  struct Entry {
    double median = 0;
    std::vector<double> samples;
  };
  std::map<std::string, Entry> times_;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::uint16_t size = 2048;
  std::vector<std::string> files;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--size=", 7) == 0) {
      size = static_cast<std::uint16_t>(std::clamp(std::atoi(argv[i] + 7), 8, 8000));
      continue;
    }
    if (std::strncmp(argv[i], "--file=", 7) == 0) {
      files.emplace_back(argv[i] + 7);
      continue;
    }
    args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());

  std::vector<BenchPicture> pictures = pictbench::MakeBenchPictures(size, size);
  for (const std::string& fileArg : files) {
    BenchPicture p;
    if (!pictbench::LoadPictureFile(fileArg, &p)) {
      std::fprintf(stderr, "pictfilter_bench: cannot decode %s\n", fileArg.c_str());
      return 2;
    }
    pictures.push_back(std::move(p));
  }
  for (BenchPicture& p : pictures) {
    benchmark::RegisterBenchmark(("decode/" + p.name).c_str(), DecodePicture, &p)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("memcpy/" + p.name).c_str(), MemcpyRows, &p)->Unit(benchmark::kMillisecond);
  }
  const std::vector<pictbench::SlowPathPicture> slowPaths = pictbench::MakeSlowPathPictures();
  for (const pictbench::SlowPathPicture& p : slowPaths) {
    benchmark::RegisterBenchmark(("slow-path/" + p.name).c_str(), DecodeSlowPath, &p)->Unit(benchmark::kMillisecond);
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-24s %10s %10s %7s  %s\n", "picture", "decode", "memcpy", "ratio", "target");
  bool allMet = true;
  int pairs = 0;
  for (const BenchPicture& p : pictures) {
    const double bytes = static_cast<double>(p.lines) * p.lineBytes;
    const double dec = reporter.Rate("decode/" + p.name, bytes);
    const double cpy = reporter.Rate("memcpy/" + p.name, bytes);
    if (dec <= 0 || cpy <= 0) continue;  // filtered out
    ++pairs;
    const double ratio = dec / cpy;
    std::string target = "-";
    bool met = true;
    if (p.typicalPackBits) {
      met = dec >= kTypicalTarget;
      target = ">= 1 GB/s";
    } else if (p.worstPackBits) {
      met = dec >= kWorstTarget;
      target = ">= 0.5 GB/s";
    } else if (p.unpacked) {
      met = ratio >= kUnpackedRatioTarget;
      target = ">= 0.5 x memcpy";
    }
    if (target != "-") target += met ? "  met" : "  MISSED";
    allMet = allMet && met;
    std::printf("%-24s %7.2f GB/s %7.2f GB/s %6.2f  %s\n", p.name.c_str(), dec / kGB, cpy / kGB, ratio,
                target.c_str());
  }
  if (pairs == 0) {
    std::printf("no picture ran both its decode and its memcpy\n");
  } else {
    std::printf("%s\n", allMet ? "all targets met" : "some targets missed");
  }
  benchmark::Shutdown();
  // Missed targets are reported, not failed: figures depend on the machine.
  return reporter.Failed() ? 1 : 0;
}
