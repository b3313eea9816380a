//===- ScaleOutBench.cpp - Sweep points in worker processes, shards -------===//
//
// Sweep/jobs:N        16 sweep points of the BER chain (RND_D M = 2 ->
//                     TINSERR -> BER, each point exactly `symbols` symbols)
//                     run with --jobs N through the same path as
//                     `zolsim run`.
// Independent/processes:N/points:P
//                     what the machine allows: N processes started at once,
//                     each running P points of the same chain on its own
//                     (as N separate `zolsim run --jobs 1`). With P = 1, N x
//                     the time of one alone over the time of N together is
//                     the best speed-up N cores give here (cores slow down
//                     when they all run); with P = 16/N (the sweep split by
//                     hand, the same work as --jobs N) its time over that
//                     of --jobs N is the share of the machine --jobs gets.
// Shard               one tiny point (1000 symbols) run as a shard into a
//                     folder: worker start, set-up, records and shard files.
// Merge/points:P      P one-point shards merged (records read, put
//                     together, registers built): divide by P for the cost
//                     per point.
//
// The cases alternate, N by N, so that a change in the machine's load hits
// them alike; the closing table sets each --jobs N against both, with the
// load average before and after. The default run is short
// (10^6 symbols per point). The reported figures:
//
//   ScaleOutBench --benchmark_filter=symbols:100000000/
//   --benchmark_repetitions=3 ScaleOutBench --benchmark_filter='Shard|Merge'
//
//===----------------------------------------------------------------------===//
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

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

/// Seconds per run, by case ("jobs", "independent" and their processor
/// time, "jobs cpu", "independent cpu"), symbols and N; one entry per
/// repetition.
using Times = std::map<int64_t, std::map<int, std::vector<double>>>;
std::map<std::string, Times>& Seconds() {
  static std::map<std::string, Times> s;
  return s;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::string& LoadBefore() {
  static std::string s;
  return s;
}

/// Processor seconds this process and its reaped children have used.
double CpuSeconds() {
  double t = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    ::getrusage(who, &u);
    t += u.ru_utime.tv_sec + u.ru_stime.tv_sec +
         1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  }
  return t;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

void Sweep(benchmark::State& state, int jobs, int64_t symbols) {
  static zol::host::Plugin plugin;
  fs::path dir = Scratch("sweep", ChainText(kPoints, symbols));
  zol::parallel::ScaleOutRequest r;
  r.jobs = jobs;
  r.diagramPath = (dir / "d.yaml").string();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    zol::engine::RunResult res = RunScaledOut(dir / "d.yaml", r);
    Seconds()["jobs"][symbols][jobs].push_back(Since(start));
    Seconds()["jobs cpu"][symbols][jobs].push_back(CpuSeconds() - cpu);
    if (res.status != zol::engine::RunStatus::Ok) {
      state.SkipWithError(res.error.c_str());
      return;
    }
  }
  state.counters["symbols_per_s"] =
      benchmark::Counter(static_cast<double>(symbols * kPoints),
                         benchmark::Counter::kIsIterationInvariantRate);
}

