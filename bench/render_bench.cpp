// Benchmarks of the picture core, each beside the floor it cannot beat:
//   Render/N  RenderPath of path N (clear, sample, draw the lines)
//   Floor/N   the clear and the sampling alone, with no line drawn
//   Encode    EncodeBmp of a whole picture
//   Copy      one memcpy of the 921,600 pixel bytes
// After the usual table, a summary gives Render/N over Floor/N and Encode
// over Copy, from the median CPU time of the repetitions, with the targets.
// Repetitions run interleaved in random order, so that a change of machine
// load mid-run falls on a benchmark and its floor alike. Linux; needs Google
// Benchmark.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "export/bmp.h"
#include "paths/path_table.h"
#include "paths/picture.h"
#include "paths/render.h"

namespace {

constexpr Colour kBackground = 0x000000;
constexpr Colour kDrawing = 0xFFFFFF;
constexpr double kRenderTarget = 1.5;  // path 9 against its floor
constexpr double kEncodeTarget = 1.2;  // EncodeBmp against the copy

void Render(benchmark::State& state) {
  const auto picture = std::make_unique<Picture>();
  const PathId id = static_cast<PathId>(state.range(0));
  for (auto _ : state) {
    RenderPath(*picture, id, kBackground, kDrawing);
    benchmark::DoNotOptimize(picture->bgr.data());
    benchmark::ClobberMemory();
  }
}

// What any renderer must do: clear all 307,200 pixels and evaluate every
// sample point. Only the lines are missing.
void Floor(benchmark::State& state) {
  const auto picture = std::make_unique<Picture>();
  const PathDefinition path = *FindPath(static_cast<PathId>(state.range(0)));
  for (auto _ : state) {
    FillRect(*picture, 0, 0, kPictureWidth, kPictureHeight, kBackground);
    ForEachPoint(path, [](PathPoint p) { benchmark::DoNotOptimize(p); });
    benchmark::DoNotOptimize(picture->bgr.data());
    benchmark::ClobberMemory();
  }
}

void Encode(benchmark::State& state) {
  const auto picture = std::make_unique<Picture>();
  const auto file = std::make_unique<BmpFile>();
  RenderPath(*picture, 9, kBackground, kDrawing);
  for (auto _ : state) {
    EncodeBmp(*picture, *file);
    benchmark::DoNotOptimize(file->data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBmpFileBytes);
}

void Copy(benchmark::State& state) {
  const auto from = std::make_unique<Picture>();
  const auto to = std::make_unique<Picture>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(from->bgr.data());
    std::memcpy(to->bgr.data(), from->bgr.data(), kPictureBytes);
    benchmark::DoNotOptimize(to->bgr.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPictureBytes);
}

BENCHMARK(Render)->DenseRange(kFirstPath, kLastPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor)->DenseRange(kFirstPath, kLastPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(Encode)->Unit(benchmark::kMicrosecond);
BENCHMARK(Copy)->Unit(benchmark::kMicrosecond);

// The console table as usual, keeping each benchmark's CPU time per
// iteration (seconds): the median aggregate when there are repetitions,
// else the single run.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  explicit SummaryReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations == 0) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      (median ? medians_ : singles_)[name] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The time of the named benchmark, or 0 when it did not run.
  double Seconds(const std::string& name) const {
    for (const auto* table : {&medians_, &singles_}) {
      const auto it = table->find(name);
      if (it != table->end()) return it->second;
    }
    return 0;
  }

 private:
  std::map<std::string, double> medians_, singles_;
};

void PrintRatio(const char* label, double time, double floor, double target) {
  if (time == 0 || floor == 0) return;
  std::printf("%-10s %9.1f us  floor %9.1f us  ratio %5.2f", label, time * 1e6, floor * 1e6,
              time / floor);
  if (target > 0)
    std::printf("  (target %.1f: %s)", target, time / floor <= target ? "met" : "MISSED");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults first, so that the same flags given on the command line win.
  std::vector<char*> args = {argv[0]};
  char repetitions[] = "--benchmark_repetitions=9";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.end(), {repetitions, interleaving, aggregates});
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);  // argv[argc], as for main
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  SummaryReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nratios (median CPU time per run)\n");
  for (PathId id = kFirstPath; id <= kLastPath; ++id) {
    const std::string n = std::to_string(id);
    PrintRatio(("path " + n).c_str(), reporter.Seconds("Render/" + n),
               reporter.Seconds("Floor/" + n), id == 9 ? kRenderTarget : 0);
  }
  PrintRatio("encode", reporter.Seconds("Encode"), reporter.Seconds("Copy"), kEncodeTarget);
  return 0;
}
