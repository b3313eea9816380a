//===- KShuffledMSLCGRandomGeneratorTest.cpp - Shuffled minimal standard --===//
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "random/KShuffledMSLCGRandomGenerator.h"

namespace {

constexpr int64_t kM = 2147483647;  // 2^31 - 1

/// 16807^n x mod (2^31 - 1), by square and multiply in 64 bits.
int64_t MinStdAfter(int64_t x, int n) {
  int64_t r = 1, base = 16807;
  for (; n > 0; n >>= 1, base = base * base % kM)
    if (n & 1) r = r * base % kM;
  return r * x % kM;
}

TEST(ShuffledMinimalStandard, SchrageStepMatchesExactProduct) {
  const int32_t lo = std::numeric_limits<int32_t>::min();
  const int32_t hi = std::numeric_limits<int32_t>::max();
  const int32_t xs[] = {0,          1,      2,  127772, 127773,  127774, 2836,
                        1043618065, hi - 1, hi, -1,     -127773, lo + 1, lo};
  for (int32_t x : xs) {
    int64_t want = (int64_t{16807} * x) % kM;
    if (want < 0) want += kM;
    EXPECT_EQ(KShuffledMSLCGRandomGenerator::Step(x), want) << x;
  }
  // And along a long minimal standard orbit.
  int32_t x = 1;
  for (int n = 0; n < 1000000; ++n) {
    const int32_t next = KShuffledMSLCGRandomGenerator::Step(x);
    ASSERT_EQ(next, int64_t{16807} * x % kM) << x;
    x = next;
  }
}

TEST(ShuffledMinimalStandard, FirstOutputsFollowTheShuffleTable) {
  // After seeding from x0, entry j of the table holds x_(40 - j) (x_n =
  // 16807^n x0 mod m: eight warm-up steps, then entries 31 down to 0) and
  // the last output y is x_40. A draw steps x to x_41, takes entry
  // y div 2^26 and puts x_41 in its place.
  struct Case {
    int32_t seed;
    int32_t x0;
  } cases[] = {
      {0, 1},
      {5, 6},
      {-1, 1},          // x = 0 becomes 1
      {2147483646, 1},  // x = m would stay 0
      {-10, -9},        // negative x: residue of -9
      {1000000000, 1000000001},
  };
  for (const Case& c : cases) {
    KShuffledMSLCGRandomGenerator g(c.seed);
    EXPECT_EQ(g.SeedUsed(), c.x0) << c.seed;
    const int64_t x0 = (c.x0 % kM + kM) % kM;
    auto entry = [&](int j) { return MinStdAfter(x0, 40 - j); };
    const int j1 = static_cast<int>(MinStdAfter(x0, 40) >> 26);
    const int64_t y1 = entry(j1);
    EXPECT_EQ(g.Next(), y1 / 2147483647.0) << c.seed;
    const int j2 = static_cast<int>(y1 >> 26);
    const int64_t y2 = j2 == j1 ? MinStdAfter(x0, 41) : entry(j2);
    EXPECT_EQ(g.Next(), y2 / 2147483647.0) << c.seed;
  }
}

TEST(ShuffledMinimalStandard, SeedResultAndRestart) {
  KShuffledMSLCGRandomGenerator g(7);
  const double first = g.Next();
  g.Next();
  EXPECT_EQ(g.Seed(nullptr, 0), 0);
  EXPECT_EQ(g.SeedUsed(), 1);
  const int32_t seed = 7;
  EXPECT_EQ(g.Seed(&seed, 1), 1);
  EXPECT_EQ(g.Next(), first);
}

}  // namespace
