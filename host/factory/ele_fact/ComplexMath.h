//===- ComplexMath.h - Small complex matrix inversion -----------*- C++ -*-===//
#pragma once

#include <complex>
#include <cstdint>

namespace zol::factory {

/// Inverts the n × n matrix given by its 1-based row table in place by
/// Gauss–Jordan elimination with partial pivoting. False (matrix untouched)
/// when a pivot vanishes: |pivot| <= 1e-300 or below 1e-14 of the largest
/// magnitude in the matrix.
bool InvertComplexMatrix(std::complex<double>** rows, int32_t n);

}  // namespace zol::factory
