//===- dynload.cpp - Loading a library and binding entry points -----------===//
#include "zol/platform/dynload.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "zol/platform/module.h"

namespace zol::platform {

namespace {
// Opens shared libraries and finds functions in them by name. A failed open leaves its text here,
// per thread, until the next failed open on that thread replaces it; a successful one does not
// clear it. Looking up an entry point tries the plain name first and the decorated one second.
// LoadHostLibrary tries up to three places, each through LoadLibrary, so the error text is that of
// the last failed attempt.
thread_local std::string t_lastError;
}

LibraryHandle LoadLibrary(const std::string& nameOrPath) {
  void* h = dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    t_lastError = e ? e : "unknown error";
  }
  return h;
}

void FreeLibrary(LibraryHandle lib) {
  if (lib) dlclose(lib);
}

std::string LastLoadError() { return t_lastError; }

// "Foo" with 8 argument bytes becomes "_Foo@8".
std::string DecoratedName(const char* name, int argumentBytes) {
  return "_" + std::string(name) + "@" + std::to_string(argumentBytes);
}

void* BindEntryPoint(const std::function<void*(const std::string&)>& lookup,
                     const char* name, int argumentBytes) {
  if (!name) return nullptr;
  if (void* p = lookup(name)) return p;
  return lookup(DecoratedName(name, argumentBytes));
}

void* BindEntryPoint(LibraryHandle lib, const char* name, int argumentBytes) {
  if (!lib) return nullptr;
  return BindEntryPoint(
      [lib](const std::string& n) {
        dlerror();
        return dlsym(lib, n.c_str());
      },
      name, argumentBytes);
}

LibraryHandle LoadHostLibrary(const std::string& name) {
  std::string exeFolder = FolderOf(ExecutablePath());
  if (name.find('/') == std::string::npos && !exeFolder.empty()) {
    if (LibraryHandle h = LoadLibrary(exeFolder + "/" + name)) return h;
  }
  if (LibraryHandle h = LoadLibrary(name)) return h;
  const char* zoldir = std::getenv("zoldir");
  if (name.find(':') != std::string::npos || !zoldir || !*zoldir)
    return nullptr;
  std::string saved = CurrentFolder();
  LibraryHandle h = nullptr;
  // The folder is entered, so the name is loaded relative to it: a relative
  // $zoldir counts from the working folder the caller had.
  if (SetCurrentFolder(zoldir)) h = LoadLibrary("./" + name);
  // The working folder belongs to the whole process, so this runs whether or not the load worked.
  SetCurrentFolder(saved);
  return h;
}

}  // namespace zol::platform
