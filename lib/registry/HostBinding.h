//===- HostBinding.h - Run-time binding to the host libraries ---*- C++ -*-===//
//
// The library reaches the host's element factory (libele_fact.so, next to
// the host executable) and common services (libZOL_Common.so, by name, then
// from the folder in $zoldir) only through entry points bound by name on
// first use. Each binding is cached; a failed one shows its message once
// and leaves its wrappers doing nothing.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>

#include "zol/platform/com.h"

struct IKElementRecord;

namespace zol::host {

// --- element factory (libele_fact.so) ---
void AttachEleRecord(IKElementRecord* record);
void RemoveEleRecord(IKElementRecord* record);
/// The record registered under `name`, or null.
IKElementRecord* GetEleRecord(const wchar_t* name);

// --- common services (libZOL_Common.so) ---
/// Sends (expression, source file, line, code) to the common object.
void ReportAssertion(const char* expr, const char* file, int line,
                     const char* code);
/// Slot 32 of the common object: a path whose folder is the default folder.
bool CommonObjectPath(std::string& path);
/// Shows a message box through the user-IO object; returns the answer
/// (IDOK 1, IDCANCEL 2), 0 when no user-IO object is bound.
int ShowMessageBox(const wchar_t* text, uint32_t style);

/// The complex-math object (cached); null when the host gives none.
IUnknown* GetCmplxMathObj();
/// Tells the host that a block wrote the file at `path` and put it in
/// place; nothing when the host does not listen (quiet binding).
void NoteFileWritten(const std::string& path);
/// The project document; null when the host gives none (quiet binding).
IUnknown* GetProjectDoc();
/// "ZOL_GetFactory_" + interfaceName; null when unavailable.
IUnknown* GetFactory(const char* interfaceName);

}  // namespace zol::host
