//===- ScaleOutBench.cpp - Sweep points in worker processes, shards -------===//
//
// Sweep/jobs:N   16 sweep points of the BER chain (RND_D M = 2 -> TINSERR
//                -> BER, each point exactly `symbols` symbols) run with
//                --jobs N through the same path as `zolsim run`; the
//                closing lines give each N's speed-up over --jobs 1 and the
//                cores this process may use.
// Shard          one tiny point (1000 symbols) run as a shard into a
//                folder: worker start, set-up, records and shard files.
// Merge/points:P P one-point shards merged (records read, put together,
//                registers built): divide by P for the cost per point.
//
// The default run is short (10^6 symbols per point). The reported figures:
//
//   ScaleOutBench --benchmark_filter='Sweep/.*symbols:100000000'
//   ScaleOutBench --benchmark_filter='Shard|Merge'
//
//===----------------------------------------------------------------------===//
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/Simulator.h"
#include "parallel/ScaleOut.h"
#include "parallel/WorkerPool.h"
#include "plugin/Plugin.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPoints = 16;

/// The BER chain with a meter sweep of `points` values of ERATE, each
/// point one trial block of `symbols` symbols.
std::string ChainText(int points, int64_t symbols) {
  std::string values;
  for (int i = 0; i < points; ++i)
    values += (i ? ", " : "") + std::to_string(100 + i);
  return "metadata: {format: 1}\n"
         "options: {_DRATE: 1e6, _BLKSZ: 1000, _SMPSYM: 1}\n"
         "variables: {r: 100}\n"
         "blocks:\n"
         "  - {id: SRC, type: RND_D, params: {M: 2, RSEED: 7}}\n"
         "  - {id: ERR, type: TINSERR, params: {ERATE: r}}\n"
         "  - id: MTR\n"
         "    type: BER\n"
         "    params: {VARNAME: '\"r\"', VALUES: [" +
         values + "], TBLKSZ: " + std::to_string(symbols) +
         ", MNERR: 1, MXTRL: 1}\n"
         "connections:\n"
         "  - [SRC, Random Digital Values, ERR, Input]\n"
         "  - [ERR, Output, MTR, Input Data]\n";
}

/// A fresh scratch folder, with the diagram in it.
fs::path Scratch(const std::string& name, const std::string& diagram) {
  fs::path dir = fs::temp_directory_path() /
                 ("zol-scaleout-bench-" + std::to_string(::getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "d.yaml") << diagram;
  return dir;
}

zol::engine::RunResult RunScaledOut(const fs::path& diagram,
                                    const zol::parallel::ScaleOutRequest& r) {
  zol::diagram::Diagram d = zol::diagram::LoadDiagram(diagram.string());
  zol::engine::RunOptions o;
  o.onText = [](const std::string&) {};
  o.onMessage = [](const zol::engine::Message&) {};
  std::string note;
  if (auto error = zol::parallel::PlanScaleOut(r, d, o, &note)) {
    zol::engine::RunResult bad;
    bad.status = zol::engine::RunStatus::DiagramError;
    bad.error = *error;
    return bad;
  }
  zol::engine::Simulator sim(std::move(d), o);
  return sim.Run();
}

std::map<int64_t, std::map<int, double>>& SweepSeconds() {
  static std::map<int64_t, std::map<int, double>> s;
  return s;
}

void Sweep(benchmark::State& state) {
  static zol::host::Plugin plugin;
  const int jobs = static_cast<int>(state.range(0));
  const int64_t symbols = state.range(1);
  fs::path dir = Scratch("sweep", ChainText(kPoints, symbols));
  zol::parallel::ScaleOutRequest r;
  r.jobs = jobs;
  r.diagramPath = (dir / "d.yaml").string();
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    zol::engine::RunResult res = RunScaledOut(dir / "d.yaml", r);
    total +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    ++runs;
    if (res.status != zol::engine::RunStatus::Ok) {
      state.SkipWithError(res.error.c_str());
      return;
    }
  }
  SweepSeconds()[symbols][jobs] = total / runs;
  state.counters["symbols_per_s"] =
      benchmark::Counter(static_cast<double>(symbols * kPoints),
                         benchmark::Counter::kIsIterationInvariantRate);
}

void Shard(benchmark::State& state) {
  static zol::host::Plugin plugin;
  fs::path dir = Scratch("shard", ChainText(kPoints, 1000));
  zol::parallel::ScaleOutRequest r;
  r.jobs = 1;
  r.points = "0";
  r.diagramPath = (dir / "d.yaml").string();
  r.out = (dir / "out").string();
  for (auto _ : state) {
    zol::engine::RunResult res = RunScaledOut(dir / "d.yaml", r);
    if (res.status != zol::engine::RunStatus::Ok) {
      state.SkipWithError(res.error.c_str());
      return;
    }
  }
}

void Merge(benchmark::State& state) {
  static zol::host::Plugin plugin;
  const int points = static_cast<int>(state.range(0));
  fs::path dir = Scratch("merge", ChainText(points, 1000));
  zol::parallel::ScaleOutRequest r;
  r.diagramPath = (dir / "d.yaml").string();
  std::vector<std::string> shards;
  for (int k = 0; k < points; ++k) {
    zol::parallel::ScaleOutRequest s = r;
    s.jobs = 1;
    s.points = std::to_string(k);
    s.out = (dir / std::to_string(k)).string();
    zol::engine::RunResult res = RunScaledOut(dir / "d.yaml", s);
    if (res.status != zol::engine::RunStatus::Ok) {
      state.SkipWithError(res.error.c_str());
      return;
    }
    shards.push_back(s.out);
  }
  r.mergeShards = shards;
  for (auto _ : state) {
    zol::engine::RunResult res = RunScaledOut(dir / "d.yaml", r);
    if (res.status != zol::engine::RunStatus::Ok) {
      state.SkipWithError(res.error.c_str());
      return;
    }
  }
  state.counters["per_point"] =
      benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
}

BENCHMARK(Sweep)
    ->ArgNames({"jobs", "symbols"})
    ->ArgsProduct({{1, 2, 4, 8, 16}, {1000000, 100000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(Shard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Merge)
    ->ArgName("points")
    ->Arg(16)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [symbols, byJobs] : SweepSeconds()) {
    auto one = byJobs.find(1);
    if (one == byJobs.end()) continue;
    for (const auto& [jobs, s] : byJobs)
      std::printf("%d points of %lld symbols, --jobs %d: %.2fx --jobs 1\n",
                  kPoints, static_cast<long long>(symbols), jobs,
                  one->second / s);
  }
  std::printf("cores this process may use: %d\n", zol::parallel::UsableCores());
  fs::remove_all(fs::temp_directory_path() /
                 ("zol-scaleout-bench-" + std::to_string(::getpid())));
}
