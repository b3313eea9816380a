//===- HostParamList.cpp - The evaluated parameters of a block ------------===//
#include "engine/HostParamList.h"

namespace zol::engine {

// Gives indexed access to a block's evaluated parameters. The pointer GetParameter hands out is
// borrowed: params keeps ownership and no reference is added.
HRESULT HostParamList::QueryInterface(REFIID iid, void** out) {
  return AnswerQuery<IKSysParamList>(this, iid, IID_IKSysParamList, out);
}

HRESULT HostParamList::GetParameter(int32_t index, IKSysParameter** out) {
  if (!out) return E_POINTER;
  // With three parameters, indices 0 to 2 are valid; 3 fails and yields null.
  if (index < 0 || index >= static_cast<int32_t>(params.size())) {
    *out = nullptr;
    return E_FAIL;
  }
  *out = params[index].get();
  return S_OK;
}

HRESULT HostParamList::GetCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = static_cast<int32_t>(params.size());
  return S_OK;
}

}  // namespace zol::engine
