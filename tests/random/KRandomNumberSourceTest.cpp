//===- KRandomNumberSourceTest.cpp - Seeded values from a chosen generator ===//
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "factory/common/AssertionLog.h"
#include "random/KLCGRandomGenerator.h"
#include "random/KRandomNumberSource.h"
#include "random/KShuffledMSLCGRandomGenerator.h"
#include "random/KWHRandomGenerator.h"

namespace {

// Tests KRandomNumberSource mostly by running it in step with a generator built separately from
// the same seeds and comparing values with exact equality. The source turns a generator value u
// into a result in three stages: draw u, round it down to a level if levels are set, then map it
// onto the bounds. Where a test needs a particular u, it works backwards to a seed that produces
// it. The remaining tests cover which seeds are stored, how many of them a generator uses, and
// which calls restart the sequence.
constexpr int64_t kM = 2147483647;  // 2^31 - 1

/// A seed whose first minimal standard value is floor(u m) / m: the state
/// seed + 1 must be floor(u m) / 16807 modulo m (inverse by Fermat).
int32_t MinStdSeedFor(double u) {
  // For u = 0.99 the target is 2126008810. Truncation lowers the value by less than 1/m, so u
  // should not sit on a level boundary, where that would select the level below.
  const int64_t target = static_cast<int64_t>(u * kM);
  // Square and multiply computes 16807^(m - 2) mod m. Both factors of each product are below 2^31,
  // so the product stays below 2^62 and fits in 64 bits.
  int64_t inv = 1, base = 16807;
  for (int64_t e = kM - 2; e > 0; e >>= 1, base = base * base % kM)
    if (e & 1) inv = inv * base % kM;
  return static_cast<int32_t>(target * inv % kM - 1);
}

/// The generator a source must be running, built on its own.
std::unique_ptr<KRandomGenerator> Oracle(int32_t rngType,
                                         const std::vector<int32_t>& seeds) {
  // Any type other than the two minimal standard ones, RNG_Auto included, gives Wichmann-Hill.
  std::unique_ptr<KRandomGenerator> g;
  if (rngType == RNG_MinimalStandard)
    g = std::make_unique<KLCGRandomGenerator>(16807, 0, 2147483647, 0);
  else if (rngType == RNG_ShuffledMinimalStandard)
    g = std::make_unique<KShuffledMSLCGRandomGenerator>(0);
  else
    g = std::make_unique<KWHRandomGenerator>(0, 0, 0, 0);
  g->Seed(seeds.data(), static_cast<int>(seeds.size()));
  return g;
}

TEST(RandomNumberSource, UnseededSourcesTakeConsecutiveAutoSeeds) {
  KRandomNumberSource first(0.0, 1.0, 0, nullptr, 0);
  ASSERT_EQ(first.Seeds().size(), 1u);
  // Read rather than assumed to be 1, since sources created by earlier tests in the same process
  // also advance the shared counter.
  const int32_t n = first.Seeds()[0];
  EXPECT_GE(n, 1);  // the counter starts at 1
  KRandomNumberSource second(0.0, 1.0, 0, nullptr, 0);
  const int32_t nine = 9;
  KRandomNumberSource seeded(0.0, 1.0, 0, &nine, 1);  // takes no auto seed
  KRandomNumberSource third(0.0, 1.0, 0, nullptr, 0);
  EXPECT_EQ(second.Seeds(), std::vector<int32_t>{n + 1});
  EXPECT_EQ(seeded.Seeds(), std::vector<int32_t>{9});
  EXPECT_EQ(third.Seeds(), std::vector<int32_t>{n + 2});
  // Seeding again without seeds takes the next value and replaces the old.
  EXPECT_EQ(seeded.SetSeeds(nullptr, 0), 1);
  EXPECT_EQ(seeded.Seeds(), std::vector<int32_t>{n + 3});
  // Different seeds, different streams.
  EXPECT_NE(first.NextValue(), second.NextValue());
}

TEST(RandomNumberSource, ValuesMapTheGeneratorOntoRangeAndLevels) {
  struct Case {
    double lower, upper;
    int32_t levels;
  } cases[] = {
      {0.0, 1.0, 0}, {-1.0, 1.0, 0}, {0.0, 16.0, 16},
      {2.0, 3.0, 4}, {5.0, -5.0, 0},  // reversed bounds run downwards
  };
  const std::vector<int32_t> seeds = {3, 1, 4, 1};
  for (const Case& c : cases) {
    // No generator is selected here, so this runs the default one. The fourth seed is not 0, which
    // brings in the lagged stage as well.
    KRandomNumberSource source(c.lower, c.upper, c.levels, seeds.data(), 4);
    auto oracle = Oracle(RNG_Auto, seeds);
    for (int n = 0; n < 1000; ++n) {
      double u = oracle->Next();
      if (c.levels > 0) u = std::floor(u * c.levels) / c.levels;
      // With 4 levels on [2, 3), u = 0.6 becomes floor(2.4) / 4 = 0.5 and the value 2.5. Reversed
      // bounds need no special case: from 5 to -5, u = 0.25 gives 5 - 2.5 = 2.5.
      ASSERT_EQ(source.NextValue(), c.lower + u * (c.upper - c.lower))
          << c.lower << " " << c.upper << " " << c.levels << " #" << n;
    }
  }
}

TEST(RandomNumberSource, LevelsAndUnlimitedBounds) {
  // levels 4 maps u = 0.99 to 0.75; with both bounds unlimited the value
  // is (2 u - 1) DBL_MAX.
  struct Case {
    double u;
    double lower, upper;
    int32_t levels;
    double value;
  } cases[] = {
      {0.99, 0.0, 1.0, 4, 0.75},
      {0.99, 10.0, 20.0, 4, 17.5},
      {0.60, -DBL_MAX, DBL_MAX, 4, 0.0},          // u -> 0.5
      {0.80, -DBL_MAX, DBL_MAX, 4, DBL_MAX / 2},  // u -> 0.75
      {0.10, -DBL_MAX, DBL_MAX, 4, -DBL_MAX},     // u -> 0
  };
  for (const Case& c : cases) {
    const int32_t seed = MinStdSeedFor(c.u);
    KRandomNumberSource source(c.lower, c.upper, c.levels, &seed, 1);
    // Selecting a generator seeds it with the stored seed, so the next draw is the first value
    // that MinStdSeedFor aimed at.
    ASSERT_TRUE(source.SelectGenerator(RNG_MinimalStandard));
    EXPECT_EQ(source.NextValue(), c.value) << c.u;
  }
}

TEST(RandomNumberSource, WideFiniteBoundsDoNotOverflow) {
  // upper - lower exceeds DBL_MAX here; lower + u (upper - lower) would be
  // infinite.
  struct Case {
    // The first case has only one bound at the limit, so it must not be treated as unlimited on
    // both sides; the last one is reversed as well.
    double lower, upper;
  } cases[] = {{-DBL_MAX, 1e300}, {-1e308, 1e308}, {DBL_MAX, -DBL_MAX}};
  for (const Case& c : cases) {
    const int32_t seed = 17;
    KRandomNumberSource source(c.lower, c.upper, 0, &seed, 1);
    const double lo = std::fmin(c.lower, c.upper);
    const double hi = std::fmax(c.lower, c.upper);
    // A source stuck at one bound would pass the range checks, so values must also fall on both
    // sides of the middle.
    bool belowMid = false, aboveMid = false;
    for (int n = 0; n < 1000; ++n) {
      const double v = source.NextValue();
      ASSERT_TRUE(std::isfinite(v)) << c.lower << " " << c.upper;
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      (v < lo / 2 + hi / 2 ? belowMid : aboveMid) = true;
    }
    EXPECT_TRUE(belowMid && aboveMid);
  }
}

TEST(RandomNumberSource, SelectGeneratorReseedsWithTheStoredSeeds) {
  const std::vector<int32_t> seeds = {11, 22, 33, 44};
  struct Case {
    int32_t rngType;
    int32_t oracleType;
  } cases[] = {
      {RNG_Auto, RNG_Auto},
      {RNG_WichmannHill, RNG_Auto},
      {RNG_MinimalStandard, RNG_MinimalStandard},
      {RNG_ShuffledMinimalStandard, RNG_ShuffledMinimalStandard},
  };
  for (const Case& c : cases) {
    // Start from another algorithm, part-way through its sequence.
    KRandomNumberSource source(0.0, 1.0, 0, seeds.data(), 4);
    // The minimal standard generator uses one seed, but all four must survive this step for the
    // Wichmann-Hill cases to match their oracle afterwards.
    ASSERT_TRUE(source.SelectGenerator(c.rngType == RNG_MinimalStandard
                                           ? RNG_ShuffledMinimalStandard
                                           : RNG_MinimalStandard));
    source.NextValue();
    ASSERT_TRUE(source.SelectGenerator(c.rngType));
    auto oracle = Oracle(c.oracleType, seeds);
    for (int n = 0; n < 100; ++n)
      ASSERT_EQ(source.NextValue(), oracle->Next()) << c.rngType << " #" << n;
  }
}

TEST(RandomNumberSource, UnknownGeneratorChangesNothing) {
  const int32_t seed = 5;
  KRandomNumberSource source(0.0, 1.0, 0, &seed, 1);
  ASSERT_TRUE(source.SelectGenerator(RNG_MinimalStandard));
  // Seed {5}: the minimal standard generator starts from state 6.
  const auto* lcg =
      dynamic_cast<const KLCGRandomGenerator*>(&source.Generator());
  ASSERT_NE(lcg, nullptr);
  EXPECT_EQ(lcg->State(), 6u);
  auto oracle = Oracle(RNG_MinimalStandard, {5});
  EXPECT_EQ(source.NextValue(), oracle->Next());
  for (int32_t bad : {7, 4, -1}) {
    EXPECT_FALSE(source.SelectGenerator(bad)) << bad;
    // A rejected type must leave the very same object in place, not an equal replacement. The
    // oracle advances once per draw, so a restart would show up as a mismatch.
    EXPECT_EQ(&source.Generator(), lcg);
    EXPECT_EQ(source.NextValue(), oracle->Next()) << bad;  // not reseeded
  }
}

TEST(RandomNumberSource, SetSeedsReportsTheSeedsUsed) {
  const int32_t five[5] = {1, 2, 3, 4, 5};
  struct Case {
    int32_t rngType;
    int count;
    int used;
  } cases[] = {
      {RNG_Auto, 5, 4},
      {RNG_Auto, 2, 2},
      {RNG_Auto, 0, 1},  // the single automatic seed
      {RNG_MinimalStandard, 5, 1},
      {RNG_ShuffledMinimalStandard, 3, 1},
  };
  for (const Case& c : cases) {
    KRandomNumberSource source(0.0, 1.0, 0, five, 1);
    ASSERT_TRUE(source.SelectGenerator(c.rngType));
    EXPECT_EQ(source.SetSeeds(c.count > 0 ? five : nullptr, c.count), c.used)
        << c.rngType << " " << c.count;
    if (c.count > 0) {
      // The whole list is stored even when fewer seeds are used: the minimal standard generator
      // reports 1 of 5, yet Seeds() returns all five.
      EXPECT_EQ(source.Seeds(), std::vector<int32_t>(five, five + c.count));
    }
  }
}

TEST(RandomNumberSource, RunsRestartTheSameSequence) {
  const int32_t seeds[2] = {8, 9};
  KRandomNumberSource source(-1.0, 1.0, 0, seeds, 2);
  std::vector<double> firstRun;
  for (int n = 0; n < 20; ++n) firstRun.push_back(source.NextValue());

  source.Reseed();
  for (int n = 0; n < 20; ++n) ASSERT_EQ(source.NextValue(), firstRun[n]);

  // SetRange reseeds too: the same u, now on [0, 2).
  source.SetRange(0.0, 2.0, 0);
  EXPECT_EQ(source.LowerBound(), 0.0);
  EXPECT_EQ(source.UpperBound(), 2.0);
  // The first run computed -1 + 2u and this one computes 2u, so adding 1 lines them up. The two
  // are rounded differently, hence the comparison within a few units in the last place.
  for (int n = 0; n < 20; ++n)
    ASSERT_DOUBLE_EQ(source.NextValue(), firstRun[n] + 1.0);
}

TEST(RandomNumberSource, ComplexTakesRealThenImaginary) {
  const int32_t seed = 21;
  KRandomNumberSource source(-1.0, 1.0, 0, &seed, 1);
  auto oracle = Oracle(RNG_Auto, {21});
  for (int n = 0; n < 100; ++n) {
    const std::complex<double> z = source.NextComplex();
    // Separate statements fix the order of the two oracle draws; as arguments of one call their
    // order would be unspecified.
    ASSERT_EQ(z.real(), -1.0 + oracle->Next() * 2.0);
    ASSERT_EQ(z.imag(), -1.0 + oracle->Next() * 2.0);
  }
}

TEST(RandomNumberSource, NullSeedsWithACountTakeAnAutoSeed) {
  KRandomNumberSource probe(0.0, 1.0, 0, nullptr, 0);
  // The probe uses up one automatic seed to reveal the counter, so the source built below must
  // receive the one after it.
  const int32_t next = probe.Seeds()[0] + 1;
  zol::common::ClearAssertions();
  KRandomNumberSource source(0.0, 1.0, 0, nullptr, 3);
  const auto log = zol::common::TakeAssertions();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].expression, "seeds != nullptr");
  EXPECT_EQ(log[0].code, "PF");
  EXPECT_EQ(source.Seeds(), std::vector<int32_t>{next});
}

}  // namespace
