//===- HostElement.h - The schematic element of a block ---------*- C++ -*-===//
//
// Internal to the engine; owned by the run (see RunOwned.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "engine/RunOwned.h"
#include "zol/IKSysElement.h"

namespace zol::engine {

class HostBlock;

/// The schematic element of a block: name, messages, data files.
class HostElement final : public IKSysElement3, RunOwned {
 public:
  explicit HostElement(HostBlock& block) : m_block(block) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT GetName(const char** name) override;
  HRESULT Warning(const wchar_t* text) override;
  HRESULT Error(const wchar_t* text, int32_t fatal) override;
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT GetIntValue(const char* name, int32_t* value) override;
  HRESULT GetParamDataObject(IUnknown** out, int32_t index) override;
  HRESULT Reserved12() override { return E_NOTIMPL; }
  HRESULT Message(int32_t kind, int32_t code, const wchar_t* text) override;

 private:
  HostBlock& m_block;
};

}  // namespace zol::engine
