//===- NodalSolver.h - Complex linear equations of a nodal network -*- C++
//-*-===//
#pragma once

#include <complex>
#include <vector>

namespace zol::rf {

using Complex = std::complex<double>;

/// Solves G x = b for a dense n x n complex G (row-major) by Gaussian
/// elimination with partial pivoting; false when G is singular.
bool SolveNodal(std::vector<Complex> g, std::vector<Complex> b, int n,
                std::vector<Complex>& x);

}  // namespace zol::rf
