//===- KNodeDefRec.cpp ----------------------------------------------------===//
#include "registry/KNodeDefRec.h"

// Holds the answers for one node as values copied at construction and hands them out through
// COM-style getters. The getters share one macro body, which rejects a null out pointer with
// E_POINTER and otherwise writes the stored value. Text getters return pointers into the object's
// own strings, so they are usable only while the object lives.
KNodeDefRec::KNodeDefRec(const wchar_t* name, const wchar_t* description,
                         int32_t kind, int32_t dataType, int32_t unitKind,
                         int32_t linkGroup, uint32_t attributes)
    : m_name(name ? name : L""),
      m_description(description && *description ? description : m_name),
      m_linkGroup(linkGroup),
      m_kind(kind),
      m_dataType(dataType),
      m_unitKind(unitKind),
      m_attributes(attributes) {}

HRESULT KNodeDefRec::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Both identifiers give the same interface pointer; for other identifiers the out pointer is
  // cleared before E_NOINTERFACE.
  if (iid == IID_IKNodeDef || iid == IID_IUnknown) {
    *out = static_cast<IKNodeDef*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

#define ZOL_NODE_GETTER(fn, type, value) \
  HRESULT KNodeDefRec::fn(type* out) {   \
    if (!out) return E_POINTER;          \
    *out = value;                        \
    return S_OK;                         \
  }
ZOL_NODE_GETTER(GetName, const wchar_t*, m_name.c_str())
ZOL_NODE_GETTER(GetDescription, const wchar_t*, m_description.c_str())
ZOL_NODE_GETTER(GetKind, int32_t, m_kind)
ZOL_NODE_GETTER(GetDataType, int32_t, m_dataType)
ZOL_NODE_GETTER(GetUnitKind, int32_t, m_unitKind)
ZOL_NODE_GETTER(GetAttributes, uint32_t, m_attributes)
ZOL_NODE_GETTER(GetLinkGroup, int32_t, m_linkGroup)
#undef ZOL_NODE_GETTER
