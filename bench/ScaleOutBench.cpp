//===- ScaleOutBench.cpp - Sweep points in worker processes, shards -------===//
//
// Sweep/jobs:N        16 sweep points of the BER chain (RND_D M = 2 ->
//                     TINSERR -> BER, each point exactly `symbols` symbols)
//                     run with --jobs N through the same path as
//                     `zolsim run`.
// Independent/processes:N
//                     what the machine allows: N processes started at once,
//                     each running one point of the same chain on its own
//                     (as N separate `zolsim run --jobs 1`). N x the time of
//                     one alone over the time of N together is the best
//                     speed-up N workers can have here: cores slow down
//                     when they all run.
// Shard               one tiny point (1000 symbols) run as a shard into a
//                     folder: worker start, set-up, records and shard files.
// Merge/points:P      P one-point shards merged (records read, put
//                     together, registers built): divide by P for the cost
//                     per point.
//
// The two sweep cases alternate, N by N, so that a change in the machine's
// load hits both; the closing table sets each --jobs N against the ceiling
// for N, with the load average before and after. The default run is short
// (10^6 symbols per point). The reported figures:
//
//   ScaleOutBench --benchmark_filter=symbols:100000000/ --benchmark_repetitions=3
//   ScaleOutBench --benchmark_filter='Shard|Merge'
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

void Independent(benchmark::State& state, int processes, int64_t symbols) {
  static zol::host::Plugin plugin;
  fs::path dir = Scratch("independent", ChainText(1, symbols));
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
    Seconds()["independent"][symbols][processes].push_back(Since(start));
    Seconds()["independent cpu"][symbols][processes].push_back(CpuSeconds() -
                                                               cpu);
    if (!ok) {
      state.SkipWithError("an independent run failed");
      return;
    }
  }
  state.counters["symbols_per_s"] =
      benchmark::Counter(static_cast<double>(symbols * processes),
                         benchmark::Counter::kIsIterationInvariantRate);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

/// Each --jobs N against --jobs 1, and against the ceiling the machine
/// gives N independent processes (medians of the repetitions). The
/// processor time per point tells work we add (it grows with N) from cores
/// that are slower or busy (the wall-clock time grows, the processor time
/// does not).
void PrintSummary() {
  for (const auto& [symbols, byJobs] : Seconds()["jobs"]) {
    auto one = byJobs.find(1);
    if (one == byJobs.end()) continue;
    auto& alone = Seconds()["independent"][symbols];
    auto& jobsCpu = Seconds()["jobs cpu"][symbols];
    auto& aloneCpu = Seconds()["independent cpu"][symbols];
    auto single = alone.find(1);
    std::printf(
        "\n%d points of %lld symbols (median of %zu runs each)\n"
        "%6s %9s %9s %10s | %13s %9s %9s %10s | %9s\n",
        kPoints, static_cast<long long>(symbols), one->second.size(), "--jobs",
        "wall", "speed-up", "cpu/point", "N independent", "wall", "ceiling",
        "cpu/point", "of ceil.");
    for (const auto& [jobs, times] : byJobs) {
      const double t = Median(times);
      std::printf("%6d %7.0fms %8.2fx %8.0fms |", jobs, t * 1e3,
                  Median(one->second) / t,
                  Median(jobsCpu[jobs]) / kPoints * 1e3);
      auto together = alone.find(jobs);
      if (single != alone.end() && together != alone.end()) {
        const double ceiling =
            jobs * Median(single->second) / Median(together->second);
        std::printf(" %13d %7.0fms %8.2fx %8.0fms | %8.0f%%", jobs,
                    Median(together->second) * 1e3, ceiling,
                    Median(aloneCpu[jobs]) / jobs * 1e3,
                    100.0 * Median(one->second) / t / ceiling);
      }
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
      const std::string tail =
          std::to_string(n) + "/symbols:" + std::to_string(symbols);
      benchmark::RegisterBenchmark(("Sweep/jobs:" + tail).c_str(), Sweep, n,
                                   symbols)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1);
      benchmark::RegisterBenchmark(("Independent/processes:" + tail).c_str(),
                                   Independent, n, symbols)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1);
    }
  LoadBefore() = LoadAverage();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  fs::remove_all(fs::temp_directory_path() /
                 ("zol-scaleout-bench-" + std::to_string(::getpid())));
}
