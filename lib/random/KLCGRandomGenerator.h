//===- KLCGRandomGenerator.h - Linear congruential generator ----*- C++ -*-===//
//
// state <- (a * state + c) mod m, result state / m. With a = 16807, c = 0,
// m = 2^31 - 1 this is the "minimal standard" generator of Park and Miller
// (1988), whose results lie in (0, 1).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "random/KRandomGenerator.h"

class KLCGRandomGenerator final : public KRandomGenerator {
 public:
  /// m = 0 stands for 2^32.
  KLCGRandomGenerator(uint32_t a, uint32_t c, uint32_t m, uint32_t seed);

  std::unique_ptr<KRandomGenerator> Clone() const override;
  /// state = seeds[0] + 1 (mod 2^32), or 1 without seeds; a state that
  /// would keep a multiplicative generator (c = 0) at 0 becomes 1.
  /// Returns 1 with seeds, else 0.
  int Seed(const int32_t* seeds, int count) override;
  /// state / m, in [0, 1); with m = 0, state / (2^32 - 1), in [0, 1].
  double Next() override;

  uint32_t State() const { return m_state; }
  uint32_t InitialSeed() const { return m_initialSeed; }

 private:
  uint32_t m_state;
  uint32_t m_a;
  uint32_t m_c;
  uint32_t m_m;
  uint32_t m_initialSeed;
};
