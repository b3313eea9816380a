//===- KLCGRandomGenerator.cpp - Linear congruential generator ------------===//
#include "random/KLCGRandomGenerator.h"

namespace {

/// 2^31 - 1, the minimal standard modulus; reduced without a division.
constexpr uint32_t kMersenne31 = 0x7FFFFFFFu;

}  // namespace

KLCGRandomGenerator::KLCGRandomGenerator(uint32_t a, uint32_t c, uint32_t m,
                                         uint32_t seed)
    : m_state(seed), m_a(a), m_c(c), m_m(m), m_initialSeed(seed) {}

std::unique_ptr<KRandomGenerator> KLCGRandomGenerator::Clone() const {
  return std::make_unique<KLCGRandomGenerator>(*this);
}

int KLCGRandomGenerator::Seed(const int32_t* seeds, int count) {
  const bool seeded = UsableSeedCount(seeds, count) > 0;
  m_state = seeded ? static_cast<uint32_t>(seeds[0]) + 1u : 1u;
  if (m_state == 0) m_state = 1;
  // With c = 0 a state that is a multiple of m stays 0 for ever.
  if (m_c == 0 && m_m != 0 && m_state % m_m == 0) m_state = 1;
  return seeded ? 1 : 0;
}

double KLCGRandomGenerator::Next() {
  if (m_m == 0) {
    m_state = m_a * m_state + m_c;  // modulo 2^32
    return m_state / 4294967295.0;
  }
  // (2^32 - 1)^2 + 2^32 - 1 < 2^64: the product and sum are exact.
  uint64_t p = static_cast<uint64_t>(m_a) * m_state + m_c;
  if (m_m == kMersenne31) {
    // 2^31 = 1 modulo 2^31 - 1, so the bits above 31 fold onto the low
    // ones: p < 2^64 becomes < 2^34, then <= 2^31 + 6 < 2 m.
    p = (p & kMersenne31) + (p >> 31);
    p = (p & kMersenne31) + (p >> 31);
    if (p >= kMersenne31) p -= kMersenne31;
  } else {
    p %= m_m;
  }
  m_state = static_cast<uint32_t>(p);
  return static_cast<double>(m_state) / static_cast<double>(m_m);
}
