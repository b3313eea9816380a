//===- KWHRandomGeneratorTest.cpp - Wichmann-Hill combined generator ------===//
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "random/KWHRandomGenerator.h"

namespace {

constexpr uint32_t kM1 = 30269, kM2 = 30307, kM3 = 30323;
// Zeisel (1986): the three-part generator is one multiplicative LCG with
// modulus m1 m2 m3 and the multiplier that is 171, 172, 170 modulo m1, m2,
// m3 (Chinese remainder theorem).
constexpr int64_t kZeiselModulus = 27817185604309;
constexpr int64_t kZeiselMultiplier = 16555425264690;

using int128 = __int128;

int64_t MulMod(int64_t a, int64_t b, int64_t m) {
  return static_cast<int64_t>(static_cast<int128>(a) * b % m);
}

/// The residue modulo m1 m2 m3 congruent to r1, r2, r3 modulo m1, m2, m3.
int64_t Crt(int64_t r1, int64_t r2, int64_t r3) {
  const int64_t m[3] = {kM1, kM2, kM3};
  const int64_t r[3] = {r1, r2, r3};
  int64_t sum = 0;
  for (int i = 0; i < 3; ++i) {
    const int64_t mi = kZeiselModulus / m[i];
    // Inverse of mi modulo m[i] by Fermat (each modulus is prime).
    int64_t inv = 1, base = mi % m[i];
    for (int64_t e = m[i] - 2; e > 0; e >>= 1, base = base * base % m[i])
      if (e & 1) inv = inv * base % m[i];
    sum = (sum + MulMod(r[i] * mi % kZeiselModulus, inv, kZeiselModulus)) %
          kZeiselModulus;
  }
  return sum;
}

TEST(WichmannHill, ZeiselMultiplierIsTheCrtOfThePartMultipliers) {
  EXPECT_EQ(Crt(171, 172, 170), kZeiselMultiplier);
  EXPECT_EQ(int64_t{kM1} * kM2 * kM3, kZeiselModulus);
}

TEST(WichmannHill, FirstOutputOfSeedZero) {
  // Seed {0}: s1 = s2 = s3 = 1, so the first value is the fractional part
  // of 171/30269 + 172/30307 + 170/30323, here in exact integer arithmetic.
  const int64_t num = 171LL * kM2 * kM3 + 172LL * kM1 * kM3 + 170LL * kM1 * kM2;
  const long double expected =
      static_cast<long double>(num % kZeiselModulus) / kZeiselModulus;
  KWHRandomGenerator g(0, 0, 0, 0);
  const int32_t zero = 0;
  EXPECT_EQ(g.Seed(&zero, 1), 1);
  EXPECT_NEAR(g.Next(), static_cast<double>(expected), 1e-15);
}

TEST(WichmannHill, MatchesTheEquivalentSingleLcg) {
  // Every value is X/m of the Zeisel LCG, to the rounding of three
  // quotients and two sums (< 8e-16); X/m stays >= 1/m = 3.6e-14 away from
  // 0 and 1, so the fractional part never wraps differently.
  const std::vector<std::vector<int32_t>> seedSets = {
      {0, 0, 0},
      {1, 2, 3},
      {29999, 30000, 12345},
      {2000000000, -7, 123456789}};  // 171 s1 and 170 s3 wrap at 2^32
  for (const auto& seeds : seedSets) {
    KWHRandomGenerator g(0, 0, 0, 0);
    g.Seed(seeds.data(), static_cast<int>(seeds.size()));
    // The first step in the state's 32-bit arithmetic, then the LCG.
    const uint32_t s1 = (171u * (static_cast<uint32_t>(seeds[0]) + 1u)) % kM1;
    const uint32_t s2 = (172u * (static_cast<uint32_t>(seeds[1]) + 1u)) % kM2;
    const uint32_t s3 = (170u * (static_cast<uint32_t>(seeds[2]) + 1u)) % kM3;
    // s1/m1 + s2/m2 + s3/m3 = X/m modulo 1.
    int64_t x = (s1 * int64_t{kM2} * kM3 + s2 * int64_t{kM1} * kM3 +
                 s3 * int64_t{kM1} * kM2) %
                kZeiselModulus;
    for (int n = 0; n < 100000; ++n) {
      const long double expected = static_cast<long double>(x) / kZeiselModulus;
      ASSERT_NEAR(g.Next(), static_cast<double>(expected), 1e-15)
          << "seed " << seeds[0] << " draw " << n;
      x = MulMod(x, kZeiselMultiplier, kZeiselModulus);
    }
  }
}

TEST(WichmannHill, SeedTakesAtMostFourSeeds) {
  const int32_t seeds[5] = {3, 4, 5, 6, 99};
  struct Case {
    const int32_t* seeds;
    int count;
    int taken;
  } cases[] = {
      {nullptr, 0, 0}, {seeds, 0, 0}, {seeds, -2, 0}, {seeds, 1, 1},
      {seeds, 3, 3},   {seeds, 4, 4}, {seeds, 5, 4},
  };
  for (const Case& c : cases) {
    KWHRandomGenerator g(0, 0, 0, 0);
    EXPECT_EQ(g.Seed(c.seeds, c.count), c.taken) << c.count;
    // Missing seeds are 0; the fifth is ignored.
    KWHRandomGenerator ref(
        c.taken > 0 ? seeds[0] : 0, c.taken > 1 ? seeds[1] : 0,
        c.taken > 2 ? seeds[2] : 0, c.taken > 3 ? seeds[3] : 0);
    EXPECT_EQ(g.S4(), ref.S4());
    for (int n = 0; n < 50; ++n) ASSERT_EQ(g.Next(), ref.Next()) << c.count;
  }
}

TEST(WichmannHill, PartsThatWouldStayZeroStartFromOne) {
  // A part whose first step, a s mod 2^32 mod m, gives 0 stays at 0 for
  // ever; with all three dead the output would be constant.
  struct Case {
    int32_t k1, k2, k3;
    uint32_t s1;  // expected initial s1
  } cases[] = {
      {-1, -1, -1, 1},           // s = 0
      {30268, 30306, 30322, 1},  // s = m
      {60537, -1, 30322, 1},     // s1 = 2 m1
      {2147455213, -1, -1, 1},   // 171 s1 wraps to a multiple of m1
      // s1 = 70947 m1, but 171 s1 wraps to 9472 mod m1: alive, kept.
      {2147464473, -1, -1, 2147464474},
  };
  for (const Case& c : cases) {
    KWHRandomGenerator g(c.k1, c.k2, c.k3, 0);
    EXPECT_EQ(g.InitialS1(), c.s1) << c.k1;
    EXPECT_EQ(g.InitialS2(), 1u) << c.k1;
    EXPECT_EQ(g.InitialS3(), 1u) << c.k1;
    if (c.s1 != 1) continue;
    KWHRandomGenerator fromOne(0, 0, 0, 0);
    for (int n = 0; n < 20; ++n) ASSERT_EQ(g.Next(), fromOne.Next());
  }
}

/// The generator as the algorithm states it, with both fractional parts
/// taken by fmod.
class FmodWichmannHill {
 public:
  FmodWichmannHill(int32_t k1, int32_t k2, int32_t k3, int32_t k4)
      : s1_(static_cast<uint32_t>(k1) + 1u),
        s2_(static_cast<uint32_t>(k2) + 1u),
        s3_(static_cast<uint32_t>(k3) + 1u),
        s4_(static_cast<uint32_t>(k4)) {
    uint32_t t = s4_;
    for (uint32_t& e : lag_) {
      t = t * 61u + 7187u;
      e = (t << 16) | (t >> 16);
      t = e;
    }
  }
  double Next() {
    s1_ = (171u * s1_) % 30269u;
    s2_ = (172u * s2_) % 30307u;
    s3_ = (170u * s3_) % 30323u;
    const double u =
        std::fmod(s1_ / 30269.0 + s2_ / 30307.0 + s3_ / 30323.0, 1.0);
    if (s4_ == 0) return u;
    uint32_t v;
    do {
      v = (lag_[a_] + lag_[b_]) % 65536u;
      lag_[b_] = v;
      a_ = a_ == 0 ? 46 : a_ - 1;
      b_ = b_ == 0 ? 46 : b_ - 1;
    } while (v == 65535u);
    return std::fmod(u * 65535.0 + v, 65535.0) / 65535.0;
  }

