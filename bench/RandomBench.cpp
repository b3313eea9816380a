//===- RandomBench.cpp - Cost of one draw from each generator -------------===//
//
// ns per Next() through the generator interface, as the sources call it,
// and the fractional part of the Wichmann-Hill sum in its fmod, floor and
// integer-truncation forms.
//
//===----------------------------------------------------------------------===//
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "random/KLCGRandomGenerator.h"
#include "random/KRandomNumberSource.h"
#include "random/KShuffledMSLCGRandomGenerator.h"
#include "random/KWHRandomGenerator.h"

namespace {

/// The Wichmann-Hill step written with fmod, as the algorithm is usually
/// stated; the reference the library's form is measured against.
class FmodWichmannHill final : public KRandomGenerator {
 public:
  std::unique_ptr<KRandomGenerator> Clone() const override {
    return std::make_unique<FmodWichmannHill>(*this);
  }
  double Next() override {
    s1_ = (171u * s1_) % 30269u;
    s2_ = (172u * s2_) % 30307u;
    s3_ = (170u * s3_) % 30323u;
    return std::fmod(s1_ / 30269.0 + s2_ / 30307.0 + s3_ / 30323.0, 1.0);
  }

 private:
  uint32_t s1_ = 1, s2_ = 1, s3_ = 1;
};

void Draw(benchmark::State& state, KRandomGenerator& g) {
  for (auto _ : state) benchmark::DoNotOptimize(g.Next());
  state.SetItemsProcessed(state.iterations());
}

void BM_WichmannHill(benchmark::State& state) {
  std::unique_ptr<KRandomGenerator> g =
      std::make_unique<KWHRandomGenerator>(0, 0, 0, 0);
  Draw(state, *g);
}
BENCHMARK(BM_WichmannHill);

void BM_WichmannHillFmod(benchmark::State& state) {
  std::unique_ptr<KRandomGenerator> g = std::make_unique<FmodWichmannHill>();
  Draw(state, *g);
}
BENCHMARK(BM_WichmannHillFmod);

void BM_WichmannHillShuffling(benchmark::State& state) {
  std::unique_ptr<KRandomGenerator> g =
      std::make_unique<KWHRandomGenerator>(1, 2, 3, 4);
  Draw(state, *g);
}
BENCHMARK(BM_WichmannHillShuffling);

void BM_MinimalStandardLCG(benchmark::State& state) {
  std::unique_ptr<KRandomGenerator> g =
      std::make_unique<KLCGRandomGenerator>(16807, 0, 2147483647, 0);
  Draw(state, *g);
}
BENCHMARK(BM_MinimalStandardLCG);

void BM_ShuffledMinimalStandardLCG(benchmark::State& state) {
  std::unique_ptr<KRandomGenerator> g =
      std::make_unique<KShuffledMSLCGRandomGenerator>(0);
  Draw(state, *g);
}
BENCHMARK(BM_ShuffledMinimalStandardLCG);

/// NextValue with levels, as the random digital source draws symbols.
void BM_SourceNextValueLevels(benchmark::State& state) {
  const int32_t seed = 7;
  KRandomNumberSource source(0.0, 16.0, 16, &seed, 1);
  for (auto _ : state) benchmark::DoNotOptimize(source.NextValue());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SourceNextValueLevels);

/// Sums the generator produces, so the forms see the same branch pattern.
std::vector<double> WichmannHillSums() {
  std::vector<double> x(4096);
  uint32_t s1 = 1, s2 = 1, s3 = 1;
  for (double& v : x) {
    s1 = (171u * s1) % 30269u;
    s2 = (172u * s2) % 30307u;
    s3 = (170u * s3) % 30323u;
    v = s1 / 30269.0 + s2 / 30307.0 + s3 / 30323.0;
  }
  return x;
}

template <typename Frac>
void Fraction(benchmark::State& state, Frac frac) {
  const std::vector<double> x = WichmannHillSums();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(frac(x[i]));
    i = (i + 1) & 4095;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FractionFmod(benchmark::State& state) {
  Fraction(state, [](double v) { return std::fmod(v, 1.0); });
}
BENCHMARK(BM_FractionFmod);

void BM_FractionFloor(benchmark::State& state) {
  Fraction(state, [](double v) { return v - std::floor(v); });
}
BENCHMARK(BM_FractionFloor);

void BM_FractionTruncate(benchmark::State& state) {
  Fraction(state,
           [](double v) { return KWHRandomGenerator::FractionalPart(v); });
}
BENCHMARK(BM_FractionTruncate);

}  // namespace

BENCHMARK_MAIN();
