//===- KLCGRandomGeneratorTest.cpp - Linear congruential generator --------===//
#include <gtest/gtest.h>

#include <cstdint>

#include "random/KLCGRandomGenerator.h"

namespace {

constexpr uint32_t kMinStdModulus = 2147483647;  // 2^31 - 1

TEST(LcgGenerator, ParkMillerMinimalStandardCheckValue) {
  // Park and Miller (1988): from x = 1, the 10000th value of
  // x <- 16807 x mod (2^31 - 1) is 1043618065. Seed {0} starts from 1.
  KLCGRandomGenerator g(16807, 0, kMinStdModulus, 0);
  const int32_t zero = 0;
  ASSERT_EQ(g.Seed(&zero, 1), 1);
  EXPECT_EQ(g.State(), 1u);
  EXPECT_EQ(g.Next(), 16807.0 / 2147483647.0);
  for (int n = 1; n < 10000; ++n) g.Next();
  EXPECT_EQ(g.State(), 1043618065u);
}

TEST(LcgGenerator, SeedSetsTheStartState) {
  struct Case {
    uint32_t a, c, m;
    const int32_t* seeds;
    int count;
    uint32_t state;
    int used;
  };
  const int32_t five = 5, minusOne = -1, justBelowM = 2147483646,
                minusThree = -3;
  const Case cases[] = {
      {16807, 0, kMinStdModulus, &five, 1, 6, 1},
      {16807, 0, kMinStdModulus, nullptr, 0, 1, 0},
      {16807, 0, kMinStdModulus, &five, 0, 1, 0},
      {16807, 0, kMinStdModulus, &minusOne, 1, 1, 1},  // -1 + 1 = 0 -> 1
      // Multiples of m keep a multiplicative generator at 0: start from 1.
      {16807, 0, kMinStdModulus, &justBelowM, 1, 1, 1},  // state m
      {16807, 0, kMinStdModulus, &minusThree, 1, 1, 1},  // 2^32 - 2 = 2 m
      // With an increment 0 is a valid state; only 0 itself is replaced.
      {1664525, 1013904223, 0, &minusOne, 1, 1, 1},
      {1664525, 1013904223, 0, &minusThree, 1, 4294967294u, 1},
      {5, 3, 16, &minusThree, 1, 4294967294u, 1},
  };
  for (const Case& c : cases) {
    KLCGRandomGenerator g(c.a, c.c, c.m, 12345);
    EXPECT_EQ(g.InitialSeed(), 12345u);
    EXPECT_EQ(g.Seed(c.seeds, c.count), c.used);
    EXPECT_EQ(g.State(), c.state) << c.a << " " << c.m << " " << c.count;
  }
}

TEST(LcgGenerator, StepsMatchExactModularArithmetic) {
  // The reference forms a s + c in 64 bits and reduces it with %; the
  // generator folds for m = 2^31 - 1 and divides otherwise.
  struct Case {
    uint32_t a, c, m;
    int32_t seed;
  } cases[] = {
      {16807, 0, kMinStdModulus, 0},
      {48271, 0, kMinStdModulus, 2147483645},          // starts at m - 1
      {0xFFFFFFFFu, 0xFFFFFFFFu, kMinStdModulus, -2},  // largest a s + c
      {0xFFFFFFFFu, 0, kMinStdModulus, 2147483646},    // a multiple of m
      {69069, 1, 0x80000000u, 0},
      {40692, 0, 2147483399, 41},  // L'Ecuyer's second component
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, -2},
  };
  for (const Case& c : cases) {
    KLCGRandomGenerator g(c.a, c.c, c.m, 0);
    g.Seed(&c.seed, 1);
    uint64_t x = g.State();
    for (int n = 0; n < 100000; ++n) {
      x = (c.a * x + c.c) % c.m;
      const double expected = static_cast<double>(x) / c.m;
      ASSERT_EQ(g.Next(), expected) << "a " << c.a << " m " << c.m << " #" << n;
      ASSERT_EQ(g.State(), x);
    }
  }
}

TEST(LcgGenerator, ModulusZeroMeansTwoToThe32) {
  // m = 0: arithmetic modulo 2^32, result state / (2^32 - 1), so the
  // largest state gives exactly 1.0.
  KLCGRandomGenerator quick(1664525, 1013904223, 0, 0);
  const int32_t minusOne = -1;
  quick.Seed(&minusOne, 1);  // state 1
  uint32_t x = 1;
  for (int n = 0; n < 1000; ++n) {
    x = 1664525u * x + 1013904223u;
    ASSERT_EQ(quick.Next(), x / 4294967295.0);
  }
  KLCGRandomGenerator identity(1, 0, 0, 0);
  const int32_t minusTwo = -2;  // state 2^32 - 1
  identity.Seed(&minusTwo, 1);
  EXPECT_EQ(identity.Next(), 1.0);
}

}  // namespace
