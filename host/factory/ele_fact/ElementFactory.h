//===- ElementFactory.h - The host's element factory ------------*- C++ -*-===//
//
// libele_fact.so stores the records a plug-in attaches while it loads,
// keeps them in attach order and returns them by name. Attaching only
// stores the record: its tables are read after the plug-in has loaded.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>

#include "zol/IKElementRecord.h"

extern "C" {
HRESULT ZOL_AttachEleRecord(IKElementRecord* record);
HRESULT ZOL_RemoveEleRecord(IKElementRecord* record);
HRESULT ZOL_GetEleRecord(const wchar_t* name, IKElementRecord** out);
HRESULT ZOL_GetSysBlockRecord(const wchar_t* name, IKElementRecord** out);
HRESULT ZOL_AttachEleUtilRecord(IUnknown* record);
HRESULT ZOL_RemoveEleUtilRecord(IUnknown* record);
HRESULT ZOL_RegisterModelNotify(IUnknown* sink);
HRESULT ZOL_UnRegisterModelNotify(IUnknown* sink);
}

namespace zol::factory {

/// The attached records, in attach order.
std::vector<IKElementRecord*> Records();
/// The record named `name` (exact), or null.
IKElementRecord* FindRecord(const std::wstring& name);
/// Names of the records removed so far, in removal order (for checking
/// that an unload removes every record, last attached first).
std::vector<std::wstring> RemovalLog();
void ClearRemovalLog();

}  // namespace zol::factory
