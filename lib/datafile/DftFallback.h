//===- DftFallback.h - Forward DFT without the host -------------*- C++ -*-===//
#pragma once

#include <complex>
#include <vector>

/// X(k) = sum_m x(m) exp(-j 2 pi k m / N), unscaled, for any N: radix-2
/// Cooley-Tukey for powers of two, else Bluestein's chirp-z algorithm.
void ForwardDft(std::vector<std::complex<double>>& x);
