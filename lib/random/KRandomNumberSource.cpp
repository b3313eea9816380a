//===- KRandomNumberSource.cpp - Seeded values from a chosen generator ----===//
#include "random/KRandomNumberSource.h"

#include <cfloat>
#include <cmath>

#include "random/KLCGRandomGenerator.h"
#include "random/KShuffledMSLCGRandomGenerator.h"
#include "registry/ZolAssert.h"

namespace {

/// The next automatic seed; shared by every source of the process and
/// touched only from the simulation thread.
int32_t g_autoSeed = 1;

int32_t TakeAutoSeed() {
  const int32_t seed = g_autoSeed;
  g_autoSeed = static_cast<int32_t>(static_cast<uint32_t>(seed) + 1u);
  return seed;
}

}  // namespace

KRandomNumberSource::KRandomNumberSource(double lowerBound, double upperBound,
                                         int32_t levels, const int32_t* seeds,
                                         int count) {
  KRandomNumberSource::SetRange(lowerBound, upperBound, levels);
  KRandomNumberSource::SetSeeds(seeds, count);
}

KRandomNumberSource::~KRandomNumberSource() = default;

void KRandomNumberSource::SetRange(double lowerBound, double upperBound,
                                   int32_t levels) {
  m_lowerBound = lowerBound;
  m_upperBound = upperBound;
  m_levels = levels;
  Reseed();
}

int KRandomNumberSource::SetSeeds(const int32_t* seeds, int count) {
  if (count > 0 && seeds == nullptr) {
    ZOL_ASSERT_PF(seeds != nullptr);
    count = 0;
  }
  if (count > 0)
    m_seeds.assign(seeds, seeds + count);
  else
    m_seeds.assign(1, TakeAutoSeed());
  const int used =
      m_active->Seed(m_seeds.data(), static_cast<int>(m_seeds.size()));
  Reseed();
  return used;
}

void KRandomNumberSource::Reseed() {
  if (m_seeds.empty())
    m_active->Seed(nullptr, 0);
  else
    m_active->Seed(m_seeds.data(), static_cast<int>(m_seeds.size()));
}

double KRandomNumberSource::NextValue() {
  double u = m_active->Next();
  if (m_levels > 0) {
    // u levels is in [0, 2^31): truncation is floor, and stays inline.
    u = static_cast<double>(static_cast<int64_t>(u * m_levels)) / m_levels;
  }
  if (m_upperBound == DBL_MAX && m_lowerBound == -DBL_MAX)
    return (2.0 * u - 1.0) * DBL_MAX;
  const double span = m_upperBound - m_lowerBound;
  if (std::isfinite(span)) return m_lowerBound + u * span;
  // Bounds of opposite signs whose distance exceeds DBL_MAX: the weighted
  // form has terms of opposite signs and cannot overflow.
  return m_lowerBound * (1.0 - u) + m_upperBound * u;
}

std::complex<double> KRandomNumberSource::NextComplex() {
  const double re = NextValue();
  const double im = NextValue();
  return {re, im};
}

bool KRandomNumberSource::SelectGenerator(int32_t rngType) {
  std::unique_ptr<KRandomGenerator> chosen;
  switch (rngType) {
    case RNG_Auto:
    case RNG_WichmannHill:
      break;
    case RNG_MinimalStandard:
      chosen = std::make_unique<KLCGRandomGenerator>(16807, 0, 2147483647, 0);
      break;
    case RNG_ShuffledMinimalStandard:
      chosen = std::make_unique<KShuffledMSLCGRandomGenerator>(0);
      break;
    default:
      return false;
  }
  m_owned = std::move(chosen);
  m_active = m_owned ? m_owned.get() : &m_default;
  Reseed();
  return true;
}
