//===- IKFFT.h - The host's complex FFT -------------------------*- C++ -*-===//
//
// ZOL_GetFactory_IKFFT1D_CmplxCmplx (libZOL_Common.so) returns, with a
// reference, an IKObjectFactory; for the name L"FFT_CmplxCmplx" it creates
// an object that answers IKFFT1D_CmplxCmplx.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKObjectFactory =
    zol::MakeGuid("{6C1E7A52-3B0D-4F8E-9A61-2D5B8C47E913}");
constexpr GUID IID_IKFFT1D_CmplxCmplx =
    zol::MakeGuid("{A3F0C6D1-5E27-4B9A-8C14-7D2E9F60B385}");

/// Creates host objects by name (slot 3 after IUnknown).
struct IKObjectFactory : IUnknown {
  /// 3: a new object named `name`, with a reference; E_FAIL for a name the
  /// factory does not know, E_POINTER for a null pointer.
  virtual HRESULT CreateObject(const wchar_t* name, IUnknown** object) = 0;

 protected:
  ~IKObjectFactory() = default;
};

/// One-dimensional complex-to-complex transform (slot 3 after IUnknown).
struct IKFFT1D_CmplxCmplx : IUnknown {
  /// 3: the forward DFT of n samples, X(k) = sum_m x(m) exp(-j 2 pi k m / n),
  /// unscaled, for any n >= 1. `in` is not changed; `in` and `out` may be
  /// the same array. E_POINTER for a null array, E_INVALIDARG (0x80070057)
  /// for n < 1.
  virtual HRESULT Transform(int32_t n, const std::complex<double>* in,
                            std::complex<double>* out) = 0;

 protected:
  ~IKFFT1D_CmplxCmplx() = default;
};
