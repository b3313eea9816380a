//===- ErrorChainBench.cpp - Random symbols, known errors, a BER meter ----===//
//
// RND_D (M = 2 and 4, RSEED 7, 1000 symbols per pass) -> TINSERR (one error
// in every 100 symbols) -> BER, run by the real engine with the real
// plug-in, against hand-written loops doing the same work in the same
// program: draw floor(u M) from the Wichmann-Hill generator (AS 183) into a
// 1000-symbol block, copy the block disturbing every 100th symbol v into
// M - 1 - v, compare as the meter does (signs for M = 2, differing bits
// otherwise). The hand loop comes in two forms:
//
//   Hand/lib     KWHRandomGenerator::Next of lib/random, called directly
//                (its fractional part is x - trunc(x), bit for bit fmod);
//   Hand/fmod    the same generator step with fmod(x, 1.0).
//
// Every run checks its error and bit counts against the known ones (every
// disturbed symbol differs in all log2 M bits), and the program ends with
// the chain's speed relative to each hand loop.
//
// The default run is short (10^6 symbols). The reported figures use 10^8:
//
//   ErrorChainBench --benchmark_filter=symbols:100000000
//
// Instructions per symbol (repeatable where wall time is not), e.g.:
//
//   valgrind --tool=callgrind --toggle-collect='*RunChain*'
//       ErrorChainBench --benchmark_filter='Chain/M:2/symbols:1000000/'
//
// (one command line; toggle on '*HandLoop*' for the hand loops, on
// '*RunPasses*' for the passes without loading and set-up), the collected
// instructions divided by the 10^6 symbols. The generator alone is the
// self cost of RND_D::OnSimulationPass in that profile.
//
//===----------------------------------------------------------------------===//
#include <benchmark/benchmark.h>

#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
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

constexpr int32_t kPerPass = 1000;   // symbols per pass
constexpr int32_t kErrorRate = 100;  // symbols per inserted error
constexpr int32_t kSeed = 7;         // RSEED of the source

int BitsPerSymbol(int m) { return std::countr_zero(static_cast<unsigned>(m)); }

/// Errors and bits a run counted.
struct Counts {
  int64_t errors = -1, bits = -1;
};

/// Every kErrorRate-th symbol has all its bits inverted.
Counts Expected(int m, int64_t symbols) {
  const int b = BitsPerSymbol(m);
  return {symbols / kErrorRate * b, symbols * b};
}

/// Speeds measured in this run, for the closing comparison.
struct Tally {
  int64_t symbols = 0;
  double seconds = 0.0;
};
std::map<std::string, Tally>& Tallies() {
  static std::map<std::string, Tally> tallies;
  return tallies;
}

