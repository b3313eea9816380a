//===- ConfidenceInterval.h - Exact binomial intervals ----------*- C++ -*-===//
//
// The Clopper-Pearson interval of an error rate and the beta-distribution
// functions it rests on.
//
// How to call:
//   zol::report::RateInterval ci = zol::report::ClopperPearson(100, 1000000);
//   // ci.low = 8.1365e-5, ci.high = 1.2163e-4, ci.upperBoundOnly = false
//   zol::report::ClopperPearson(0, 1000000).upperBoundOnly  // true
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace zol::report {

/// The regularised incomplete beta function I_x(a, b) for a, b > 0 and
/// 0 <= x <= 1, evaluated by its continued fraction (modified Lentz method)
/// with the prefactor x^a (1-x)^b / B(a, b) formed from Stirling-corrected
/// logarithms, so that a or b of 1e9 keeps about 1e-12 relative accuracy.
/// Throws std::invalid_argument outside that domain.
double RegularizedIncompleteBeta(double a, double b, double x);

/// The p-quantile of the Beta(a, b) distribution: the x with
/// I_x(a, b) = p, for a, b > 0 and 0 <= p <= 1. Newton steps from the
/// Abramowitz-Stegun 26.5.22 starting value, kept inside a bracket that
/// bisection narrows whenever a step would leave it. Throws
/// std::invalid_argument outside the domain.
double InverseRegularizedIncompleteBeta(double a, double b, double p);

/// A two-sided interval of a rate in [0, 1].
struct RateInterval {
  double low = 0.0;
  double high = 1.0;
  /// No error was seen: `low` is 0 and only `high` says something, as an
  /// upper bound of the rate.
  bool upperBoundOnly = false;
};

/// The exact (Clopper-Pearson) two-sided interval at confidence `level`
/// for `errors` events in `trials` trials: low is the alpha/2 quantile of
/// Beta(k, n-k+1), high the 1-alpha/2 quantile of Beta(k+1, n-k), with
/// alpha = 1 - level. k = 0 gives [0, 1 - (alpha/2)^(1/n)] as an upper
/// bound; k = n gives [(alpha/2)^(1/n), 1]. Throws std::invalid_argument
/// when trials is 0, errors > trials, or level is not inside (0, 1).
RateInterval ClopperPearson(uint64_t errors, uint64_t trials,
                            double level = 0.95);

}  // namespace zol::report
