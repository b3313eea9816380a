//===- MatlabBench.cpp - What a pass through Octave costs -----------------===//
//
// Three ways of moving 1 x 1000 doubles into Octave, running out=in; and
// reading them back, in one run:
//   BM_OctaveAlone       a bare octave-cli loop on two pipes: read the
//                        doubles, eval('out=in;'), write them (one round trip)
//   BM_ExecuterPass      the MATLAB blocks' exchange: PutFullMatrix,
//                        Execute, GetFullMatrix through the automation server
//   BM_MatlabBlockPass   whole passes of RND_D -> MATLAB (RUNCMD out=in;) ->
//                        BER through the engine, 1000 symbols each
// The blocks' goal is at most twice Octave's own cost. Besides the wall
// time each reports octave_cpu_us, the CPU time of the Octave children per
// iteration, which a loaded machine disturbs less.
//
//===----------------------------------------------------------------------===//
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Simulator.h"
#include "matlab/KMATLABExecuter.h"
#include "plugin/Plugin.h"

namespace {

constexpr int kSamples = 1000;

void WriteAll(int fd, const void* data, size_t n) {
  auto* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t k = write(fd, p, n);
    if (k <= 0) std::abort();
    p += k;
    n -= static_cast<size_t>(k);
  }
}

void ReadAll(int fd, void* data, size_t n) {
  auto* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t k = read(fd, p, n);
    if (k <= 0) std::abort();
    p += k;
    n -= static_cast<size_t>(k);
  }
}

/// User and system CPU seconds of this process's live children.
double ChildCpuSeconds() {
  double ticks = 0;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream children(task.path() / "children");
    for (pid_t pid; children >> pid;) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      // Fields after the parenthesised name; utime and stime are the 12th
      // and 13th of them.
      std::istringstream rest(line.substr(line.rfind(')') + 2));
      std::string field;
      for (int i = 0; i < 11; ++i) rest >> field;
      double utime = 0, stime = 0;
      rest >> utime >> stime;
      ticks += utime + stime;
    }
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/// Runs `body` for each iteration and reports the children's CPU time.
template <typename Body>
void Timed(benchmark::State& state, Body body) {
  const double before = ChildCpuSeconds();
  for (auto _ : state) body();
  state.counters["octave_cpu_us"] =
      (ChildCpuSeconds() - before) * 1e6 /
      static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

void BM_OctaveAlone(benchmark::State& state) {
  const char* script =
      "fin = fopen('/dev/fd/3', 'r'); fout = fopen('/dev/fd/4', 'w');"
      "fwrite(fout, 0, 'double'); fflush(fout);"
      "while true, in = fread(fin, [1 1000], 'double');"
      "if numel(in) < 1000, break; end;"
      "evalin('base', 'out=in;'); fwrite(fout, in, 'double'); fflush(fout);"
      "end";
  int request[2], reply[2];
  if (pipe(request) || pipe(reply)) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(request[0], 3);
    dup2(reply[1], 4);
    execlp("octave-cli", "octave-cli", "--quiet", "--no-history", "--eval",
           script, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(request[0]);
  close(reply[1]);
  double ready;
  ReadAll(reply[0], &ready, sizeof ready);
  std::vector<double> data(kSamples, 0.5), back(kSamples);
  Timed(state, [&] {
    WriteAll(request[1], data.data(), kSamples * sizeof(double));
    ReadAll(reply[0], back.data(), kSamples * sizeof(double));
  });
  close(request[1]);
  close(reply[0]);
  waitpid(pid, nullptr, 0);
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_OctaveAlone)->Unit(benchmark::kMicrosecond);

void BM_ExecuterPass(benchmark::State& state) {
  KMATLABExecuter executer;
  std::string error;
  if (!executer.Setup(L"out=in;", 1, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  KMATLABMatrixEntry* in = executer.AddInput(L"in", L"", 1, 1, kSamples);
  executer.AddOutput(L"out", L"", 1);
  in->Lock();
  for (int i = 0; i < kSamples; ++i) in->Write(0, i, 0.5);
  Timed(state, [&] {
    if (!executer.Execute(error)) state.SkipWithError(error.c_str());
  });
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ExecuterPass)->Unit(benchmark::kMicrosecond);

void BM_MatlabBlockPass(benchmark::State& state) {
  static zol::host::Plugin plugin(zol::host::Plugin::DefaultPath());
  const int64_t passes = 200;
  auto run = [&]() {
    zol::engine::DiagramBuilder b;
    b.Option("_BLKSZ", std::to_string(kSamples));
    b.Option("_DRATE", "1e6");
    b.Block("S", "RND_D", {{"M", "2"}, {"RSEED", "1"}});
    b.Block("M", "MATLAB", {{"RUNCMD", "\"out=in;\""}});
    b.Block("B", "BER",
            {{"SWPVAR", "0"},
             {"DETACT", "2"},
             {"MNERR", "1"},
             {"TBLKSZ", "1000"},
             {"MXTRL", std::to_string(passes)},
             {"NERRACT", "2"}});
    b.Connect("S", "0", "M", "0");
    b.Connect("M", "1", "B", "Input Data");
    zol::engine::Simulator sim(b.Build());
    return sim.Run();
  };
  // The first run starts Octave.
  zol::engine::RunResult r = run();
  for (auto _ : state) {
    r = run();
    if (r.status != zol::engine::RunStatus::Ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * passes * kSamples);
}
BENCHMARK(BM_MatlabBlockPass)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