/// `processes` processes started at once, each running `each` points of
/// the chain on its own (as separate `zolsim run --jobs 1`).
void Independent(benchmark::State& state, int processes, int each,
                 int64_t symbols) {
  static zol::host::Plugin plugin;
  fs::path dir = Scratch("independent", ChainText(each, symbols));
  zol::parallel::ScaleOutRequest r;
  r.jobs = 1;
  r.diagramPath = (dir / "d.yaml").string();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
      std::fflush(nullptr);
      pid_t pid = ::fork();
      if (pid == 0) {
        zol::engine::RunResult res = RunScaledOut(dir / "d.yaml", r);
        ::_exit(res.status == zol::engine::RunStatus::Ok ? 0 : 1);
      }
      if (pid > 0) children.push_back(pid);
    }
    bool ok = static_cast<int>(children.size()) == processes;
    for (pid_t c : children) {
      int status = 0;
      ::waitpid(c, &status, 0);
      ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    const double wall = Since(start), used = CpuSeconds() - cpu;
    // One point each for 16 processes is also the sweep split by hand.
    std::vector<std::string> kinds;
    if (each == 1) kinds.push_back("one point");
    if (processes * each == kPoints) kinds.push_back("split");
    for (const std::string& k : kinds) {
      Seconds()[k][symbols][processes].push_back(wall);
      Seconds()[k + " cpu"][symbols][processes].push_back(used /
                                                          (processes * each));
    }
    if (!ok) {
      state.SkipWithError("an independent run failed");
      return;
    }
  }
  state.counters["symbols_per_s"] =
      benchmark::Counter(static_cast<double>(symbols * processes * each),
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

BENCHMARK(Shard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Merge)
    ->ArgName("points")
    ->Arg(16)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

/// Each --jobs N against --jobs 1 and against what the machine gives N
/// independent processes (medians of the repetitions): one point each (the
/// best speed-up of N cores: N x one alone over N together), and the 16
/// points split by hand over N processes (the same work as --jobs N: its
/// time over that of --jobs N is the share of the machine --jobs gets).
/// The processor time per point tells work we add (it would grow against
/// the split's) from cores that are slower or busy (the wall-clock time
/// grows, the processor time less).
void PrintSummary() {
  for (const auto& [symbols, byJobs] : Seconds()["jobs"]) {
    auto one = byJobs.find(1);
    if (one == byJobs.end()) continue;
    auto& jobsCpu = Seconds()["jobs cpu"][symbols];
    auto& single = Seconds()["one point"][symbols];
    auto& split = Seconds()["split"][symbols];
    auto& splitCpu = Seconds()["split cpu"][symbols];
    std::printf(
        "\n%d points of %lld symbols (median of %zu runs each)\n"
        "%32s | %-18s | %-26s |\n"
        "%6s %8s %8s %7s | %8s %9s | %8s %8s %7s | %9s\n",
        kPoints, static_cast<long long>(symbols), one->second.size(),
        "--jobs N", "N x one point", "N x 16/N points (split)", "N", "wall",
        "speed-up", "cpu/pt", "wall", "ceiling", "wall", "speed-up", "cpu/pt",
        "of split");
    auto at = [](auto& m, int n) {
      auto it = m.find(n);
      return it == m.end() ? 0.0 : Median(it->second);
    };
    for (const auto& [n, times] : byJobs) {
      const double t = Median(times);
      std::printf("%6d %6.0fms %7.2fx %5.0fms |", n, t * 1e3,
                  Median(one->second) / t, at(jobsCpu, n) / kPoints * 1e3);
      if (at(single, 1) > 0 && at(single, n) > 0)
        std::printf(" %6.0fms %8.2fx |", at(single, n) * 1e3,
                    n * at(single, 1) / at(single, n));
      else
        std::printf(" %18s |", "");
      if (at(split, 1) > 0 && at(split, n) > 0)
        std::printf(" %6.0fms %7.2fx %5.0fms | %8.0f%%", at(split, n) * 1e3,
                    at(split, 1) / at(split, n), at(splitCpu, n) * 1e3,
                    100.0 * at(split, n) / t);
      std::printf("\n");
    }
  }
  std::printf(
      "cores this process may use: %d; load average %s before, %s after\n",
      zol::parallel::UsableCores(), LoadBefore().c_str(),
      LoadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // --jobs N and N independent processes alternate, N by N.
  for (int64_t symbols : {1000000, 100000000})
    for (int n : {1, 2, 4, 8, 16}) {
      const std::string tail = "/symbols:" + std::to_string(symbols);
      benchmark::RegisterBenchmark(
          ("Sweep/jobs:" + std::to_string(n) + tail).c_str(), Sweep, n, symbols)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1);
      for (int each : std::set<int>{1, kPoints / n}) {
        benchmark::RegisterBenchmark(
            ("Independent/processes:" + std::to_string(n) +
             "/points:" + std::to_string(each) + tail)
                .c_str(),
            Independent, n, each, symbols)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
      }
    }
  LoadBefore() = LoadAverage();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  fs::remove_all(fs::temp_directory_path() /
                 ("zol-scaleout-bench-" + std::to_string(::getpid())));
}
