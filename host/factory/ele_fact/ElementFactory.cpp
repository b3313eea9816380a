//===- ElementFactory.cpp - The host's element factory --------------------===//
#include "factory/ele_fact/ElementFactory.h"

#include <algorithm>

namespace zol::factory {
namespace {

// Created on first use, since plug-ins attach from their own static
// initialisers, and never destroyed, since a plug-in still loaded at exit
// removes its records after this library's statics would be gone.
std::vector<IKElementRecord*>& Store() {
  static auto* records = new std::vector<IKElementRecord*>;
  return *records;
}
std::vector<std::wstring>& Removed() {
  static auto* names = new std::vector<std::wstring>;
  return *names;
}

std::wstring NameOf(IKElementRecord* rec) {
  const wchar_t* n = nullptr;
  if (FAILED(rec->GetName(&n)) || !n) return {};
  return n;
}

}  // namespace

std::vector<IKElementRecord*> Records() { return Store(); }

IKElementRecord* FindRecord(const std::wstring& name) {
  for (IKElementRecord* rec : Store())
    if (NameOf(rec) == name) return rec;
  return nullptr;
}

std::vector<std::wstring> RemovalLog() { return Removed(); }
void ClearRemovalLog() { Removed().clear(); }

}  // namespace zol::factory

using namespace zol::factory;

extern "C" {

HRESULT ZOL_AttachEleRecord(IKElementRecord* record) {
  if (!record) return E_POINTER;
  Store().push_back(record);
  return S_OK;
}

HRESULT ZOL_RemoveEleRecord(IKElementRecord* record) {
  auto& s = Store();
  auto it = std::find(s.begin(), s.end(), record);
  if (it == s.end()) return E_FAIL;
  Removed().push_back(NameOf(record));
  s.erase(it);
  return S_OK;
}

HRESULT ZOL_GetEleRecord(const wchar_t* name, IKElementRecord** out) {
  if (!out) return E_POINTER;
  *out = name ? FindRecord(name) : nullptr;
  return *out ? S_OK : E_FAIL;
}

HRESULT ZOL_GetSysBlockRecord(const wchar_t* name, IKElementRecord** out) {
  return ZOL_GetEleRecord(name, out);
}

// Bound by the library, never called.
HRESULT ZOL_AttachEleUtilRecord(IUnknown*) { return E_NOTIMPL; }
HRESULT ZOL_RemoveEleUtilRecord(IUnknown*) { return E_NOTIMPL; }
HRESULT ZOL_RegisterModelNotify(IUnknown*) { return E_NOTIMPL; }
HRESULT ZOL_UnRegisterModelNotify(IUnknown*) { return E_NOTIMPL; }
}
