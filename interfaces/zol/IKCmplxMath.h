//===- IKCmplxMath.h - The host's complex-math object -----------*- C++ -*-===//
#pragma once

#include <complex>

#include "zol/platform/com.h"

/// ZOL_GetCmplxMathObj. A matrix is handed over as its row table: entries
/// 1 … n point to the rows, and value j (1 … n) of row i is rows[i][j].
struct IKCmplxMath : IUnknown {
  /// 3: inverts the n × n matrix in place; 0 on success, E_FAIL when the
  /// matrix is singular (it is then left unchanged), E_POINTER on null.
  virtual HRESULT InvertMatrix(std::complex<double>** rows, int32_t n) = 0;

 protected:
  ~IKCmplxMath() = default;
};

constexpr GUID IID_IKCmplxMath2 =
    zol::MakeGuid("{8EFDA0AD-111E-4F47-A491-142EF05519F5}");

/// A second interface a complex-math object may answer; when it does, its
/// inversion is used instead of slot 3 of IKCmplxMath.
struct IKCmplxMath2 : IUnknown {
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  /// 6: as IKCmplxMath::InvertMatrix.
  virtual HRESULT InvertMatrix(std::complex<double>** rows, int32_t n) = 0;

 protected:
  ~IKCmplxMath2() = default;
};
