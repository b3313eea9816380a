//===- ConfidenceIntervalTest.cpp -----------------------------------------===//
#include "report/ConfidenceInterval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace zol::report {
namespace {

/// ln P(X <= k) for X ~ Binomial(n, p), summed term by term from log-gamma:
/// a second method, independent of the incomplete beta function.
double BinomialCdf(uint64_t k, uint64_t n, double p) {
  const double dn = static_cast<double>(n);
  double sum = 0.0;
  for (uint64_t i = 0; i <= k; ++i) {
    const double di = static_cast<double>(i);
    const double logTerm = std::lgamma(dn + 1) - std::lgamma(di + 1) -
                           std::lgamma(dn - di + 1) + di * std::log(p) +
                           (dn - di) * std::log1p(-p);
    sum += std::exp(logTerm);
  }
  return sum;
}

/// The p where `f` crosses `target` on (0, 1), f decreasing, by bisection.
template <typename F>
double BisectDecreasing(F f, double target) {
  double lo = 0.0;
  double hi = 1.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (f(mid) > target ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

TEST(ClopperPearson, MatchesPublishedValues) {
  // The exact interval is [B(a/2; k, n-k+1), B(1-a/2; k+1, n-k)] with B the
  // beta quantile; these are that definition's values, rounded as printed
  // in the usual binomial tables.
  // A value given to `digits` significant digits is held to half a unit in
  // its last digit; kExact marks a closed form, held to 1e-13.
  constexpr int kExact = 0;
  struct Bound {
    double value;
    int digits;
  };
  struct Case {
    uint64_t k, n;
    double level;
    Bound low, high;
  };
  const Case cases[] = {
      {100, 1000000, 0.95, {8.1365e-5, 5}, {1.2163e-4, 5}},
      {5, 10, 0.95, {0.18709, 5}, {0.81291, 5}},
      // k = 1: P(X >= 1) = 1 - (1 - p)^n = a/2 gives the lower end.
      {1, 10, 0.95, {-std::expm1(std::log(0.975) / 10), kExact}, {0.44502, 5}},
      // k = 0 and k = n: 1 - (a/2)^(1/n) and (a/2)^(1/n).
      {0, 10, 0.95, {0.0, kExact}, {1.0 - std::pow(0.025, 0.1), kExact}},
      {0, 10, 0.99, {0.0, kExact}, {1.0 - std::pow(0.005, 0.1), kExact}},
      {0,
       1000000,
       0.95,
       {0.0, kExact},
       {-std::expm1(std::log(0.025) / 1e6), kExact}},
      {10, 10, 0.95, {std::pow(0.025, 0.1), kExact}, {1.0, kExact}},
      // Poisson limit for n >> k: chi-square quantiles / 2n, with
      // chi2(0.025; 20) = 9.59078 and chi2(0.975; 22) = 36.7807.
      {10, 10000000000ULL, 0.95, {9.59078 / 2e10, 6}, {36.7807 / 2e10, 6}},
  };
  const auto tolerance = [](const Bound& bound) {
    if (bound.digits == kExact) return 1e-13 * bound.value;
    return 0.5 * std::pow(10.0, std::floor(std::log10(bound.value)) -
                                    bound.digits + 1);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.k << "/" << c.n << " at " << c.level);
    const RateInterval interval = ClopperPearson(c.k, c.n, c.level);
    EXPECT_NEAR(interval.low, c.low.value, tolerance(c.low));
    EXPECT_NEAR(interval.high, c.high.value, tolerance(c.high));
    EXPECT_EQ(interval.upperBoundOnly, c.k == 0);
  }
}

TEST(ClopperPearson, AgreesWithBinomialTailsToTenDigits) {
  // The bounds solve P(X >= k; p_low) = a/2 and P(X <= k; p_high) = a/2.
  struct Case {
    uint64_t k, n;
  };
  const Case cases[] = {{1, 10},    {5, 10},        {9, 10},     {3, 7},
                        {37, 1000}, {100, 1000000}, {1, 1000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.k << "/" << c.n);
    const RateInterval interval = ClopperPearson(c.k, c.n);
    const double low = BisectDecreasing(
        [&](double p) { return BinomialCdf(c.k - 1, c.n, p); }, 0.975);
    const double high = BisectDecreasing(
        [&](double p) { return BinomialCdf(c.k, c.n, p); }, 0.025);
    EXPECT_NEAR(interval.low / low, 1.0, 1e-9);
    EXPECT_NEAR(interval.high / high, 1.0, 1e-9);
  }
}

TEST(ClopperPearson, IsSymmetricInErrorsAndCorrectTrials) {
  // Swapping errors and correct trials mirrors the interval about 1/2.
  struct Case {
    uint64_t k, n;
  };
  const Case cases[] = {{0, 1}, {1, 3}, {2, 50}, {499, 1000}, {7, 123456}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.k << "/" << c.n);
    const RateInterval a = ClopperPearson(c.k, c.n);
    const RateInterval b = ClopperPearson(c.n - c.k, c.n);
    EXPECT_NEAR(a.low, 1.0 - b.high, 1e-13);
    EXPECT_NEAR(a.high, 1.0 - b.low, 1e-13);
  }
}

TEST(ClopperPearson, RejectsImpossibleCounts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    uint64_t k, n;
    double level;
  };
  const Case cases[] = {{0, 0, 0.95}, {11, 10, 0.95}, {1, 10, 0.0},
                        {1, 10, 1.0}, {1, 10, nan},   {1, 10, -0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.k << "/" << c.n << " at " << c.level);
    EXPECT_THROW(ClopperPearson(c.k, c.n, c.level), std::invalid_argument);
  }
}

