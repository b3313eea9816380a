//===- KWHRandomGenerator.h - Wichmann-Hill combined generator --*- C++ -*-===//
//
// The Wichmann-Hill combined generator (Applied Statistics algorithm
// AS 183): three small multiplicative generators modulo 30269, 30307 and
// 30323 whose scaled sum, taken modulo 1, is uniform on [0, 1). A non-zero
// fourth seed adds "shuffling": an additive lagged Fibonacci generator of
// 16-bit values, lags 47 and 5, whose value k in 0...65534 is added to
// 65535 u modulo 65535.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <bit>

#include "random/KRandomGenerator.h"

class KWHRandomGenerator final : public KRandomGenerator {
  static constexpr uint32_t kM1 = 30269, kM2 = 30307, kM3 = 30323;

 public:
  static constexpr int kLagSize = 47;
  static constexpr int kMaxSeeds = 4;

  /// Seeded as Seed() with the four values.
  KWHRandomGenerator(int32_t k1, int32_t k2, int32_t k3, int32_t k4);

  std::unique_ptr<KRandomGenerator> Clone() const override;
  /// Takes the first min(count, 4) seeds, missing ones 0: s1..s3 = k1..k3
  /// + 1 (mod 2^32; a value whose first step gives 0, where that part
  /// would stay, becomes 1), s4 = k4 (0: no lagged combination). Returns
  /// the number of seeds taken.
  int Seed(const int32_t* seeds, int count) override;
  /// In [0, 1). Inline so that callers holding the final type (the random
  /// digital source's per-symbol loop) get it without a call.
  double Next() override {
    // The products are taken modulo 2^32 as the state type gives them;
    // after the first step every state is below its modulus and nothing
    // wraps.
    m_s1 = (171u * m_s1) % kM1;
    m_s2 = (172u * m_s2) % kM2;
    m_s3 = (170u * m_s3) % kM3;
    // Each term is in [0, 1), so the sum is in [0, 3).
    const double u =
        FractionalPart(m_s1 / 30269.0 + m_s2 / 30307.0 + m_s3 / 30323.0);
    if (m_s4 == 0) return u;
    const uint32_t k = NextLagged();
    // u * 65535 + k is in [0, 131069].
    return Mod65535(u * 65535.0 + k) / 65535.0;
  }

  /// x - floor(x) for 0 <= x < 4: bit for bit fmod(x, 1.0), and cheaper.
  static double FractionalPart(double x) {
    // Both forms are exact. fmod always is. For x in [0, 1) nothing is
    // subtracted; for x in [n, n + 1) with n = 1, 2, 3 the operands of
    // x - n satisfy n / 2 <= x <= 2 n, so by Sterbenz's lemma the
    // difference is representable and the subtraction does not round. Two
    // exact results of the same real number are the same double (+0 at
    // integers in both forms, x being non-negative). x >= 0, so truncation
    // to int is floor, and for x < 4 it fits an int.
    return x - static_cast<double>(static_cast<int>(x));
  }
  /// y mod 65535 for 0 <= y < 131070: bit for bit fmod(y, 65535.0). y -
  /// 65535 is exact by Sterbenz's lemma (65535 / 2 <= y <= 2 * 65535), and
  /// y - 0 is y. Subtracting a selected constant rather than branching
  /// keeps the half-and-half choice off the branch predictor.
  static double Mod65535(double y) {
    const uint64_t mask = 0 - static_cast<uint64_t>(y >= 65535.0);
    return y - std::bit_cast<double>(std::bit_cast<uint64_t>(65535.0) & mask);
  }

  uint32_t InitialS1() const { return m_initS1; }
  uint32_t InitialS2() const { return m_initS2; }
  uint32_t InitialS3() const { return m_initS3; }
  uint32_t S4() const { return m_s4; }

 private:
  /// The next value k in 0...65534 of the lagged generator.
  uint32_t NextLagged();

  uint32_t m_lagTable[kLagSize] = {};
  int32_t m_lagIndexA = 4;
  int32_t m_lagIndexB = kLagSize - 1;
  uint32_t m_s1 = 1, m_s2 = 1, m_s3 = 1;
  uint32_t m_initS1 = 1, m_initS2 = 1, m_initS3 = 1;
  uint32_t m_s4 = 0;
};
