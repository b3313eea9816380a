//===- FftFactory.cpp - The complex FFT, backed by FFTW3 ------------------===//
//
// ZOL_GetFactory_IKFFT1D_CmplxCmplx gives a factory whose object
// "FFT_CmplxCmplx" computes the unscaled forward DFT
//   X(k) = sum_m x(m) exp(-j 2 pi k m / n).
// Callers that want the spectrum's amplitudes scale by 1/n themselves.
//
//===----------------------------------------------------------------------===//
#include <fftw3.h>

#include <cwchar>
#include <map>
#include <utility>

#include "zol/IKFFT.h"

namespace {

class Fft final : public IKFFT1D_CmplxCmplx {
 public:
  ~Fft() {
    for (auto& [n, p] : m_plans) {
      fftw_destroy_plan(p.first);
      fftw_destroy_plan(p.second);
    }
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IKFFT1D_CmplxCmplx) {
      *out = static_cast<IKFFT1D_CmplxCmplx*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG r = --m_refs;
    if (r == 0) delete this;
    return r;
  }

  HRESULT Transform(int32_t n, const std::complex<double>* in,
                    std::complex<double>* out) override {
    if (!in || !out) return E_POINTER;
    if (n < 1) return E_INVALIDARG;
    auto& plans = PlansFor(n);
    auto* i =
        reinterpret_cast<fftw_complex*>(const_cast<std::complex<double>*>(in));
    auto* o = reinterpret_cast<fftw_complex*>(out);
    if (in == out)
      fftw_execute_dft(plans.second, o, o);
    else
      fftw_execute_dft(plans.first, i, o);
    return S_OK;
  }

 private:
  /// Out-of-place and in-place plans for length n, made once. FFTW_UNALIGNED
  /// lets one plan serve any arrays; planning never touches the caller's.
  std::pair<fftw_plan, fftw_plan>& PlansFor(int32_t n) {
    auto it = m_plans.find(n);
    if (it != m_plans.end()) return it->second;
    auto* a = fftw_alloc_complex(static_cast<size_t>(n));
    auto* b = fftw_alloc_complex(static_cast<size_t>(n));
    unsigned flags = FFTW_ESTIMATE | FFTW_UNALIGNED;
    fftw_plan outOfPlace = fftw_plan_dft_1d(n, a, b, FFTW_FORWARD, flags);
    fftw_plan inPlace = fftw_plan_dft_1d(n, a, a, FFTW_FORWARD, flags);
    fftw_free(a);
    fftw_free(b);
    return m_plans.emplace(n, std::make_pair(outOfPlace, inPlace))
        .first->second;
  }

  ULONG m_refs = 0;
  std::map<int32_t, std::pair<fftw_plan, fftw_plan>> m_plans;
};

class FftFactory final : public IKObjectFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IKObjectFactory) {
      *out = static_cast<IKObjectFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // A static of the library: references are not counted.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateObject(const wchar_t* name, IUnknown** object) override {
    if (!name || !object) return E_POINTER;
    *object = nullptr;
    if (std::wcscmp(name, L"FFT_CmplxCmplx") != 0) return E_FAIL;
    auto* fft = new Fft;
    fft->AddRef();
    *object = fft;
    return S_OK;
  }
};

FftFactory g_fftFactory;

}  // namespace

extern "C" HRESULT ZOL_GetFactory_IKFFT1D_CmplxCmplx(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = &g_fftFactory;
  return S_OK;
}
