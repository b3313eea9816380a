//===- NodalSolver.cpp - Complex linear equations of a nodal network ------===//
#include "rf/NodalSolver.h"

#include <cmath>
#include <utility>

namespace zol::rf {

// Reduces its own copies of the matrix and right-hand side to upper triangular form, then solves
// from the last row up. On a false return x keeps what it held before.
bool SolveNodal(std::vector<Complex> g, std::vector<Complex> b, int n,
                std::vector<Complex>& x) {
  // A pivot this much smaller than the largest entry counts as zero.
  double scale = 0.0;
  for (const Complex& v : g) scale = std::max(scale, std::abs(v));
  const double tiny = scale * 1e-14;
  auto at = [&](int r, int c) -> Complex& { return g[r * n + c]; };
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r)
      if (std::abs(at(r, c)) > std::abs(at(pivot, c))) pivot = r;
    // Written negated so that a NaN pivot fails too, as does an all-zero matrix, where tiny is 0.
    if (!(std::abs(at(pivot, c)) > tiny)) return false;
    if (pivot != c) {
      for (int k = 0; k < n; ++k) std::swap(at(pivot, k), at(c, k));
      std::swap(b[pivot], b[c]);
    }
    for (int r = c + 1; r < n; ++r) {
      const Complex f = at(r, c) / at(c, c);
      if (f == 0.0) continue;
      // Starts at c because the entries left of it were eliminated in earlier passes.
      for (int k = c; k < n; ++k) at(r, k) -= f * at(c, k);
      b[r] -= f * b[c];
    }
  }
  x.assign(n, 0.0);
  for (int r = n - 1; r >= 0; --r) {
    Complex s = b[r];
    for (int k = r + 1; k < n; ++k) s -= at(r, k) * x[k];
    x[r] = s / at(r, r);
  }
  return true;
}

}  // namespace zol::rf
