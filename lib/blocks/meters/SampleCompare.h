//===- SampleCompare.h - Comparison rules of the digital meters -*- C++ -*-===//
//
// The rules that compare a received value a with its reference b, one per
// comparison mode, and the pass kernels that apply one rule to a run of
// buffered pairs:
//   kSign    two-level data: in error when (a > 0) differs from (b > 0)
//   kSymbol  one symbol per value, in error unless equal (ApproxEqual)
//   kBits    the differing bits among the lowest bits of the values
//            rounded half away from zero, saturating at the int32 limits
// All of it is inline, with no library call on the common path, so that a
// kernel loop compiles to plain compares and integer adds.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/StringUtil.h"

namespace zol::blocks {

/// Rounds half away from zero to int32; values beyond the int32 range
/// saturate and NaN gives 0. Same results as std::round followed by the
/// saturating conversion, without the library call.
///
/// Exactness, for -2^31 < v < 2^31 - 1: t = trunc(v) is exact (the
/// conversion truncates) and fits int32. f = v - t is exact: for |v| < 1,
/// t = 0 and f = v; for |v| >= 1, t has the sign of v and |t| <= |v| <
/// |t| + 1 <= 2|t|, so Sterbenz' lemma makes the subtraction exact. f is
/// then the exact fractional part, -1 < f < 1, and rounding half away from
/// zero adds 1 when f >= 0.5 and subtracts 1 when f <= -0.5. The range
/// bounds keep t + 1 <= 2^31 - 1 and t - 1 >= -2^31. (floor(v + 0.5)
/// would not do: 0.49999999999999994 + 0.5 rounds up to 1.)
inline int32_t RoundHalfAway(double v) {
  if (!(v < 2147483647.0)) return v != v ? 0 : 2147483647;
  if (!(v > -2147483648.0)) return INT32_MIN;
  int32_t t = static_cast<int32_t>(v);
  double f = v - static_cast<double>(t);
  return t + static_cast<int32_t>(f >= 0.5) - static_cast<int32_t>(f <= -0.5);
}

/// Set bits of `x`: one instruction where the build targets it, else the
/// classic parallel bit count (no library call).
inline int32_t BitCount32(uint32_t x) {
#if defined(__POPCNT__)
  return __builtin_popcount(x);
#else
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return static_cast<int32_t>((x * 0x01010101u) >> 24);
#endif
}

enum class CompareMode : int32_t { kSign, kSymbol, kBits };

/// Errors of the pair (a, b) under `mode`; `mask` selects the compared
/// bits in kBits mode.
template <CompareMode kMode>
inline int32_t PairErrors(double a, double b, uint32_t mask) {
  if constexpr (kMode == CompareMode::kSign) {
    return static_cast<int32_t>((a > 0.0) != (b > 0.0));
  } else if constexpr (kMode == CompareMode::kSymbol) {
    // Equal values are by far the common case; only a difference needs
    // the tolerance test.
    if (a == b) return 0;
    return zol::util::ApproxEqual(a, b, 0.0) ? 0 : 1;
  } else {
    // Equal values round equally: no bit differs.
    if (a == b) return 0;
    uint32_t diff = static_cast<uint32_t>(RoundHalfAway(a)) ^
                    static_cast<uint32_t>(RoundHalfAway(b));
    return BitCount32(diff & mask);
  }
}

/// Pairs (a[i], b[i]), begin <= i < end, whose signs differ. Two pairs at
/// a time where the target has SSE2 (every x86-64): an ordered compare
/// greater than zero gives an all-ones lane exactly where a > 0 does (NaN
/// gives zero), and subtracting the exclusive or of the two masks counts
/// one per differing lane.
inline int64_t SignErrorSum(const double* a, const double* b, size_t begin,
                            size_t end) {
  size_t i = begin;
  int64_t total = 0;
#if defined(__SSE2__)
  const __m128d zero = _mm_setzero_pd();
  __m128i lanes = _mm_setzero_si128();
  for (; i + 2 <= end; i += 2) {
    __m128d pa = _mm_cmpgt_pd(_mm_loadu_pd(a + i), zero);
    __m128d pb = _mm_cmpgt_pd(_mm_loadu_pd(b + i), zero);
    lanes = _mm_sub_epi64(lanes, _mm_castpd_si128(_mm_xor_pd(pa, pb)));
  }
  int64_t sums[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), lanes);
  total = sums[0] + sums[1];
#endif
  for (; i < end; ++i) total += PairErrors<CompareMode::kSign>(a[i], b[i], 0u);
  return total;
}

/// Differing bits under `mask` of the rounded pairs (a[i], b[i]), begin <=
/// i < end. Equal values, by far the most, have none: where the target has
/// SSE2, four pairs at a time are tested for equality with one branch, and
/// only a group holding an unequal pair (NaN included) takes the pair rule.
inline int64_t BitErrorSum(const double* a, const double* b, uint32_t mask,
                           size_t begin, size_t end) {
  size_t i = begin;
  int64_t total = 0;
#if defined(__SSE2__)
  for (; i + 4 <= end; i += 4) {
    const __m128d low = _mm_cmpeq_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i));
    const __m128d high =
        _mm_cmpeq_pd(_mm_loadu_pd(a + i + 2), _mm_loadu_pd(b + i + 2));
    if (_mm_movemask_pd(_mm_and_pd(low, high)) == 3) continue;
    for (size_t k = i; k < i + 4; ++k)
      total += PairErrors<CompareMode::kBits>(a[k], b[k], mask);
  }
#endif
  for (; i < end; ++i)
    total += PairErrors<CompareMode::kBits>(a[i], b[i], mask);
  return total;
}

/// A run of buffered pairs (a[i], b[i]) compared under one mode, in the
/// form ErrorTally::Run takes: Count() samples per pair, the errors of one
/// pair and the sum over a range.
template <CompareMode kMode>
struct PairKernel {
  const double* a;
  const double* b;
  uint32_t mask;
  int32_t count;

  int32_t Count() const { return count; }
  int32_t ErrorsAt(size_t i) const {
    return PairErrors<kMode>(a[i], b[i], mask);
  }
  int64_t Sum(size_t begin, size_t end) const {
    if constexpr (kMode == CompareMode::kSign)
      return SignErrorSum(a, b, begin, end);
    if constexpr (kMode == CompareMode::kBits)
      return BitErrorSum(a, b, mask, begin, end);
    int64_t total = 0;
    for (size_t i = begin; i < end; ++i)
      total += PairErrors<kMode>(a[i], b[i], mask);
    return total;
  }
};

}  // namespace zol::blocks
