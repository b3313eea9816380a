//===- KInputFIFO.h - A typed input FIFO ------------------------*- C++ -*-===//
#pragma once

#include <complex>

#include "model/KBaseInputFIFO.h"

/// Reads samples as T: double (the real part of a complex sample) or
/// std::complex<double> (imaginary part 0.0 for real data).
template <class T>
class KInputFIFO : public KBaseInputFIFO {
 public:
  using KBaseInputFIFO::KBaseInputFIFO;

  bool Read(T& value) {
    double s[2] = {0.0, 0.0};
    if (!KBaseInputFIFO::Read(s)) return false;
    if constexpr (std::is_same_v<T, double>)
      value = s[0];
    else
      value = T(s[0], s[1]);
    return true;
  }
  using KBaseInputFIFO::Read;
};