void Record(benchmark::State& state, const std::string& kind, int m,
            int64_t symbols, double seconds) {
  Tally& t = Tallies()[kind + "/M:" + std::to_string(m) +
                       "/symbols:" + std::to_string(symbols)];
  t.symbols += symbols;
  t.seconds += seconds;
  state.counters["symbols_per_s"] =
      benchmark::Counter(static_cast<double>(symbols),
                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["time_per_symbol"] =
      benchmark::Counter(static_cast<double>(symbols),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

bool CheckCounts(benchmark::State& state, const Counts& got, int m,
                 int64_t symbols) {
  const Counts want = Expected(m, symbols);
  if (got.errors == want.errors && got.bits == want.bits) return true;
  const std::string why = "counted " + std::to_string(got.errors) + "/" +
                          std::to_string(got.bits) + ", expected " +
                          std::to_string(want.errors) + "/" +
                          std::to_string(want.bits);
  state.SkipWithError(why.c_str());
  return false;
}

// --- The framework chain ----------------------------------------------------

/// The meter ends the run itself: one trial block of exactly `symbols`
/// symbols (TBLKSZ counts bits), after which MNERR = 1 is reached and
/// MXTRL = 1 allows no second block.
zol::diagram::Diagram ChainDiagram(int m, int64_t symbols) {
  zol::engine::DiagramBuilder b;
  b.Option("_DRATE", "1e6").Option("_BLKSZ", std::to_string(kPerPass));
  b.Block("SRC", "RND_D",
          {{"M", std::to_string(m)}, {"RSEED", std::to_string(kSeed)}})
      .Block("ERR", "TINSERR", {{"ERATE", std::to_string(kErrorRate)}})
      .Block("MTR", "BER",
             {{"SWPVAR", "0"},
              {"TBLKSZ", std::to_string(symbols * BitsPerSymbol(m))},
              {"MNERR", "1"},
              {"MXTRL", "1"}})
      .Connect("SRC", "Random Digital Values", "ERR", "Input")
      .Connect("ERR", "Output", "MTR", "Input Data");
  return b.Build();
}

/// The last (errors, bits) pair the meter published: its register row holds
/// (swept value, errors, samples) triples.
Counts MeterCounts(const zol::engine::Simulator& sim) {
  Counts c;
  for (const zol::engine::RegisterData& r : sim.Registers()) {
    if (r.id != "MTR" || r.sets.empty()) continue;
    const std::vector<double>& row = r.sets.back().row;
    for (size_t i = 0; i + 2 < row.size(); i += 3) {
      // Unset positions read DBL_MAX.
      if (!(row[i + 1] < DBL_MAX) || !(row[i + 2] < DBL_MAX)) break;
      c.errors = static_cast<int64_t>(row[i + 1]);
      c.bits = static_cast<int64_t>(row[i + 2]);
    }
  }
  return c;
}

[[gnu::noinline]] zol::engine::RunResult RunChain(zol::engine::Simulator& sim) {
  return sim.Run();
}

void Chain(benchmark::State& state) {
  static zol::host::Plugin plugin;
  const int m = static_cast<int>(state.range(0));
  const int64_t symbols = state.range(1);
  zol::engine::RunOptions options;
  options.onText = [](const std::string&) {};
  const zol::diagram::Diagram d = ChainDiagram(m, symbols);
  for (auto _ : state) {
    zol::engine::Simulator sim(d, options);
    const auto start = std::chrono::steady_clock::now();
    const zol::engine::RunResult r = RunChain(sim);
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    if (r.status != zol::engine::RunStatus::Ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    if (!CheckCounts(state, MeterCounts(sim), m, symbols)) return;
    Record(state, "Chain", m, symbols, took.count());
  }
}

// --- Hand-written loops
// -------------------------------------------------------

/// The Wichmann-Hill step of lib/random with the fractional part taken by
/// fmod (bit for bit the same values).
class FmodWichmannHill {
 public:
  explicit FmodWichmannHill(uint32_t s1) : m_s1(s1) {}
  double Next() {
    m_s1 = (171u * m_s1) % 30269u;
    m_s2 = (172u * m_s2) % 30307u;
    m_s3 = (170u * m_s3) % 30323u;
    return std::fmod(m_s1 / 30269.0 + m_s2 / 30307.0 + m_s3 / 30323.0, 1.0);
  }

 private:
  uint32_t m_s1, m_s2 = 1, m_s3 = 1;
};

/// Set bits of x, inline (without a popcount instruction in the target,
/// std::popcount is a library call).
inline int BitCount(uint32_t x) {
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return static_cast<int>((x * 0x01010101u) >> 24);
}

/// Source block, error insertion into a copy, comparison as the meter
/// makes it: signs for M = 2, the differing bits of the symbols otherwise.
/// Returns the errors and bits counted.
template <bool kTwoLevel, class G>
[[gnu::noinline]] Counts HandLoop(G& g, int m, int64_t symbols) {
  const double levels = m;
  const uint32_t mask = static_cast<uint32_t>(m - 1);
  const int bits = BitsPerSymbol(m);
  std::vector<double> sent(kPerPass), received(kPerPass);
  Counts c{0, 0};
  int64_t count = 0;
  for (int64_t done = 0; done < symbols; done += kPerPass) {
    for (int32_t i = 0; i < kPerPass; ++i)
      sent[i] = static_cast<double>(static_cast<int64_t>(g.Next() * levels));
    for (int32_t i = 0; i < kPerPass; ++i) {
      const double v = sent[i];
      received[i] = ++count % kErrorRate == 0 ? levels - v - 1.0 : v;
    }
    for (int32_t i = 0; i < kPerPass; ++i) {
      if constexpr (kTwoLevel) {
        c.errors += (received[i] > 0.0) != (sent[i] > 0.0);
      } else {
        // Equal symbols, by far the most, have no differing bit.
        if (received[i] == sent[i]) continue;
        const auto a = static_cast<uint32_t>(received[i]);
        const auto b = static_cast<uint32_t>(sent[i]);
        c.errors += BitCount((a ^ b) & mask);
      }
    }
    c.bits += static_cast<int64_t>(kPerPass) * bits;
  }
  return c;
}

template <class G>
void Hand(benchmark::State& state, const char* kind) {
  const int m = static_cast<int>(state.range(0));
  const int64_t symbols = state.range(1);
  for (auto _ : state) {
    // RSEED {7}: s1 = 8, s2 = s3 = 1.
    G g(kSeed + 1);
    const auto start = std::chrono::steady_clock::now();
    const Counts c =
        m == 2 ? HandLoop<true>(g, m, symbols) : HandLoop<false>(g, m, symbols);
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    if (!CheckCounts(state, c, m, symbols)) return;
    Record(state, kind, m, symbols, took.count());
  }
}

/// The library generator seeded as RND_D seeds it from RSEED {7}.
class LibraryWichmannHill {
 public:
  explicit LibraryWichmannHill(uint32_t) {}
  double Next() { return m_g.Next(); }

 private:
  KWHRandomGenerator m_g{kSeed, 0, 0, 0};
};

void HandLib(benchmark::State& s) { Hand<LibraryWichmannHill>(s, "Hand/lib"); }
void HandFmod(benchmark::State& s) { Hand<FmodWichmannHill>(s, "Hand/fmod"); }

// Short runs let the library pick the iterations; the 10^8-symbol runs are
// one pass each.
#define ZOL_ERROR_CHAIN(fn, name)     \
  BENCHMARK(fn)                       \
      ->Name(name)                    \
      ->ArgNames({"M", "symbols"})    \
      ->Args({2, 1'000'000})          \
      ->Args({4, 1'000'000})          \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime();                \
  BENCHMARK(fn)                       \
      ->Name(name)                    \
      ->ArgNames({"M", "symbols"})    \
      ->Args({2, 100'000'000})        \
      ->Args({4, 100'000'000})        \
      ->Iterations(1)                 \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()

ZOL_ERROR_CHAIN(Chain, "Chain");
ZOL_ERROR_CHAIN(HandLib, "Hand/lib");
ZOL_ERROR_CHAIN(HandFmod, "Hand/fmod");

/// The chain's speed over each hand loop's, for every size measured.
void PrintRatios() {
  const std::map<std::string, Tally>& t = Tallies();
  bool header = false;
  for (const auto& [name, chain] : t) {
    if (name.rfind("Chain/", 0) != 0 || chain.seconds <= 0.0) continue;
    const std::string point = name.substr(6);  // M:2/symbols:N
    const double chainRate = chain.symbols / chain.seconds;
    for (const char* hand : {"Hand/lib", "Hand/fmod"}) {
      auto it = t.find(std::string(hand) + "/" + point);
      if (it == t.end() || it->second.seconds <= 0.0) continue;
      const double handRate = it->second.symbols / it->second.seconds;
      if (!header) {
        std::printf("\nchain speed / hand loop speed\n");
        header = true;
      }
      std::printf("  %-24s %-12s %6.3f  (chain %.3g, hand %.3g symbols/s)\n",
                  point.c_str(), hand, chainRate / handRate, chainRate,
                  handRate);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Without a filter, only the short runs.
  if (int rc = zol::bench::RunBenchmarks(argc, argv, "symbols:1000000/"))
    return rc;
  PrintRatios();
  return 0;
}
