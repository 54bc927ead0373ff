// Benchmarks of the two new formats, per path:
//   Png/N    EncodePng of the rendered picture (the codec alone, into memory)
//   Index/N  IndexPicture alone, the palette and 1-bit rows EncodePng starts with
//   Svg/N    SvgPicture of the path (sampling, printing, the distinctness check)
// Each reports the file's size in bytes as the counter "bytes". Needs Google
// Benchmark; run through bench/run.sh or build-bench/bench/quorvile_format_bench.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "export/png_palette.h"
#include "export/svg.h"
#include "paths/render.h"
#include "platform/png.h"

namespace {

void Png(benchmark::State& state) {
  const auto picture = std::make_unique<Picture>();
  RenderPath(*picture, static_cast<PathId>(state.range(0)), kStartBackground, kStartDrawing);
  std::vector<uint8_t> png;
  for (auto _ : state) {
    EncodePng(*picture, png, nullptr);
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(png.size());
}

void Index(benchmark::State& state) {
  const auto picture = std::make_unique<Picture>();
  RenderPath(*picture, static_cast<PathId>(state.range(0)), kStartBackground, kStartDrawing);
  const auto indexed = std::make_unique<PngIndexed>();
  for (auto _ : state) {
    IndexPicture(*picture, *indexed);
    benchmark::DoNotOptimize(indexed->bits);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPictureWidth *
                          kPictureHeight * 3);
}

void Svg(benchmark::State& state) {
  std::string svg;
  for (auto _ : state) {
    svg = SvgPicture(static_cast<PathId>(state.range(0)), kStartBackground, kStartDrawing);
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["bytes"] = static_cast<double>(svg.size());
}

BENCHMARK(Png)->DenseRange(kFirstPath, kLastPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(Index)->DenseRange(kFirstPath, kLastPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(Svg)->DenseRange(kFirstPath, kLastPath)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
