//===- KRandomGeneratorTest.cpp - Behaviour common to every generator -----===//
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "factory/common/AssertionLog.h"
#include "random/KLCGRandomGenerator.h"
#include "random/KShuffledMSLCGRandomGenerator.h"
#include "random/KWHRandomGenerator.h"

namespace {

// Checks the behaviour that the generator classes share through the KRandomGenerator interface:
// uniform output, cloning, integer ranges and rejected seed arguments. Each Kind pairs a label for
// failure messages with a factory, so a test that loops over Kinds() starts each generator from
// freshly built state. The integer range tests build concrete generators instead, because they
// need particular states. Tests that inspect the assertion log clear it first, so earlier entries
// cannot be counted.
struct Kind {
  std::string name;
  std::function<std::unique_ptr<KRandomGenerator>()> make;
};

// Wichmann-Hill appears twice because its fourth seed switches the path: with 0 the plain combined
// value is returned, with 4 the lagged sequence is mixed in as well.
std::vector<Kind> Kinds() {
  return {
      {"WichmannHill",
       [] { return std::make_unique<KWHRandomGenerator>(0, 0, 0, 0); }},
      {"WichmannHillShuffling",
       [] { return std::make_unique<KWHRandomGenerator>(1, 2, 3, 4); }},
      {"MinimalStandardLcg",
       [] {
         return std::make_unique<KLCGRandomGenerator>(16807, 0, 2147483647, 1);
       }},
      {"ShuffledMinimalStandard",
       [] { return std::make_unique<KShuffledMSLCGRandomGenerator>(0); }},
  };
}

TEST(RandomGenerator, ValuesAreUniformAndUncorrelated) {
  // 200000 draws in 100 cells: chi-square with 99 degrees of freedom has
  // mean 99 and standard deviation 14; 170 is five deviations out. The lag-1
  // correlation of independent values has standard deviation
  // 1/sqrt(200000) = 0.0022.
  constexpr int kDraws = 200000, kCells = 100;
  for (const Kind& kind : Kinds()) {
    auto g = kind.make();
    std::vector<int> cells(kCells);
    double sum = 0, sumSq = 0, sumLag = 0, prev = 0;
    for (int n = 0; n < kDraws; ++n) {
      const double u = g->Next();
      // These fatal checks guard the index below: u = 1.0 would give cell 100, one past the end of
      // the vector.
      ASSERT_GE(u, 0.0) << kind.name;
      ASSERT_LT(u, 1.0) << kind.name;
      ++cells[static_cast<int>(u * kCells)];
      sum += u;
      sumSq += u * u;
      // The first draw has no predecessor, so the sum has kDraws - 1 terms, the divisor used for
      // the correlation.
      if (n > 0) sumLag += (u - 0.5) * (prev - 0.5);
      prev = u;
    }
    double chi2 = 0;
    const double expected = double{kDraws} / kCells;
    // With 2000 draws expected per cell, a cell holding 2100 adds 100 * 100 / 2000 = 5.
    for (int c : cells) chi2 += (c - expected) * (c - expected) / expected;
    EXPECT_LT(chi2, 170.0) << kind.name;
    const double mean = sum / kDraws;
    const double var = sumSq / kDraws - mean * mean;
    EXPECT_NEAR(mean, 0.5, 0.003) << kind.name;  // sd 0.29/sqrt(N) = 0.00065
    EXPECT_NEAR(var, 1.0 / 12, 0.002) << kind.name;
    EXPECT_LT(std::fabs(sumLag / (kDraws - 1) / var), 0.011) << kind.name;
  }
}

TEST(RandomGenerator, CloneContinuesTheSequence) {
  for (const Kind& kind : Kinds()) {
    auto g = kind.make();
    for (int n = 0; n < 10; ++n) g->Next();
    auto copy = g->Clone();
    for (int n = 0; n < 100; ++n)
      ASSERT_EQ(copy->Next(), g->Next()) << kind.name << " #" << n;
    // The copy is independent: reseeding it leaves the original alone.
    const int32_t seed = 99;
    copy->Seed(&seed, 1);
    auto again = g->Clone();
    EXPECT_EQ(again->Next(), g->Next()) << kind.name;
  }
}

TEST(RandomGenerator, UniformIntCoversTheClosedRangeEvenly) {
  const int32_t lo = std::numeric_limits<int32_t>::min();
  const int32_t hi = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t from, to;
  } cases[] = {{0, 5}, {-3, 2}, {7, 7}, {hi - 2, hi}, {lo, lo + 2}};
  constexpr int kDraws = 60000;
  for (const Case& c : cases) {
    KWHRandomGenerator g(4, 5, 6, 0);
    std::map<int32_t, int> counts;
    for (int n = 0; n < kDraws; ++n) ++counts[g.UniformInt(c.from, c.to)];
    // Widened before subtracting so that the width cannot overflow; {-3, 2} gives 2 + 3 + 1 = 6.
    const int values = static_cast<int>(int64_t{c.to} - c.from + 1);
    // Map keys are sorted, so the right number of keys with from first and to last means each
    // value in the range occurred and none outside it.
    ASSERT_EQ(static_cast<int>(counts.size()), values) << c.from;
    EXPECT_EQ(counts.begin()->first, c.from);
    EXPECT_EQ(counts.rbegin()->first, c.to);
    // Binomial sd of a count: sqrt(N p (1 - p)) < 110 for N = 60000.
    for (const auto& [value, count] : counts)
      EXPECT_NEAR(count, double{kDraws} / values, 550)
          << c.from << ": " << value;
  }
}

TEST(RandomGenerator, UniformIntStaysInRange) {
  // A generator whose value is exactly 1.0 (m = 2^32, state 2^32 - 1)
  // would give hi + 1.
  KLCGRandomGenerator one(1, 0, 0, 0);
  // The state becomes seed + 1 = -1, which is 2^32 - 1 unsigned. Multiplier 1 and increment 0 keep
  // it there, so both calls below draw the same extreme value.
  const int32_t minusTwo = -2;
  one.Seed(&minusTwo, 1);
  EXPECT_EQ(one.UniformInt(0, 9), 9);
  EXPECT_EQ(one.UniformInt(0, std::numeric_limits<int32_t>::max()),
            std::numeric_limits<int32_t>::max());

  zol::common::ClearAssertions();
  KWHRandomGenerator g(0, 0, 0, 0);
  EXPECT_EQ(g.UniformInt(5, 2), 5);
  const auto log = zol::common::TakeAssertions();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].expression, "lo <= hi");
  EXPECT_EQ(log[0].code, "PF");
}

TEST(RandomGenerator, NullSeedsWithACountAreRejected) {
  const std::vector<Kind> kinds = Kinds();
  for (const Kind& kind : kinds) {
    zol::common::ClearAssertions();
    // Built after the clear, so the single entry expected below also shows that construction logs
    // nothing.
    auto g = kind.make();
    EXPECT_EQ(g->Seed(nullptr, 2), 0) << kind.name;
    const auto log = zol::common::TakeAssertions();
    ASSERT_EQ(log.size(), 1u) << kind.name;
    EXPECT_EQ(log[0].expression, "seeds != nullptr");
    EXPECT_EQ(log[0].code, "PF");
  }
}

}  // namespace
