//===- SourceBench.cpp - Data and random sources through the engine -------===//
//
// Samples per second of two sources run by the real engine with the real
// plug-in, each into a sink, against hand-written loops doing the same work
// in the same program:
//
//   Replay   SRC_R replaying a vector of 100000 values, 10000 samples per
//            pass; the hand loop copies the vector cyclically into a block
//            and hands the block to a consumer.
//   Uniform  RND_R drawing uniform reals in [-1, 1) from the Wichmann-Hill
//            generator (RSEED {7}), 10000 per pass; the hand loop draws
//            lower + u (upper - lower) from KWHRandomGenerator into a block
//            and hands it on.
//
// The sink is PROPVIEW with its output left open (and its listings
// switched off): it reads every waiting sample and drops it. The hand
// loops' consumer copies each block into a buffer of its own, as the sink
// reads it into its chunk. A run ends at STOP_TIME, after the given
// number of samples (1 MHz sampling); every run checks the number of
// passes it made. The program ends with each chain's speed relative to its
// hand loop, for the whole run and for its sweep point alone (the passes
// with the point's start, without loading the diagram, in which the host
// reads the 100000 values of SRC_R's vector).
//
// The default run is short (10^7 samples). The reported figures use 10^8:
//
//   SourceBench --benchmark_filter=samples:100000000/
//
//===----------------------------------------------------------------------===//
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/Simulator.h"
#include "plugin/Plugin.h"
#include "random/KWHRandomGenerator.h"

