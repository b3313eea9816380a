//===- RfNodeBudget.cpp - The RF budget of one node -----------------------===//
#include "rf/RfNodeBudget.h"

#include <utility>

namespace zol::rf {

// Answers host queries about one connection from the ports and the optional entry moved in here,
// which no method changes later. A null entry is legal: GetEntryCount then reports 0 and GetEntry
// refuses index 0, so the two stay consistent.
RfNodeBudget::RfNodeBudget(std::vector<ZolRFPortId> ports,
                           std::unique_ptr<RfBudgetEntry> entry)
    : m_ports(std::move(ports)), m_entry(std::move(entry)) {}

HRESULT RfNodeBudget::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKSysRFNodeBudget) {
    *out = static_cast<IKSysRFNodeBudget*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT RfNodeBudget::GetBudgetFlags(uint32_t* flags) {
  if (!flags) return E_POINTER;
  *flags = 2;  // the entry method
  return S_OK;
}

HRESULT RfNodeBudget::GetComponents(IKSysRFComponentEnum** components) {
  // Null is tolerated here, and the pointer is cleared so that a caller ignoring E_NOTIMPL does
  // not go on with a stale value.
  if (components) *components = nullptr;
  return E_NOTIMPL;
}

HRESULT RfNodeBudget::GetPortCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = static_cast<int32_t>(m_ports.size());
  return S_OK;
}

HRESULT RfNodeBudget::GetPortAt(int32_t index, ZolRFPortId* port) {
  if (!port) return E_POINTER;
  if (index < 0 || index >= static_cast<int32_t>(m_ports.size()))
    return E_INVALIDARG;
  *port = m_ports[index];
  return S_OK;
}

HRESULT RfNodeBudget::GetEntryCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = m_entry ? 1 : 0;
  return S_OK;
}

HRESULT RfNodeBudget::GetEntry(int32_t index, IKSysRFBudgetData** entry) {
  if (!entry) return E_POINTER;
  *entry = nullptr;
  if (index != 0 || !m_entry) return E_INVALIDARG;
  // The caller receives a counted reference, but m_entry keeps ownership, so the pointer is valid
  // only while this object lives.
  m_entry->AddRef();
  *entry = m_entry.get();
  return S_OK;
}

}  // namespace zol::rf
