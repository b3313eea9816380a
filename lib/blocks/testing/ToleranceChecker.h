//===- ToleranceChecker.h - Value comparison of the tolerance testers -*- C++
//-*-===//
//
// Compares two arrays of values under a tolerance: absolute, or a percentage
// of one side (the first, the second, the larger or the smaller in
// magnitude).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace zol::blocks {

class ToleranceChecker {
 public:
  enum Kind : int32_t {
    kAbsolute,
    kPercentOfFirst,
    kPercentOfSecond,
    kPercentOfLarger,
    kPercentOfSmaller
  };

  void Set(double tolerance, int32_t kind) {
    m_tolerance = tolerance;
    m_kind = kind;
  }
  /// Index of the first of the `n` pairs (a[j], b[j]) out of tolerance; -1
  /// when every pair is within it.
  int32_t FirstMismatch(const double* a, const double* b, int32_t n) const;

 private:
  double m_tolerance = 0.0;
  int32_t m_kind = kAbsolute;
};

}  // namespace zol::blocks
