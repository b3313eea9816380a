//===- ConfidenceInterval.cpp ---------------------------------------------===//
#include "report/ConfidenceInterval.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zol::report {
namespace {

constexpr double kHalfLog2Pi = 0.91893853320467274178;  // ln(2 pi) / 2
constexpr double kEps = std::numeric_limits<double>::epsilon();

/// Stirling's error: lgamma(x) - ((x - 1/2) ln x - x + ln(2 pi) / 2). The
/// asymptotic series is used from x = 10 on, where its first omitted term
/// is below 1e-14.
double StirlingError(double x) {
  if (x < 10.0)
    return std::lgamma(x) - ((x - 0.5) * std::log(x) - x + kHalfLog2Pi);
  const double r = 1.0 / x;
  const double r2 = r * r;
  return r * (1.0 / 12 -
              r2 * (1.0 / 360 -
                    r2 * (1.0 / 1260 - r2 * (1.0 / 1680 - r2 * (1.0 / 1188)))));
}

/// The deviance term x ln(x / m) + m - x, summed as a series when x is
/// near m so that no digits cancel (C. Loader, "Fast and accurate
/// computation of binomial probabilities", 2000).
double Deviance(double x, double m) {
  if (std::fabs(x - m) < 0.1 * (x + m)) {
    const double v = (x - m) / (x + m);
    const double v2 = v * v;
    double sum = (x - m) * v;
    double term = 2.0 * x * v;
    for (int j = 1; j < 1000; ++j) {
      term *= v2;
      const double next = sum + term / (2 * j + 1);
      if (next == sum) break;
      sum = next;
    }
    return sum;
  }
  return x * std::log(x / m) + m - x;
}

/// ln(x^a y^b / B(a, b)) with y = 1 - x, both in (0, 1).
double LogPrefactor(double a, double b, double x, double y) {
  const double s = a + b;
  return -Deviance(a, x * s) - Deviance(b, y * s) + 0.5 * std::log(a / s * b) -
         kHalfLog2Pi - StirlingError(a) - StirlingError(b) + StirlingError(s);
}

/// The continued fraction of I_x(a, b) (modified Lentz method), which
/// converges quickly for x < (a + 1) / (a + b + 2).
double BetaContinuedFraction(double a, double b, double x) {
  constexpr double kTiny = 1e-300;
  constexpr int kMaxTerms = 1000000;
  auto guard = [](double v) { return std::fabs(v) < kTiny ? kTiny : v; };
  double c = 1.0;
  double d = 1.0 / guard(1.0 - (a + b) * x / (a + 1.0));
  double h = d;
  for (int m = 1; m <= kMaxTerms; ++m) {
    const double m2 = 2.0 * m;
    double coef = m * (b - m) * x / ((a - 1.0 + m2) * (a + m2));
    d = 1.0 / guard(1.0 + coef * d);
    c = guard(1.0 + coef / c);
    h *= d * c;
    coef = -(a + m) * (a + b + m) * x / ((a + m2) * (a + 1.0 + m2));
    d = 1.0 / guard(1.0 + coef * d);
    c = guard(1.0 + coef / c);
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1.0) < kEps) return h;
  }
  throw std::runtime_error("incomplete beta function did not converge");
}

/// I_x(a, b) with y = 1 - x given separately; 0 < x < 1.
double IncompleteBeta(double a, double b, double x, double y) {
  if (x < (a + 1.0) / (a + b + 2.0))
    return std::exp(LogPrefactor(a, b, x, y)) * BetaContinuedFraction(a, b, x) /
           a;
  return 1.0 - std::exp(LogPrefactor(b, a, y, x)) *
                   BetaContinuedFraction(b, a, y) / b;
}

