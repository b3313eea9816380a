//===- RfNodeBudget.h - The RF budget of one node ---------------*- C++ -*-===//
//
// The ports on one connection and its one budget entry. The flags ask for
// the entry method in every RF mode: this budget has no components. Owned
// by the budget; reference counts never free.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <vector>

#include "rf/RfBudgetEntry.h"
#include "zol/IKSysRFBudget.h"

namespace zol::rf {

class RfNodeBudget final : public IKSysRFNodeBudget {
 public:
  RfNodeBudget(std::vector<ZolRFPortId> ports,
               std::unique_ptr<RfBudgetEntry> entry);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return m_refs > 0 ? --m_refs : 0; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT GetBudgetFlags(uint32_t* flags) override;
  HRESULT GetComponents(IKSysRFComponentEnum** components) override;
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT GetPortCount(int32_t* count) override;
  HRESULT GetPortAt(int32_t index, ZolRFPortId* port) override;
  HRESULT Reserved13() override { return E_NOTIMPL; }
  HRESULT Reserved14() override { return E_NOTIMPL; }
  HRESULT Reserved15() override { return E_NOTIMPL; }
  HRESULT GetEntryCount(int32_t* count) override;
  HRESULT Reserved17() override { return E_NOTIMPL; }
  HRESULT GetEntry(int32_t index, IKSysRFBudgetData** entry) override;

 private:
  std::vector<ZolRFPortId> m_ports;
  std::unique_ptr<RfBudgetEntry> m_entry;
  ULONG m_refs = 1;
};

}  // namespace zol::rf
