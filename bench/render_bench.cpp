// Benchmarks of the picture core, each beside the floor it cannot beat:
//   Render/N  RenderPath of path N (clear, sample, draw the lines)
//   Floor/N   the clear and the sampling alone, with no line drawn
//   Save      a whole picture's BMP file (FsReplaceFile of EncodeBmp), as
//             the save command and quorvile-render write it: the header, the pixels as they lie,
//             the safe replacement of an existing file (made durable)
//   Overwrite the plain overwrite of the same file with the same bytes:
//             open with O_TRUNC, two writes, close; no copy of the pixels
// After the usual table, a summary gives Render/N over Floor/N and Save over
// Overwrite, from the median CPU time of the repetitions, with the target,
// and how many of path 9's sin and cos calls take the accurate path.
// The files lie in /dev/shm where it can be written (else the temporary
// directory), so that the disk's flush time does not drown the rest.
// Repetitions run interleaved in random order, so that a change of machine
// load mid-run falls on a benchmark and its floor alike. Linux; needs Google
// Benchmark.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "export/bmp.h"
#include "paths/exact_math.h"
#include "paths/path_table.h"
#include "paths/picture.h"
#include "paths/render.h"
#include "platform/file_system.h"

namespace {

constexpr Colour kBackground = 0x000000;
constexpr Colour kDrawing = 0xFFFFFF;
constexpr double kRenderTarget = 1.5;  // path 9 against its floor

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

// A file name in a fresh directory, removed with it at exit.
std::string BenchFile() {
  static std::string dir;
  if (dir.empty()) {
    std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir) +
                          "/quorvile-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    dir = pattern;
    std::atexit([] { std::system(("rm -rf '" + dir + "'").c_str()); });
  }
  return dir + "/picture.bmp";
}

void Save(benchmark::State& state) {
  const auto picture = std::make_unique<Picture>();
  RenderPath(*picture, 9, kBackground, kDrawing);
  const std::string name = BenchFile();
  BmpHeader header;
  const BmpFile file = EncodeBmp(*picture, header);
  if (name.empty() || !FsReplaceFile(name, file, nullptr)) {
    state.SkipWithError("cannot write the picture");
    return;
  }
  for (auto _ : state) {
    if (!FsReplaceFile(name, file, nullptr)) {
      state.SkipWithError("cannot write the picture");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBmpFileBytes);
}

void Overwrite(benchmark::State& state) {
  const auto picture = std::make_unique<Picture>();
  RenderPath(*picture, 9, kBackground, kDrawing);
  const std::string name = BenchFile();
  BmpHeader header;
  const BmpFile file = EncodeBmp(*picture, header);
  for (auto _ : state) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool written = fd >= 0;
    for (const auto& run : file) {
      written = written && write(fd, run.data(), run.size()) == static_cast<ssize_t>(run.size());
    }
    if (fd >= 0) close(fd);
    if (!written) {
      state.SkipWithError("cannot write the picture");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBmpFileBytes);
}

BENCHMARK(Render)->DenseRange(kFirstPath, kLastPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor)->DenseRange(kFirstPath, kLastPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(Save)->Unit(benchmark::kMicrosecond);
BENCHMARK(Overwrite)->Unit(benchmark::kMicrosecond);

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
  PrintRatio("save", reporter.Seconds("Save"), reporter.Seconds("Overwrite"), 0);
  // How many of path 9's sin and cos calls (5 a point) leave the fast path:
  // the same ones in every render.
  const ExactMathFallThroughs before = ExactMathFallThroughCounts();
  ForEachPosition(*FindPath(9), [](PathPosition p) { benchmark::DoNotOptimize(p); });
  const ExactMathFallThroughs after = ExactMathFallThroughCounts();
  std::printf("path 9: %llu sin and %llu cos calls of its 15,710 take the accurate path\n",
              static_cast<unsigned long long>(after.sin - before.sin),
              static_cast<unsigned long long>(after.cos - before.cos));
  return 0;
}
