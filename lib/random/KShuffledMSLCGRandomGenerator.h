//===- KShuffledMSLCGRandomGenerator.h - Shuffled minimal standard -*- C++ -*-//
//
// The Park-Miller minimal standard generator (x <- 16807 x mod 2^31 - 1)
// read through a 32-entry Bays-Durham shuffle table, as in the routine
// ran1 of Press et al., "Numerical Recipes". The shuffle breaks up the
// serial correlation of successive minimal standard values.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "random/KRandomGenerator.h"

class KShuffledMSLCGRandomGenerator final : public KRandomGenerator {
 public:
  static constexpr int kTableSize = 32;
  static constexpr int32_t kModulus = 2147483647;  // 2^31 - 1
  static constexpr int32_t kMultiplier = 16807;    // 7^5
  /// The largest result: 1 - 2^-52, so that 1.0 itself never comes out.
  static constexpr double kLargestResult = 0.9999999999999998;

  explicit KShuffledMSLCGRandomGenerator(int32_t seed);

  std::unique_ptr<KRandomGenerator> Clone() const override;
  /// x = seeds[0] + 1 (mod 2^32), or 1 without seeds; a multiple of the
  /// modulus (which would keep x at 0) becomes 1. Eight warm-up steps, then
  /// 32 steps fill the table from its last entry down. Returns 1 with
  /// seeds, else 0.
  int Seed(const int32_t* seeds, int count) override;
  /// One table entry / (2^31 - 1), in (0, 1).
  double Next() override;

  /// 16807 x mod (2^31 - 1) by Schrage's method (q = 127773, r = 2836), in
  /// 32-bit arithmetic without overflow for every int32 x. The result is
  /// the non-negative residue, in [0, 2^31 - 2].
  static constexpr int32_t Step(int32_t x) {
    const int32_t k = x / 127773;
    const int32_t v = kMultiplier * (x - k * 127773) - 2836 * k;
    return v < 0 ? v + kModulus : v;
  }

  int32_t SeedUsed() const { return m_seedUsed; }

 private:
  int32_t m_seedUsed = 1;
  int32_t m_x = 1;
  int32_t m_y = 0;
  int32_t m_table[kTableSize] = {};
};
