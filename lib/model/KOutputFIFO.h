//===- KOutputFIFO.h - A typed output FIFO ----------------------*- C++ -*-===//
#pragma once

#include <complex>

#include "model/KBaseOutputFIFO.h"

/// Writes samples given as T: double (imaginary part 0.0 on a complex
/// node) or std::complex<double> (the real part on a real node).
template <class T>
class KOutputFIFO : public KBaseOutputFIFO {
 public:
  using KBaseOutputFIFO::KBaseOutputFIFO;

  bool Write(const T& value) {
    double s[2];
    if constexpr (std::is_same_v<T, double>) {
      s[0] = value;
      s[1] = 0.0;
    } else {
      s[0] = value.real();
      s[1] = value.imag();
    }
    return KBaseOutputFIFO::Write(s);
  }
  using KBaseOutputFIFO::Write;
};
