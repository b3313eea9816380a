//===- RfBudgetEntry.cpp - One budget entry of a node ---------------------===//
#include "rf/RfBudgetEntry.h"

#include <utility>

namespace zol::rf {

// Keeps one connection's voltages and port currents and lends them out as pointers into its own
// vectors, valid as long as the entry lives. The vectors are moved in before the descriptor is
// pointed at the frequencies, and nothing here resizes them later.
RfBudgetEntry::RfBudgetEntry(
    std::vector<double> frequencies, std::vector<std::complex<double>> voltages,
    std::vector<std::vector<std::complex<double>>> currents)
    : m_frequencies(std::move(frequencies)),
      m_voltages(std::move(voltages)),
      m_currents(std::move(currents)) {
  m_descriptor.pointCount = static_cast<int32_t>(m_frequencies.size());
  m_descriptor.frequencies = m_frequencies.data();
  m_descriptor.value1 = 1.0;
}

HRESULT RfBudgetEntry::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKSysRFBudgetData) {
    *out = static_cast<IKSysRFBudgetData*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT RfBudgetEntry::GetDescriptor(const ZolRFBudgetDescriptor** d) {
  if (!d) return E_POINTER;
  *d = &m_descriptor;
  return S_OK;
}

// std::complex stores its parts side by side, so the voltage at frequency i is read from elements
// 2i and 2i + 1.
HRESULT RfBudgetEntry::GetVoltages(int32_t, const double** voltages) {
  if (!voltages) return E_POINTER;
  *voltages = reinterpret_cast<const double*>(m_voltages.data());
  return S_OK;
}

HRESULT RfBudgetEntry::GetCurrents(int32_t, int32_t portIndex,
                                   const double** currents) {
  if (!currents) return E_POINTER;
  *currents = nullptr;
  // S_FALSE counts as success for SUCCEEDED, so a caller has to check for it or for the null
  // pointer.
  if (portIndex < 0 || portIndex >= static_cast<int32_t>(m_currents.size()))
    return S_FALSE;
  *currents = reinterpret_cast<const double*>(m_currents[portIndex].data());
  return S_OK;
}

}  // namespace zol::rf
