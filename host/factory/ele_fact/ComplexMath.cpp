//===- ComplexMath.cpp - The complex-math object --------------------------===//
#include "factory/ele_fact/ComplexMath.h"

#include <cmath>
#include <vector>

#include "zol/IKCmplxMath.h"

namespace zol::factory {

// Inverts a complex matrix and offers that through a static object handed out by
// ZOL_GetCmplxMathObj. The row operations that turn the copy `a` into the identity are applied
// alike to `inv`, which starts as the identity and so ends as the inverse. Row 0 of the table and
// column 0 of each row are not touched.
bool InvertComplexMatrix(std::complex<double>** rows, int32_t n) {
  if (!rows || n <= 0) return false;
  using C = std::complex<double>;
  const size_t N = static_cast<size_t>(n);
  // Work on a copy so a singular matrix is left as it was.
  std::vector<C> a(N * N), inv(N * N, C(0.0));
  double scale = 0.0;
  for (size_t i = 0; i < N; ++i)
    for (size_t j = 0; j < N; ++j) {
      a[i * N + j] = rows[i + 1][j + 1];
      scale = std::max(scale, std::abs(a[i * N + j]));
    }
  for (size_t i = 0; i < N; ++i) inv[i * N + i] = 1.0;
  // Relative to the largest magnitude: at 1e6 a pivot must exceed 1e-8. The floor takes over once
  // that magnitude drops below 1e-286.
  const double tiny = std::max(1e-300, scale * 1e-14);
  for (size_t col = 0; col < N; ++col) {
    size_t pivot = col;
    for (size_t r = col + 1; r < N; ++r)
      if (std::abs(a[r * N + col]) > std::abs(a[pivot * N + col])) pivot = r;
    // Written as a negated "greater than" so that a NaN pivot, which fails every comparison, is
    // refused too.
    if (!(std::abs(a[pivot * N + col]) > tiny)) return false;
    if (pivot != col)
      for (size_t j = 0; j < N; ++j) {
        std::swap(a[pivot * N + j], a[col * N + j]);
        std::swap(inv[pivot * N + j], inv[col * N + j]);
      }
    // Taken before the loop, which overwrites this pivot element with 1.
    C p = 1.0 / a[col * N + col];
    for (size_t j = 0; j < N; ++j) {
      a[col * N + j] *= p;
      inv[col * N + j] *= p;
    }
    for (size_t r = 0; r < N; ++r) {
      if (r == col) continue;
      // A copy, because the loop clears a[r][col] on its way while later columns and `inv` still
      // need the factor.
      C f = a[r * N + col];
      if (f == C(0.0)) continue;
      for (size_t j = 0; j < N; ++j) {
        a[r * N + j] -= f * a[col * N + j];
        inv[r * N + j] -= f * inv[col * N + j];
      }
    }
  }
  // Reached only after every pivot has passed, so a failure leaves the caller's rows as they were.
  for (size_t i = 0; i < N; ++i)
    for (size_t j = 0; j < N; ++j) rows[i + 1][j + 1] = inv[i * N + j];
  return true;
}

namespace {

class ComplexMathObject final : public IKCmplxMath {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The object is a static and is never deleted, so the counts are fixed and QueryInterface adds
  // no reference.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT InvertMatrix(std::complex<double>** rows, int32_t n) override {
    if (!rows) return E_POINTER;
    return InvertComplexMatrix(rows, n) ? S_OK : E_FAIL;
  }
};

ComplexMathObject g_math;

}  // namespace
}  // namespace zol::factory

extern "C" HRESULT ZOL_GetCmplxMathObj(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = &zol::factory::g_math;
  return S_OK;
}
