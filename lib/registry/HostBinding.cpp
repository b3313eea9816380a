//===- HostBinding.cpp - Run-time binding to the host libraries -----------===//
//
// All state here is constant-initialised: records call into it from their
// static initialisers, before any dynamic initialisation of this file
// could be relied on.
//
//===----------------------------------------------------------------------===//
#include "registry/HostBinding.h"

#include <cstdio>
#include <string>

#include "zol/IZolCommon.h"
#include "zol/platform/dynload.h"
#include "zol/platform/module.h"
#include "zol/platform/msgbox.h"
#include "zol/platform/text.h"

namespace zol::host {

namespace {

using platform::MB_ICONERROR;

// Reaches the host's two libraries through function pointers bound by name at the first call that
// needs them. Factory calls share one binding table filled in a single pass by BindFactory, while
// the common object, the user-IO object, the math object and the two quiet entries each keep a
// once-flag next to a cached pointer. A flag is raised before its attempt, so a failed attempt
// stays null and is not repeated, and the public wrappers test the pointer before calling.
// GetFactory is the exception: it caches nothing and binds on each call.
constexpr const char kFactoryLibrary[] = "libele_fact.so";
constexpr const char kCommonLibrary[] = "libZOL_Common.so";

void ErrorBox(const std::wstring& text, const wchar_t* caption) {
  platform::MessageBox(text, caption, platform::MB_OK | MB_ICONERROR);
}

std::wstring Widen(const std::string& s) { return platform::FromUtf8(s); }

// --- the element factory: eight entries bound together on first use ---

using AttachFn = HRESULT (*)(IKElementRecord*);
using GetRecordFn = HRESULT (*)(const wchar_t*, IKElementRecord**);
using AnyFn = void (*)();

// `tried` is kept apart from the pointers because an entry may stay null after the attempt;
// testing a pointer instead would repeat the search and its message at each call.
struct FactoryBinding {
  bool tried;
  AttachFn attach;
  AttachFn remove;
  GetRecordFn getRecord;
};
constinit FactoryBinding g_factory{};
constinit bool g_factoryLoadFailed = false;  // the box is shown once
constinit platform::LibraryHandle g_factoryLib = nullptr;

/// The factory library is loaded from the folder of the running program.
std::string FactoryLibraryPath() {
  // For a program at /opt/host/app this gives /opt/host/libele_fact.so, whatever the current
  // directory is.
  return platform::FolderOf(platform::ExecutablePath()) + "/" + kFactoryLibrary;
}

// Returns the cached handle, or null once a load has failed. The failure flag is what tells "not
// yet tried" from "tried without success", since the handle is null in both cases.
platform::LibraryHandle FactoryLibrary() {
  if (g_factoryLib || g_factoryLoadFailed) return g_factoryLib;
  g_factoryLib = platform::LoadLibrary(FactoryLibraryPath());
  if (!g_factoryLib) {
    g_factoryLoadFailed = true;
    ErrorBox(L"Unable to load ele_fact.dll", L"Initialization Error");
  }
  return g_factoryLib;
}

void BindFactory() {
  if (g_factory.tried) return;
  // Raised before loading, so a missing library ends the matter here: later calls return at once
  // and find the pointers still null.
  g_factory.tried = true;
  platform::LibraryHandle lib = FactoryLibrary();
  if (!lib) return;
  struct Entry {
    const char* name;
    // Four for each parameter of the entry: 4 for the attach call's single pointer, 8 for the
    // record lookup's two, and 0 elsewhere for entries without parameters.
    int bytes;
    void** slot;
  };
  // Receives entries that no wrapper calls. They are still looked up, so a factory library that
  // lacks one of them is reported like the rest.
  void* unused[5] = {};
  Entry entries[] = {
      {"ZOL_AttachEleRecord", 4, reinterpret_cast<void**>(&g_factory.attach)},
      {"ZOL_RemoveEleRecord", 4, reinterpret_cast<void**>(&g_factory.remove)},
      {"ZOL_GetEleRecord", 8, reinterpret_cast<void**>(&g_factory.getRecord)},
      {"ZOL_GetSysBlockRecord", 8, &unused[0]},
      {"ZOL_AttachEleUtilRecord", 4, &unused[1]},
      {"ZOL_RemoveEleUtilRecord", 4, &unused[2]},
      {"ZOL_RegisterModelNotify", 4, &unused[3]},
      {"ZOL_UnRegisterModelNotify", 4, &unused[4]},
  };
  // A missing entry does not stop the loop: it gets its own message and a null slot, and the
  // entries after it are still bound. Each wrapper therefore has to test its own pointer.
  for (Entry& e : entries) {
    *e.slot = platform::BindEntryPoint(lib, e.name, e.bytes);
    if (!*e.slot)
      ErrorBox(L"Initialization Error\nUnable to connect to " + Widen(e.name),
               L"Quellmark-Binding to ele_fact.dll");
  }
}

// --- the common services, loaded by the general loader ---

/// Loads a host library by name; failures are shown unless quiet.
platform::LibraryHandle LoadGeneral(const char* name, bool quiet) {
  platform::LibraryHandle lib = platform::LoadHostLibrary(name);
  if (!lib && !quiet)
    ErrorBox(Widen(std::string("Unable to load ") + name +
                   ", this file is required to run properly."),
             L"Zolbench");
  return lib;
}

// Null means that either the library or the entry was not found; `quiet` silences both messages,
// for services that a host may lack.
void* BindGeneral(const char* library, const char* entry, int bytes,
                  bool quiet) {
  platform::LibraryHandle lib = LoadGeneral(library, quiet);
  if (!lib) return nullptr;
  void* p = platform::BindEntryPoint(lib, entry, bytes);
  if (!p && !quiet)
    ErrorBox(Widen(std::string("Unable to find ") + entry + " in " + library +
                   ".\nMake sure the version of " + library + " is current."),
             L"Zolbench");
  return p;
}

constinit bool g_commonTried = false;
constinit IZolCommon* g_common = nullptr;
constinit bool g_userIOTried = false;
constinit IZolUserIO* g_userIO = nullptr;

// Binds and calls the entry at most once. A null answer from the host is cached just like a failed
// binding, so callers must be ready for null on every call.
IZolCommon* Common() {
  if (!g_commonTried) {
    g_commonTried = true;
    using Fn = IZolCommon* (*)();
    if (auto fn = reinterpret_cast<Fn>(
            BindGeneral(kCommonLibrary, "ZOL_GetCommonObject", 0, false)))
      g_common = fn();
  }
  return g_common;
}

IZolUserIO* UserIO() {
  if (!g_userIOTried) {
    g_userIOTried = true;
    using Fn = IZolUserIO* (*)();
    if (auto fn = reinterpret_cast<Fn>(
            BindGeneral(kCommonLibrary, "GetIZolUserIO", 0, false)))
      g_userIO = fn();
  }
  return g_userIO;
}

constinit bool g_mathTried = false;
constinit IUnknown* g_math = nullptr;
constinit bool g_projectTried = false;
constinit void* g_projectEntry = nullptr;

}  // namespace

// Without a bound entry the record is silently left unattached; the host's result code is not
// passed on either.
void AttachEleRecord(IKElementRecord* record) {
  BindFactory();
  if (g_factory.attach) g_factory.attach(record);
}

void RemoveEleRecord(IKElementRecord* record) {
  BindFactory();
  if (g_factory.remove) g_factory.remove(record);
}

IKElementRecord* GetEleRecord(const wchar_t* name) {
  BindFactory();
  // Starts as null and is reset on failure, so a value written by a failing lookup does not reach
  // the caller.
  IKElementRecord* rec = nullptr;
  if (g_factory.getRecord && FAILED(g_factory.getRecord(name, &rec)))
    rec = nullptr;
  return rec;
}

void ReportAssertion(const char* expr, const char* file, int line,
                     const char* code) {
  if (IZolCommon* c = Common()) c->Assertion(expr, file, line, code);
}

// On false, `path` keeps its former content. On success the text is copied, so the caller does not
// depend on the host's buffer.
bool CommonObjectPath(std::string& path) {
  IZolCommon* c = Common();
  const char* p = nullptr;
  if (!c || FAILED(c->GetDefaultPath(&p)) || !p) return false;
  path = p;
  return true;
}

int ShowMessageBox(const wchar_t* text, uint32_t style) {
  IZolUserIO* io = UserIO();
  // Stays 0 if there is no user-IO object, which a caller can tell from the answers 1 and 2.
  int32_t result = 0;
  if (io) io->ShowMessage(text, nullptr, style, &result);
  return result;
}

IUnknown* GetCmplxMathObj() {
  if (!g_mathTried) {
    g_mathTried = true;  // its own once-flag, apart from the factory's
    using Fn = HRESULT (*)(IUnknown**);
    // Loads the library itself rather than through FactoryLibrary, so a failure here shows a
    // message of its own even when the factory's has already appeared.
    platform::LibraryHandle lib = platform::LoadLibrary(FactoryLibraryPath());
    if (!lib) {
      ErrorBox(L"Unable to load ele_fact.dll", L"Initialization Error");
    } else if (auto fn = reinterpret_cast<Fn>(
                   platform::BindEntryPoint(lib, "ZOL_GetCmplxMathObj", 4))) {
      fn(&g_math);
    } else {
      ErrorBox(L"Unable to connect to ZOL_GetCmplxMathObj",
               L"Initialization Error");
    }
  }
  // Outside the once-block on purpose: the message box appears once, but the assertion goes out on
  // every call that finds no object.
  if (!g_math) ReportAssertion("zol_math_obj", __FILE__, __LINE__, "CF");
  return g_math;
}

IUnknown* GetProjectDoc() {
  // The entry is bound once (quietly); the document is asked for on every
  // call, since the host may open its project after the first one.
  using Fn = HRESULT (*)(IUnknown**);
  if (!g_projectTried) {
    g_projectTried = true;
    g_projectEntry = BindGeneral(kCommonLibrary, "ZOL_GetProjectDoc", 4, true);
  }
  IUnknown* doc = nullptr;
  if (g_projectEntry && FAILED(reinterpret_cast<Fn>(g_projectEntry)(&doc)))
    doc = nullptr;
  return doc;
}

// Both the flag and the entry are local to the function, and the constant initialisation spares
// them a run-time guard. A failed search is remembered without a message, and later calls then do
// nothing.
void NoteFileWritten(const std::string& path) {
  static constinit bool tried = false;
  static constinit void* entry = nullptr;
  if (!tried) {
    tried = true;
    entry = BindGeneral(kCommonLibrary, "ZOL_NoteFileWritten", 4, true);
  }
  using Fn = void (*)(const char*);
  if (entry) reinterpret_cast<Fn>(entry)(path.c_str());
}

// Since nothing is cached, a library or entry that cannot be found shows its message again on each
// call. An entry that is found but fails returns null without a message.
IUnknown* GetFactory(const char* interfaceName) {
  std::string entry = std::string("ZOL_GetFactory_") + interfaceName;
  platform::LibraryHandle lib = platform::LoadHostLibrary(kCommonLibrary);
  if (!lib) {
    ErrorBox(Widen(std::string("Unable to load ") + kCommonLibrary),
             L"Initialization Error");
    return nullptr;
  }
  using Fn = HRESULT (*)(IUnknown**);
  auto fn =
      reinterpret_cast<Fn>(platform::BindEntryPoint(lib, entry.c_str(), 4));
  if (!fn) {
    ErrorBox(Widen("Unable to bind to " + entry + " in " + kCommonLibrary),
             L"Initialization Error");
    return nullptr;
  }
  IUnknown* factory = nullptr;
  if (FAILED(fn(&factory))) return nullptr;
  return factory;
}

}  // namespace zol::host
