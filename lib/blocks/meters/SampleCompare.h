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
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Wider forms of the range sums for processors with AVX2, chosen at run
// time; they make the same IEEE compares, four pairs at a time.
#define ZOL_COMPARE_AVX2 1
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
inline int64_t SignErrorSumSse2(const double* a, const double* b,
                                size_t begin, size_t end) {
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

/// The pair rule's bits for the pairs (a[k], b[k]) of a group whose bit k
/// is clear in `equal` (one bit per pair, `all` the group's bits): an
/// equal pair has none.
[[gnu::always_inline]] inline int64_t UnequalLaneErrors(const double* a, const double* b,
                                 uint32_t mask, uint32_t equal, uint32_t all) {
  int64_t total = 0;
  for (uint32_t unequal = ~equal & all; unequal != 0; unequal &= unequal - 1) {
    const int k = __builtin_ctz(unequal);
    total += PairErrors<CompareMode::kBits>(a[k], b[k], mask);
  }
  return total;
}

/// Differing bits under `mask` of the rounded pairs (a[i], b[i]), begin <=
/// i < end. Equal values, by far the most, have none: where the target has
/// SSE2, four pairs at a time are tested for equality with one branch, and
/// only the unequal pairs of a group (NaN included) take the pair rule.
inline int64_t BitErrorSumSse2(const double* a, const double* b,
                               uint32_t mask, size_t begin, size_t end) {
  size_t i = begin;
  int64_t total = 0;
#if defined(__SSE2__)
  for (; i + 4 <= end; i += 4) {
    const __m128d low = _mm_cmpeq_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i));
    const __m128d high =
        _mm_cmpeq_pd(_mm_loadu_pd(a + i + 2), _mm_loadu_pd(b + i + 2));
    if (_mm_movemask_pd(_mm_and_pd(low, high)) == 3) continue;
    total += UnequalLaneErrors(
        a + i, b + i, mask,
        _mm_movemask_pd(low) | _mm_movemask_pd(high) << 2, 0xFu);
  }
#endif
  for (; i < end; ++i)
    total += PairErrors<CompareMode::kBits>(a[i], b[i], mask);
  return total;
}

#if defined(ZOL_COMPARE_AVX2)
/// The processor runs the AVX2 forms.
inline bool HasAvx2() { return __builtin_cpu_supports("avx2"); }

/// Lanes of `v` where 0 < v, ordered (false for NaN): where v > 0.
[[gnu::target("avx2")]] inline __m256d PositiveLanes(const double* v) {
  return _mm256_cmp_pd(_mm256_setzero_pd(), _mm256_loadu_pd(v), _CMP_LT_OQ);
}

/// Lanes where a equals b (false for NaN).
[[gnu::target("avx2")]] inline __m256d EqualLanes(const double* a,
                                                  const double* b) {
  return _mm256_cmp_pd(_mm256_loadu_pd(a), _mm256_loadu_pd(b), _CMP_EQ_OQ);
}

/// Minus the number of pairs among the sixteen from (a, b) whose signs
/// differ, spread over four lanes.
[[gnu::target("avx2")]] inline __m256i SignDiffs16(const double* a,
                                                   const double* b) {
  const __m256i d0 = _mm256_castpd_si256(
      _mm256_xor_pd(PositiveLanes(a), PositiveLanes(b)));
  const __m256i d1 = _mm256_castpd_si256(
      _mm256_xor_pd(PositiveLanes(a + 4), PositiveLanes(b + 4)));
  const __m256i d2 = _mm256_castpd_si256(
      _mm256_xor_pd(PositiveLanes(a + 8), PositiveLanes(b + 8)));
  const __m256i d3 = _mm256_castpd_si256(
      _mm256_xor_pd(PositiveLanes(a + 12), PositiveLanes(b + 12)));
  return _mm256_add_epi64(_mm256_add_epi64(d0, d1), _mm256_add_epi64(d2, d3));
}

/// SignErrorSumSse2 thirty-two pairs at a time.
[[gnu::target("avx2")]] inline int64_t SignErrorSumAvx2(const double* a,
                                                        const double* b,
                                                        size_t begin,
                                                        size_t end) {
  size_t i = begin;
  __m256i lanes = _mm256_setzero_si256();
  for (; i + 32 <= end; i += 32)
    lanes = _mm256_sub_epi64(
        lanes, _mm256_add_epi64(SignDiffs16(a + i, b + i),
                                SignDiffs16(a + i + 16, b + i + 16)));
  for (; i + 16 <= end; i += 16)
    lanes = _mm256_sub_epi64(lanes, SignDiffs16(a + i, b + i));
  for (; i + 4 <= end; i += 4)
    lanes = _mm256_sub_epi64(
        lanes, _mm256_castpd_si256(
                   _mm256_xor_pd(PositiveLanes(a + i), PositiveLanes(b + i))));
  int64_t sums[4];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), lanes);
  return sums[0] + sums[1] + sums[2] + sums[3] +
         SignErrorSumSse2(a, b, i, end);
}

/// Lanes where the pairs from (a, b) are equal, one bit per pair.
[[gnu::target("avx2")]] inline uint32_t EqualMask4(const double* a,
                                                   const double* b) {
  return static_cast<uint32_t>(_mm256_movemask_pd(EqualLanes(a, b)));
}

/// BitErrorSumSse2 with sixteen pairs tested for equality per branch.
[[gnu::target("avx2")]] inline int64_t BitErrorSumAvx2(const double* a,
                                                       const double* b,
                                                       uint32_t mask,
                                                       size_t begin,
                                                       size_t end) {
  size_t i = begin;
  int64_t total = 0;
  for (; i + 16 <= end; i += 16) {
    const __m256d e0 = EqualLanes(a + i, b + i);
    const __m256d e1 = EqualLanes(a + i + 4, b + i + 4);
    const __m256d e2 = EqualLanes(a + i + 8, b + i + 8);
    const __m256d e3 = EqualLanes(a + i + 12, b + i + 12);
    const __m256d all =
        _mm256_and_pd(_mm256_and_pd(e0, e1), _mm256_and_pd(e2, e3));
    if (__builtin_expect(_mm256_movemask_pd(all) == 0xF, 1)) continue;
    const uint32_t equal =
        static_cast<uint32_t>(_mm256_movemask_pd(e0)) |
        static_cast<uint32_t>(_mm256_movemask_pd(e1)) << 4 |
        static_cast<uint32_t>(_mm256_movemask_pd(e2)) << 8 |
        static_cast<uint32_t>(_mm256_movemask_pd(e3)) << 12;
    total += UnequalLaneErrors(a + i, b + i, mask, equal, 0xFFFFu);
  }
  for (; i + 4 <= end; i += 4)
    total += UnequalLaneErrors(a + i, b + i, mask, EqualMask4(a + i, b + i),
                               0xFu);
  return total + BitErrorSumSse2(a, b, mask, i, end);
}
#endif

inline int64_t SignErrorSum(const double* a, const double* b, size_t begin,
                            size_t end) {
#if defined(ZOL_COMPARE_AVX2)
  if (HasAvx2()) return SignErrorSumAvx2(a, b, begin, end);
#endif
  return SignErrorSumSse2(a, b, begin, end);
}

inline int64_t BitErrorSum(const double* a, const double* b, uint32_t mask,
                           size_t begin, size_t end) {
#if defined(ZOL_COMPARE_AVX2)
  if (HasAvx2()) return BitErrorSumAvx2(a, b, mask, begin, end);
#endif
  return BitErrorSumSse2(a, b, mask, begin, end);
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
