//===- RfBudgetEntry.h - One budget entry of a node -------------*- C++ -*-===//
//
// The voltages of a node at the analysis frequencies and, per port, the
// current that port carries: into its block for an input, out of its block
// into the node for an output. Owned by the budget; reference counts are
// kept for the blocks' sake and never free.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <vector>

#include "zol/IKSysRFBudget.h"

namespace zol::rf {

class RfBudgetEntry final : public IKSysRFBudgetData {
 public:
  RfBudgetEntry(std::vector<double> frequencies,
                std::vector<std::complex<double>> voltages,
                std::vector<std::vector<std::complex<double>>> currents);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return m_refs > 0 ? --m_refs : 0; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT GetDescriptor(const ZolRFBudgetDescriptor** descriptor) override;
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT GetVoltages(int32_t reserved, const double** voltages) override;
  HRESULT GetCurrents(int32_t reserved, int32_t portIndex,
                      const double** currents) override;

 private:
  std::vector<double> m_frequencies;
  std::vector<std::complex<double>> m_voltages;
  std::vector<std::vector<std::complex<double>>> m_currents;  // per port
  ZolRFBudgetDescriptor m_descriptor{};
  ULONG m_refs = 1;
};

}  // namespace zol::rf