/// Starting value of the Beta(a, b) quantile: Abramowitz and Stegun
/// 26.5.22 when a, b >= 1, otherwise the power-law tails of the density.
double QuantileGuess(double a, double b, double p) {
  if (a >= 1.0 && b >= 1.0) {
    const double pp = p < 0.5 ? p : 1.0 - p;
    const double t = std::sqrt(-2.0 * std::log(pp));
    double z =
        (2.30753 + t * 0.27061) / (1.0 + t * (0.99229 + t * 0.04481)) - t;
    if (p < 0.5) z = -z;
    const double al = (z * z - 3.0) / 6.0;
    const double h = 2.0 / (1.0 / (2.0 * a - 1.0) + 1.0 / (2.0 * b - 1.0));
    const double w = z * std::sqrt(al + h) / h -
                     (1.0 / (2.0 * b - 1.0) - 1.0 / (2.0 * a - 1.0)) *
                         (al + 5.0 / 6.0 - 2.0 / (3.0 * h));
    return a / (a + b * std::exp(2.0 * w));
  }
  const double t = std::exp(a * std::log(a / (a + b))) / a;
  const double u = std::exp(b * std::log(b / (a + b))) / b;
  const double w = t + u;
  if (p < t / w) return std::pow(a * w * p, 1.0 / a);
  return 1.0 - std::pow(b * w * (1.0 - p), 1.0 / b);
}

void CheckShape(double a, double b) {
  if (!(a > 0.0) || !(b > 0.0) || std::isinf(a) || std::isinf(b))
    throw std::invalid_argument("beta shape parameters must be positive");
}

}  // namespace

double RegularizedIncompleteBeta(double a, double b, double x) {
  CheckShape(a, b);
  if (!(x >= 0.0 && x <= 1.0))
    throw std::invalid_argument("incomplete beta argument outside [0, 1]");
  if (x == 0.0) return 0.0;
  if (x == 1.0) return 1.0;
  return IncompleteBeta(a, b, x, 1.0 - x);
}

double InverseRegularizedIncompleteBeta(double a, double b, double p) {
  CheckShape(a, b);
  if (!(p >= 0.0 && p <= 1.0))
    throw std::invalid_argument("beta quantile probability outside [0, 1]");
  if (p == 0.0) return 0.0;
  if (p == 1.0) return 1.0;

  // lo and hi bracket the quantile: I(lo) < p < I(hi).
  double lo = 0.0;
  double hi = 1.0;
  auto bisect = [&]() {
    if (lo == 0.0) return hi / 8.0;
    if (hi == 1.0) return 1.0 - (1.0 - lo) / 8.0;
    if (hi > 8.0 * lo) return std::sqrt(lo * hi);
    return 0.5 * (lo + hi);
  };
  double x = QuantileGuess(a, b, p);
  if (!(x > 0.0 && x < 1.0)) x = a / (a + b);
  for (int iteration = 0; iteration < 2000; ++iteration) {
    const double y = 1.0 - x;
    const double f = IncompleteBeta(a, b, x, y) - p;
    if (f == 0.0) return x;
    (f < 0.0 ? lo : hi) = x;
    if (hi - lo <= 2.0 * kEps * hi) return x;
    // Newton step with the density x^(a-1) y^(b-1) / B(a, b).
    const double density = std::exp(LogPrefactor(a, b, x, y)) / (x * y);
    double next = density > 0.0 ? x - f / density : lo;
    if (!(next > lo && next < hi)) next = bisect();
    if (std::fabs(next - x) <= 2.0 * kEps * std::min(next, 1.0 - next) ||
        std::fabs(next - x) <= std::numeric_limits<double>::min())
      return next;
    x = next;
  }
  return x;
}

RateInterval ClopperPearson(uint64_t errors, uint64_t trials, double level) {
  if (trials == 0)
    throw std::invalid_argument("an error rate needs at least one trial");
  if (errors > trials) throw std::invalid_argument("more errors than trials");
  if (!(level > 0.0 && level < 1.0))
    throw std::invalid_argument("confidence level must lie inside (0, 1)");
  const double k = static_cast<double>(errors);
  const double n = static_cast<double>(trials);
  const double tail = 0.5 * (1.0 - level);
  RateInterval interval;
  if (errors == 0) {
    // (1 - high)^n = alpha / 2
    interval.low = 0.0;
    interval.high = -std::expm1(std::log(tail) / n);
    interval.upperBoundOnly = true;
    return interval;
  }
  if (errors == trials) {
    // low^n = alpha / 2
    interval.low = std::exp(std::log(tail) / n);
    interval.high = 1.0;
    return interval;
  }
  interval.low = InverseRegularizedIncompleteBeta(k, n - k + 1.0, tail);
  interval.high = InverseRegularizedIncompleteBeta(k + 1.0, n - k, 1.0 - tail);
  return interval;
}

}  // namespace zol::report