TEST(IncompleteBeta, MatchesClosedForms) {
  struct Case {
    double a, b, x, expected;
    double relative = 1e-13;
  };
  const auto cube = [](double x) { return x * x * x; };
  const Case cases[] = {
      // I_x(1, b) = 1 - (1 - x)^b
      {1, 5, 0.2, 1 - std::pow(0.8, 5)},
      {1, 1e6, 1e-7, -std::expm1(1e6 * std::log1p(-1e-7))},
      // I_x(a, 1) = x^a
      {3, 1, 0.7, cube(0.7)},
      {0.5, 1, 0.25, 0.5},
      // I_x(2, 2) = 3x^2 - 2x^3
      {2, 2, 0.3, 3 * 0.09 - 2 * cube(0.3)},
      {2, 2, 0.9, 3 * 0.81 - 2 * cube(0.9)},
      // I_x(1/2, 1/2) = (2 / pi) asin(sqrt(x))
      {0.5, 0.5, 0.1, 2 / M_PI * std::asin(std::sqrt(0.1))},
      // I_1/2(a, a) = 1/2, also where a is far into the Stirling range
      {7, 7, 0.5, 0.5},
      // The density at x = 1/2 is 1128 here: x's own rounding is 6e-14.
      {1e6, 1e6, 0.5, 0.5, 1e-12},
      // Here x itself carries 1e-16 and the density at x is 6e4, so about
      // 1e-11 is all the digits there are.
      {3e9, 3e9, 0.5, 0.5, 5e-11},
      {2, 3, 0.0, 0.0},
      {2, 3, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "I_" << c.x << "(" << c.a << ", " << c.b << ")");
    EXPECT_NEAR(RegularizedIncompleteBeta(c.a, c.b, c.x), c.expected,
                c.relative * c.expected);
  }
}

TEST(IncompleteBeta, InverseReturnsTheQuantile) {
  struct Case {
    double a, b, p;
  };
  const Case cases[] = {
      {1, 10, 0.025},    {100, 999901, 0.025}, {101, 999900, 0.975},
      {0.2, 0.3, 0.01},  {0.2, 0.3, 0.99},     {5e5, 5e5, 0.3},
      {11, 1e10, 0.975}, {2, 2, 1e-12},        {2, 1e9, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "Beta(" << c.a << ", " << c.b << ") quantile " << c.p);
    const double x = InverseRegularizedIncompleteBeta(c.a, c.b, c.p);
    ASSERT_GT(x, 0.0);
    ASSERT_LT(x, 1.0);
    EXPECT_NEAR(RegularizedIncompleteBeta(c.a, c.b, x), c.p, 1e-10 * c.p);
  }
  EXPECT_EQ(InverseRegularizedIncompleteBeta(3, 4, 0.0), 0.0);
  EXPECT_EQ(InverseRegularizedIncompleteBeta(3, 4, 1.0), 1.0);
}

TEST(IncompleteBeta, RejectsArgumentsOutsideTheDomain) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double a, b, x;
  };
  const Case cases[] = {{0, 1, 0.5},   {1, -1, 0.5}, {nan, 1, 0.5},
                        {inf, 1, 0.5}, {1, 1, -0.1}, {1, 1, 1.1},
                        {1, 1, nan}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b << ", " << c.x);
    EXPECT_THROW(RegularizedIncompleteBeta(c.a, c.b, c.x),
                 std::invalid_argument);
    EXPECT_THROW(InverseRegularizedIncompleteBeta(c.a, c.b, c.x),
                 std::invalid_argument);
  }
}

}  // namespace
}  // namespace zol::report
