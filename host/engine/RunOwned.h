//===- RunOwned.h - Reference counts of the engine's host objects ---------===//
//
// Every host object of a run is owned by the run (RunState) and lives until
// the run is torn down, after the blocks are released: AddRef and Release
// count references for the blocks' sake but never free.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

namespace zol::engine {

/// Reference counting of run-owned objects.
class RunOwned {
 protected:
  ULONG Add() { return static_cast<ULONG>(++m_refs); }
  ULONG Drop() { return static_cast<ULONG>(m_refs > 0 ? --m_refs : 0); }

 private:
  int32_t m_refs = 1;
};

#define ZOL_RUN_OWNED_REFS                  \
  ULONG AddRef() override { return Add(); } \
  ULONG Release() override { return Drop(); }

/// QueryInterface of an object answering one interface `own` besides
/// IUnknown.
template <class I>
HRESULT AnswerQuery(I* self, REFIID iid, const GUID& own, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == own) {
    *out = self;
    self->AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

}  // namespace zol::engine
