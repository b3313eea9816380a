//===- KRandomGenerator.cpp - Uniform pseudo-random generators ------------===//
#include "random/KRandomGenerator.h"

#include <cmath>

#include "registry/ZolAssert.h"

KRandomGenerator::~KRandomGenerator() = default;

int KRandomGenerator::Seed(const int32_t*, int) { return 0; }

int KRandomGenerator::UsableSeedCount(const int32_t* seeds, int count) {
  if (count <= 0) return 0;
  if (seeds == nullptr) {
    ZOL_ASSERT_PF(seeds != nullptr);
    return 0;
  }
  return count;
}

double KRandomGenerator::Uniform(double lo, double hi) {
  return lo + Next() * (hi - lo);
}

int32_t KRandomGenerator::UniformInt(int32_t lo, int32_t hi) {
  if (lo > hi) {
    ZOL_ASSERT_PF(lo <= hi);
    return lo;
  }
  // hi + 1 is formed in double so that hi = INT32_MAX does not overflow.
  // floor rather than truncation: with a negative lo, truncation toward
  // zero would fold (-1, 1) onto 0 and nearly never give lo.
  const double v = std::floor(Uniform(lo, static_cast<double>(hi) + 1.0));
  if (v >= static_cast<double>(hi)) return hi;  // Next() == 1.0 gives hi + 1
  if (v <= static_cast<double>(lo)) return lo;
  return static_cast<int32_t>(v);
}
