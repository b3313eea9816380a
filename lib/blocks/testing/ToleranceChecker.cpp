//===- ToleranceChecker.cpp - Value comparison of the tolerance testers ---===//
#include "blocks/testing/ToleranceChecker.h"

#include <cmath>

#include "registry/ZolAssert.h"

namespace zol::blocks {

namespace {
// Absolute slack for rounding in the percentage comparison, equal to the machine epsilon of
// double.
constexpr double kEpsilon = 2.220446049250313e-16;
}  // namespace

int32_t ToleranceChecker::FirstMismatch(const double* valueA,
                                        const double* valueB, int32_t n) const {
  ZOL_ASSERT_PF(valueA != 0);
  ZOL_ASSERT_PF(valueB != 0);
  if (!valueA || !valueB) return -1;
  for (int32_t j = 0; j < n; ++j) {
    const double a = valueA[j], b = valueB[j];
    if (m_kind == kAbsolute) {
      if (std::fabs(a - b) > m_tolerance) return j;
      continue;
    }
    // r is the reference the percentage is taken of, o the other value. On equal magnitudes r
    // stays b.
    double r = b, o = a;
    switch (m_kind) {
      case kPercentOfFirst:
        r = a;
        o = b;
        break;
      case kPercentOfLarger:
        if (std::fabs(a) > std::fabs(b)) r = a, o = b;
        break;
      case kPercentOfSmaller:
        if (std::fabs(a) < std::fabs(b)) r = a, o = b;
        break;
      default:  // percent of the second
        break;
    }
    // Both sides are scaled by 100 to avoid a division. At 1 percent with r = 200, o = 202 passes
    // (200 against just under 200) and o = 203 fails (200 against 300). With r = 0 only an o
    // within kEpsilon passes. The negated test makes NaN a mismatch.
    if (!(std::fabs(m_tolerance * r) >= (std::fabs(o - r) - kEpsilon) * 100.0))
      return j;
  }
  return -1;
}

}  // namespace zol::blocks