 private:
  uint32_t s1_, s2_, s3_, s4_;
  uint32_t lag_[47];
  int a_ = 4, b_ = 46;
};

TEST(WichmannHill, BitIdenticalToTheFmodForm) {
  // Seeds whose parts are all in 1..30268, so that the fmod form (which
  // has no replacement of dead parts) runs the same states.
  struct Case {
    int32_t k1, k2, k3, k4;
  } cases[] = {
      {0, 0, 0, 0},
      {1, 2, 3, 0},
      {1, 2, 3, 4},  // lagged combination
      {17000, 29999, 5, -123456789},
      {2000000000, 77, 30000, 65535},  // first products wrap at 2^32
  };
  constexpr int kDraws = 10000000;
  for (const Case& c : cases) {
    KWHRandomGenerator g(c.k1, c.k2, c.k3, c.k4);
    FmodWichmannHill ref(c.k1, c.k2, c.k3, c.k4);
    for (int n = 0; n < kDraws; ++n) {
      const double got = g.Next();
      const double want = ref.Next();
      if (std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(want))
        FAIL() << "seeds " << c.k1 << "," << c.k2 << "," << c.k3 << "," << c.k4
               << " draw " << n << ": " << got << " vs " << want;
    }
  }
}

TEST(WichmannHill, FractionFormsAgreeAtTheBoundaries) {
  const double inf = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double xs[] = {0.0, tiny, std::nextafter(1.0, 0.0), 1.0,
                       std::nextafter(1.0, inf), 1.5, std::nextafter(2.0, 0.0),
                       2.0, std::nextafter(2.0, inf), std::nextafter(3.0, 0.0),
                       3.0, std::nextafter(3.0, inf), std::nextafter(4.0, 0.0),
                       // largest sum of the three parts
                       30268 / 30269.0 + 30306 / 30307.0 + 30322 / 30323.0};
  for (double x : xs)
    EXPECT_EQ(std::bit_cast<uint64_t>(KWHRandomGenerator::FractionalPart(x)),
              std::bit_cast<uint64_t>(std::fmod(x, 1.0)))
        << std::hexfloat << x;

  const double ys[] = {0.0,
                       tiny,
                       0.5,
                       std::nextafter(65535.0, 0.0),
                       65535.0,
                       std::nextafter(65535.0, inf),
                       65535.5,
                       131069.0,
                       std::nextafter(131070.0, 0.0)};
  for (double y : ys)
    EXPECT_EQ(std::bit_cast<uint64_t>(KWHRandomGenerator::Mod65535(y)),
              std::bit_cast<uint64_t>(std::fmod(y, 65535.0)))
        << std::hexfloat << y;
}

}  // namespace
