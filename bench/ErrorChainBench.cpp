//===- ErrorChainBench.cpp - Random symbols, known errors, a BER meter
//-----===//
//
// RND_D (M = 2 and 4, 1000 symbols per pass) -> TINSERR (one error every 100
// symbols) -> BER over 10^8 symbols, run by the real engine with the real
// plug-in, against a hand-written loop doing the same work with the same
// generator: draw floor(u M) from the Wichmann-Hill generator, disturb every
// 100th symbol, count the bit errors. The framework chain should reach at
// least 0.6 of the hand loop's symbols per second.
//
//===----------------------------------------------------------------------===//
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Simulator.h"
#include "plugin/Plugin.h"
#include "random/KWHRandomGenerator.h"

namespace {

constexpr int64_t kSymbols = 100'000'000;
constexpr int32_t kPerPass = 1000;
constexpr int32_t kErrorRate = 100;  // symbols per error

void BM_ErrorChain(benchmark::State& state) {
  static zol::host::Plugin plugin;
  const int m = static_cast<int>(state.range(0));
  zol::engine::DiagramBuilder b;
  b.Option("_DRATE", "1e6").Option("_BLKSZ", std::to_string(kPerPass));
  b.Block("SRC", "RND_D", {{"M", std::to_string(m)}, {"RSEED", "7"}})
      .Block("ERR", "TINSERR", {{"ERATE", std::to_string(kErrorRate)}})
      .Block("MTR", "BER",
             {{"SWPVAR", "4"}, {"TBLKSZ", "1e9"}, {"MNERR", "1e12"}})
      .Connect("SRC", "Random Digital Values", "ERR", "Input")
      .Connect("ERR", "Output", "MTR", "Input Data");
  const zol::diagram::Diagram d = b.Build();
  zol::engine::RunOptions options;
  options.maxPassesPerPoint = kSymbols / kPerPass;
  options.onText = [](const std::string&) {};
  for (auto _ : state) {
    zol::engine::Simulator sim(d, options);
    zol::engine::RunResult r = sim.Run();
    if (r.status != zol::engine::RunStatus::Ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kSymbols);
}
BENCHMARK(BM_ErrorChain)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_HandLoop(benchmark::State& state) {
  const double m = static_cast<double>(state.range(0));
  std::vector<double> sent(kPerPass), received(kPerPass);
  for (auto _ : state) {
    KWHRandomGenerator g(7, 0, 0, 0);  // RSEED 7
    int64_t errors = 0;
    int32_t untilError = kErrorRate;
    for (int64_t pass = 0; pass < kSymbols / kPerPass; ++pass) {
      for (int32_t i = 0; i < kPerPass; ++i)
        sent[i] = static_cast<double>(static_cast<int64_t>(g.Next() * m));
      for (int32_t i = 0; i < kPerPass; ++i) {
        double v = sent[i];
        if (--untilError == 0) {
          v = m - v - 1.0;
          untilError = kErrorRate;
        }
        received[i] = v;
      }
      for (int32_t i = 0; i < kPerPass; ++i)
        errors += std::popcount(static_cast<uint32_t>(sent[i]) ^
                                static_cast<uint32_t>(received[i]));
    }
    benchmark::DoNotOptimize(errors);
  }
  state.SetItemsProcessed(state.iterations() * kSymbols);
}
BENCHMARK(BM_HandLoop)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
