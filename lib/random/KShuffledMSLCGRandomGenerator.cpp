//===- KShuffledMSLCGRandomGenerator.cpp - Shuffled minimal standard ------===//
#include "random/KShuffledMSLCGRandomGenerator.h"

#include <algorithm>

KShuffledMSLCGRandomGenerator::KShuffledMSLCGRandomGenerator(int32_t seed) {
  Seed(&seed, 1);
}

std::unique_ptr<KRandomGenerator> KShuffledMSLCGRandomGenerator::Clone() const {
  return std::make_unique<KShuffledMSLCGRandomGenerator>(*this);
}

int KShuffledMSLCGRandomGenerator::Seed(const int32_t* seeds, int count) {
  const bool seeded = UsableSeedCount(seeds, count) > 0;
  int32_t x =
      seeded ? static_cast<int32_t>(static_cast<uint32_t>(seeds[0]) + 1u) : 1;
  // 0 and +-(2^31 - 1) are multiples of the modulus: x would stay 0.
  if (x % kModulus == 0) x = 1;
  m_seedUsed = x;
  for (int j = kTableSize + 7; j >= 0; --j) {
    x = Step(x);
    if (j < kTableSize) m_table[j] = x;
  }
  m_x = x;
  m_y = m_table[0];
  return seeded ? 1 : 0;
}

double KShuffledMSLCGRandomGenerator::Next() {
  m_x = Step(m_x);
  // 2^31 / 32 = 2^26: the top five bits of the last output pick the entry.
  const int j = m_y / 67108864;
  m_y = m_table[j];
  m_table[j] = m_x;
  return std::min(m_y / 2147483647.0, kLargestResult);
}
