//===- KWHRandomGenerator.cpp - Wichmann-Hill combined generator ----------===//
#include "random/KWHRandomGenerator.h"

namespace {


/// k + 1 modulo 2^32; replaced by 1 when the part's first step, a s
/// modulo 2^32 then modulo m, would give 0, where the part would stay.
uint32_t WHState(int32_t k, uint32_t a, uint32_t m) {
  const uint32_t s = static_cast<uint32_t>(k) + 1u;
  return (a * s) % m == 0 ? 1u : s;
}

}  // namespace

KWHRandomGenerator::KWHRandomGenerator(int32_t k1, int32_t k2, int32_t k3,
                                       int32_t k4) {
  const int32_t seeds[kMaxSeeds] = {k1, k2, k3, k4};
  Seed(seeds, kMaxSeeds);
}

std::unique_ptr<KRandomGenerator> KWHRandomGenerator::Clone() const {
  return std::make_unique<KWHRandomGenerator>(*this);
}

int KWHRandomGenerator::Seed(const int32_t* seeds, int count) {
  int32_t k[kMaxSeeds] = {0, 0, 0, 0};
  int taken = UsableSeedCount(seeds, count);
  if (taken > kMaxSeeds) taken = kMaxSeeds;
  for (int i = 0; i < taken; ++i) k[i] = seeds[i];
  m_s1 = m_initS1 = WHState(k[0], 171, kM1);
  m_s2 = m_initS2 = WHState(k[1], 172, kM2);
  m_s3 = m_initS3 = WHState(k[2], 170, kM3);
  m_s4 = static_cast<uint32_t>(k[3]);
  // The lag table comes from s4 through a 32-bit LCG whose halves are
  // swapped, so the low 16 bits that the table keeps are its better bits.
  uint32_t t = m_s4;
  for (uint32_t& entry : m_lagTable) {
    t = t * 61u + 7187u;
    t = (t << 16) | (t >> 16);
    entry = t;
  }
  m_lagIndexA = 4;
  m_lagIndexB = kLagSize - 1;
  return taken;
}

uint32_t KWHRandomGenerator::NextLagged() {
  uint32_t v;
  do {
    v = (m_lagTable[m_lagIndexA] + m_lagTable[m_lagIndexB]) & 0xFFFFu;
    m_lagTable[m_lagIndexB] = v;
    m_lagIndexA = m_lagIndexA == 0 ? kLagSize - 1 : m_lagIndexA - 1;
    m_lagIndexB = m_lagIndexB == 0 ? kLagSize - 1 : m_lagIndexB - 1;
  } while (v == 65535u);
  return v;
}