namespace {

constexpr int32_t kPerPass = 10000;      // samples per pass
constexpr int32_t kVectorSize = 100000;  // values SRC_R replays
constexpr int32_t kSeed = 7;             // RSEED of RND_R

/// Value i of the replayed vector.
double VectorValue(int32_t i) { return (i % 1000) * 0.001 - 0.5; }

std::string VectorText() {
  std::string text = "{";
  for (int32_t i = 0; i < kVectorSize; ++i) {
    if (i) text += ",";
    text += std::to_string(VectorValue(i));
  }
  return text + "}";
}

/// Speeds measured in this run, for the closing comparison.
struct Tally {
  int64_t samples = 0;
  double seconds = 0.0;
};
std::map<std::string, Tally>& Tallies() {
  static std::map<std::string, Tally> tallies;
  return tallies;
}

void Record(benchmark::State& state, const std::string& name, int64_t samples,
            double seconds) {
  Tally& t = Tallies()[name + "/samples:" + std::to_string(samples)];
  t.samples += samples;
  t.seconds += seconds;
  state.counters["samples_per_s"] =
      benchmark::Counter(static_cast<double>(samples),
                         benchmark::Counter::kIsIterationInvariantRate);
}

// --- The framework chains ---------------------------------------------------

zol::diagram::Diagram ChainDiagram(bool replay, int64_t samples) {
  zol::engine::DiagramBuilder b;
  // The run ends once `samples` samples of 1 us have left the source.
  b.Option("STOP_TIME", std::to_string(samples * 1e-6 - 0.5e-6));
  if (replay)
    b.Block("SRC", "SRC_R",
            {{"VAL", VectorText()},
             {"SMPFRQ", "1e6"},
             {"SMPSYM", "1"},
             {"BLKSZ", std::to_string(kPerPass)}});
  else
    b.Block("SRC", "RND_R",
            {{"RSEED", std::to_string(kSeed)},
             {"SMPFRQ", "1e6"},
             {"SMPSYM", "1"},
             {"BLKSZ", std::to_string(kPerPass)}});
  b.Block("SINK", "PROPVIEW", {{"ENABLE", "1"}});
  b.Connect("SRC", replay ? "Output" : "Random Values", "SINK", "Input Signal");
  return b.Build();
}

[[gnu::noinline]] zol::engine::RunResult RunChain(zol::engine::Simulator& sim) {
  return sim.Run();
}

/// The whole run, and its sweep point alone: from the engine's start of
/// the point (after loading, parameters and the set-up propagations, in
/// which the host reads the 100000 values of SRC_R's vector) to its end.
void Chain(benchmark::State& state, bool replay, const char* name) {
  static zol::host::Plugin plugin;
  const int64_t samples = state.range(0);
  const zol::diagram::Diagram d = ChainDiagram(replay, samples);
  using Clock = std::chrono::steady_clock;
  Clock::time_point pointStart, pointEnd;
  zol::engine::RunOptions options;
  options.onText = [](const std::string&) {};
  options.runPoint = [&](const zol::engine::PointStart&) {
    pointStart = Clock::now();
    return true;
  };
  options.onPointEnd = [&](const zol::engine::PointEnd&) {
    pointEnd = Clock::now();
  };
  for (auto _ : state) {
    zol::engine::Simulator sim(d, options);
    const auto start = Clock::now();
    const zol::engine::RunResult r = RunChain(sim);
    const std::chrono::duration<double> whole = Clock::now() - start;
    if (r.status != zol::engine::RunStatus::Ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    const uint64_t passes = static_cast<uint64_t>(samples / kPerPass);
    if (r.passes != passes) {
      const std::string why = std::to_string(r.passes) + " passes, expected " +
                              std::to_string(passes);
      state.SkipWithError(why.c_str());
      return;
    }
    Record(state, name, samples, whole.count());
    Tally& point = Tallies()[std::string(name) +
                             " point only/samples:" + std::to_string(samples)];
    point.samples += samples;
    point.seconds +=
        std::chrono::duration<double>(pointEnd - pointStart).count();
  }
}

void ReplayChain(benchmark::State& s) { Chain(s, true, "Replay/chain"); }
void UniformChain(benchmark::State& s) { Chain(s, false, "Uniform/chain"); }

// --- Hand-written loops
// -------------------------------------------------------

/// The consumer: takes the block over into a buffer of its own, as the
/// sink reads it into its chunk, and keeps one value of it.
[[gnu::noinline]] double Consume(const double* block, int32_t n) {
  static std::vector<double> chunk(kPerPass);
  std::memcpy(chunk.data(), block, n * sizeof(double));
  benchmark::DoNotOptimize(chunk.data());
  return chunk[n - 1];
}

[[gnu::noinline]] double ReplayLoop(const std::vector<double>& values,
                                    int64_t samples) {
  std::vector<double> block(kPerPass);
  size_t position = 0;
  double sum = 0.0;
  for (int64_t done = 0; done < samples; done += kPerPass) {
    for (size_t filled = 0; filled < block.size();) {
      if (position >= values.size()) position = 0;
      const size_t n =
          std::min(block.size() - filled, values.size() - position);
      std::memcpy(block.data() + filled, values.data() + position,
                  n * sizeof(double));
      filled += n;
      position += n;
    }
    sum += Consume(block.data(), kPerPass);
  }
  return sum;
}

[[gnu::noinline]] double UniformLoop(int64_t samples) {
  KWHRandomGenerator g{kSeed, 0, 0, 0};
  const double lower = -1.0, span = 2.0;
  std::vector<double> block(kPerPass);
  double sum = 0.0;
  for (int64_t done = 0; done < samples; done += kPerPass) {
    for (int32_t i = 0; i < kPerPass; ++i) block[i] = lower + g.Next() * span;
    sum += Consume(block.data(), kPerPass);
  }
  return sum;
}

void Hand(benchmark::State& state, bool replay, const char* name) {
  const int64_t samples = state.range(0);
  std::vector<double> values(kVectorSize);
  for (int32_t i = 0; i < kVectorSize; ++i) values[i] = VectorValue(i);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double sum =
        replay ? ReplayLoop(values, samples) : UniformLoop(samples);
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(sum);
    Record(state, name, samples, took.count());
  }
}

void ReplayHand(benchmark::State& s) { Hand(s, true, "Replay/hand"); }
void UniformHand(benchmark::State& s) { Hand(s, false, "Uniform/hand"); }

#define ZOL_SOURCE_BENCH(fn, name)    \
  BENCHMARK(fn)                       \
      ->Name(name)                    \
      ->ArgNames({"samples"})         \
      ->Arg(10'000'000)               \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime();                \
  BENCHMARK(fn)                       \
      ->Name(name)                    \
      ->ArgNames({"samples"})         \
      ->Arg(100'000'000)              \
      ->Iterations(3)                 \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()

ZOL_SOURCE_BENCH(ReplayChain, "Replay/chain");
ZOL_SOURCE_BENCH(ReplayHand, "Replay/hand");
ZOL_SOURCE_BENCH(UniformChain, "Uniform/chain");
ZOL_SOURCE_BENCH(UniformHand, "Uniform/hand");

/// Each chain's speed over its hand loop's, for every size measured: the
/// whole run, and its sweep point alone.
void PrintRatios() {
  const std::map<std::string, Tally>& t = Tallies();
  bool header = false;
  for (const auto& [name, chain] : t) {
    const size_t cut = name.find("/chain");
    if (cut == std::string::npos || chain.seconds <= 0.0) continue;
    const std::string source = name.substr(0, cut);
    const std::string kind =
        name.substr(cut + 1, name.find('/', cut + 1) - cut - 1);  // chain ...
    const std::string size = name.substr(name.rfind('/') + 1);
    auto it = t.find(source + "/hand/" + size);
    if (it == t.end() || it->second.seconds <= 0.0) continue;
    const double chainRate = chain.samples / chain.seconds;
    const double handRate = it->second.samples / it->second.seconds;
    if (!header) {
      std::printf("\nchain speed / hand loop speed\n");
      header = true;
    }
    std::printf("  %-8s %-18s %-18s %6.3f  (chain %.3g, hand %.3g samples/s)\n",
                source.c_str(), kind.c_str(), size.c_str(),
                chainRate / handRate, chainRate, handRate);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Without a filter, only the short runs.
  if (int rc = zol::bench::RunBenchmarks(argc, argv, "samples:10000000/"))
    return rc;
  PrintRatios();
  return 0;
}
