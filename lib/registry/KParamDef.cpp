//===- KParamDef.cpp ------------------------------------------------------===//
#include "registry/KParamDef.h"

#include "registry/ZolAssert.h"

// Answers interface queries for a static parameter definition and looks up its enumeration texts
// by index.
HRESULT KParamDef::QueryInterface(REFIID iid, void** out) {
  if (!out) {
    ZOL_REPORT_CF("ppvObject");
    return E_POINTER;
  }
  if (iid == IID_IKParamDef || iid == IID_IUnknown) {
    *out = static_cast<IKParamDef*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT KParamDef::GetEnumText(int32_t index, const wchar_t** out) {
  // Valid indexes run from 0 to m_enumCount - 1; on failure the out pointer is left unwritten.
  if (index < 0 || index >= m_enumCount || !m_enumTexts) return E_FAIL;
  *out = m_enumTexts[index];
  return S_OK;
}
