//===- HostSweepCollector.cpp - Sweeps declared by blocks -----------------===//
#include "engine/RunState.h"

namespace zol::engine {

// Passes sweep declarations from blocks straight to the run and keeps no state of its own. A
// declaration is a sequence: BeginSweep names the variable, AddValue supplies one value per call,
// and EndSweep closes it.
HRESULT HostSweepCollector::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKSysSweepCollector) {
    *out = static_cast<IKSysSweepCollector*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT HostSweepCollector::BeginSweep(const char* variable, int32_t, int32_t,
                                       const char* blockId, const char*) {
  if (!variable) return E_POINTER;
  // A null block id becomes an empty string, since the run takes a std::string.
  m_run.BeginDeclaredSweep(variable, blockId ? blockId : "");
  return S_OK;
}

HRESULT HostSweepCollector::AddValue(double value) {
  m_run.AddDeclaredValue(value);
  return S_OK;
}

HRESULT HostSweepCollector::EndSweep() {
  m_run.EndDeclaredSweep();
  return S_OK;
}

}  // namespace zol::engine
