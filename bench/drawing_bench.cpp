// Drawing in-process: a corpus picture parsed once, then RenderPicture in
// the loop, at 1x and 8x. Without the shared corpus each case is skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "render/model/picture_parser.h"
#include "render/raster/picture_player.h"

namespace {

std::string CorpusReal() {
  if (const char* env = std::getenv("PICTFILTER_CORPUS_DIR"); env != nullptr && *env != '\0') {
    return std::string(env) + "/real/";
  }
  return std::string(PICTFILTER_CORPUS_DIR) + "/real/";
}

struct Parsed {
  std::vector<std::uint8_t> bytes;  // the picture points into them
  pictrender::Picture picture;
  bool ok = false;
};

const Parsed& Load(const std::string& file) {
  static std::vector<std::pair<std::string, std::unique_ptr<Parsed>>> cache;
  for (const auto& [name, p] : cache) {
    if (name == file) return *p;
  }
  auto p = std::make_unique<Parsed>();
  std::ifstream in(CorpusReal() + file, std::ios::binary);
  p->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::string error;
  p->ok = !p->bytes.empty() &&
          pictrender::ParsePicture(p->bytes.data(), p->bytes.size(), pictrender::InputKind::kAuto,
                                   pictrender::ParseLimits{}, &p->picture, &error) == pictrender::ParseStatus::kOk;
  cache.emplace_back(file, std::move(p));
  return *cache.back().second;
}

void BM_Draw(benchmark::State& state, const char* file) {
  const Parsed& p = Load(file);
  if (!p.ok) {
    state.SkipWithError("corpus picture not found or not parsed");
    return;
  }
  pictrender::RenderOptions options;
  options.scale.scale = static_cast<double>(state.range(0));
  std::int64_t pixels = 0;
  for (auto _ : state) {
    pictrender::RenderOutcome out = pictrender::RenderPicture(p.picture, options);
    benchmark::DoNotOptimize(out.canvas.pixels.data());
    pixels = std::int64_t{out.canvas.width} * out.canvas.height;
  }
  state.counters["pixels"] = static_cast<double>(pixels);
  // Seconds per canvas pixel: constant when drawing scales with the pixels.
  state.counters["s_per_pixel"] = benchmark::Counter(
      static_cast<double>(pixels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#define DRAWING(name, file) \
  BENCHMARK_CAPTURE(BM_Draw, name, file)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()

DRAWING(tm_5, "tm_5.pict");
DRAWING(LogoTigresVolants, "qdv_LogoTigresVolants.pict");
DRAWING(AlbumWorldMap, "qdv_AlbumWorldMap.pict");
DRAWING(CarteRingstadt, "qdv_CarteRingstadt.pict");
DRAWING(tm_carte, "tm_carte.pict");

}  // namespace

BENCHMARK_MAIN();
