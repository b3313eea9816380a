//===- ClassRegistry.cpp - The process's automation classes ---------------===//
//
// The entries the platform layer binds by name (see automation.h). The one
// built-in class is "Matlab.Application", present while octave-cli can be
// found; tests add their own.
//
//===----------------------------------------------------------------------===//
#include <cwctype>
#include <string>
#include <vector>

#include "automation/MatlabApplication.h"
#include "automation/OctaveLocator.h"

namespace {
// Keeps a process-wide list of creatable classes and answers lookups by name or by ID from it.
// Lookups walk the list from its end, so a later registration hides an earlier one of the same
// name. A client first turns a name into an ID and then creates by that ID; both steps ask the
// entry's availability test again, since the answer can change in between.
struct ClassEntry {
  std::wstring progId;
  CLSID clsid;
  DWORD context;
  ZolClassCreateFn create;
  bool (*available)();
};

bool OctaveFound() { return !zol::automation::FindOctave().empty(); }
bool Always() { return true; }

std::vector<ClassEntry>& Classes() {
  // Allocated once and not destroyed, so the list stays usable while the process shuts down.
  static auto* classes = new std::vector<ClassEntry>{
      {L"Matlab.Application", zol::automation::CLSID_MatlabApplication,
       CLSCTX_LOCAL_SERVER, &zol::automation::MatlabApplication::Create,
       &OctaveFound}};
  return *classes;
}

bool SameProgId(const std::wstring& a, const wchar_t* b) {
  // Case is ignored, and both strings must end together: a mere prefix does not match.
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return i == a.size() && !b[i];
}

/// The latest entry registered for the ID, or null.
const ClassEntry* FindClass(const CLSID& clsid) {
  auto& all = Classes();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->clsid == clsid) return &*it;
  return nullptr;
}
}  // namespace

#define ZOL_EXPORT extern "C" __attribute__((visibility("default")))

ZOL_EXPORT HRESULT ZolCom_CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  if (!progId || !*progId) return CO_E_CLASSSTRING;
  auto& all = Classes();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (!SameProgId(it->progId, progId)) continue;
    // The newest entry of that name decides; an older one is not tried when it is unavailable.
    if (!it->available()) return REGDB_E_CLASSNOTREG;
    *clsid = it->clsid;
    return S_OK;
  }
  return REGDB_E_CLASSNOTREG;
}

ZOL_EXPORT HRESULT ZolCom_CreateInstance(const CLSID* clsid, DWORD context,
                                         const IID* iid, void** out) {
  if (!clsid || !iid || !out) return E_POINTER;
  *out = nullptr;
  const ClassEntry* entry = FindClass(*clsid);
  // One context bit in common with the caller's mask is enough.
  if (!entry || !(entry->context & context) || !entry->available())
    return REGDB_E_CLASSNOTREG;
  return entry->create(*iid, out);
}

ZOL_EXPORT int32_t ZolCom_RegisterClass(const OLECHAR* progId,
                                        const CLSID* clsid, DWORD context,
                                        ZolClassCreateFn create) {
  if (!progId || !clsid || !create) return 0;
  auto& all = Classes();
  // Registering an ID again replaces its entry, the built-in one included. The new entry goes to
  // the end, where lookups begin.
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->clsid == *clsid) {
      all.erase(it);
      break;
    }
  all.push_back({progId, *clsid, context, create, &Always});
  return 1;
}

ZOL_EXPORT int32_t ZolCom_RevokeClass(const CLSID* clsid) {
  if (!clsid) return 0;
  auto& all = Classes();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->clsid == *clsid) {
      all.erase(it);
      return 1;
    }
  return 0;
}
