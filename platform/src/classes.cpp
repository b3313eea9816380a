//===- classes.cpp - Class lookup and creation through the registry -------===//
//
// The class registry is process-wide, so it lives in one shared library
// (libzolcom.so, found as host libraries are) rather than in each copy of
// this layer. Its entries are bound on every call that needs them until
// they bind: a registry that appears later is still found.
//
//===----------------------------------------------------------------------===//
#include <cwchar>

#include "zol/platform/automation.h"
#include "zol/platform/dynload.h"

namespace {
using ProgIdFn = HRESULT (*)(const OLECHAR*, CLSID*);
using CreateFn = HRESULT (*)(const CLSID*, DWORD, const IID*, void**);
using RegisterFn = int32_t (*)(const OLECHAR*, const CLSID*, DWORD,
                               ZolClassCreateFn);
using RevokeFn = int32_t (*)(const CLSID*);

void* RegistryEntry(const char* name) {
  static zol::platform::LibraryHandle s_lib = nullptr;
  if (!s_lib) s_lib = zol::platform::LoadHostLibrary("libzolcom.so");
  if (!s_lib) return nullptr;
  return zol::platform::BindEntryPoint(s_lib, name, 0);
}
}  // namespace

HRESULT CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  if (!progId || !*progId) return CO_E_CLASSSTRING;
  auto fn = reinterpret_cast<ProgIdFn>(RegistryEntry("ZolCom_CLSIDFromProgID"));
  if (!fn) return REGDB_E_CLASSNOTREG;
  return fn(progId, clsid);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context,
                         REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto fn = reinterpret_cast<CreateFn>(RegistryEntry("ZolCom_CreateInstance"));
  if (!fn) return REGDB_E_CLASSNOTREG;
  return fn(&clsid, context, &iid, out);
}

bool ZolRegisterClass(const OLECHAR* progId, REFCLSID clsid, DWORD context,
                      ZolClassCreateFn create) {
  auto fn = reinterpret_cast<RegisterFn>(RegistryEntry("ZolCom_RegisterClass"));
  return fn && fn(progId, &clsid, context, create) != 0;
}

bool ZolRevokeClass(REFCLSID clsid) {
  auto fn = reinterpret_cast<RevokeFn>(RegistryEntry("ZolCom_RevokeClass"));
  return fn && fn(&clsid) != 0;
}
