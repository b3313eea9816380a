//===- dynload.cpp - Loading a library and binding entry points -----------===//
#include "zol/platform/dynload.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "zol/platform/module.h"

namespace zol::platform {

namespace {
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

void* BindEntryPoint(LibraryHandle lib, const char* name, int argumentBytes) {
  if (!lib || !name) return nullptr;
  dlerror();
  if (void* p = dlsym(lib, name)) return p;
  std::string decorated =
      "_" + std::string(name) + "@" + std::to_string(argumentBytes);
  return dlsym(lib, decorated.c_str());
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
  if (SetCurrentFolder(zoldir)) h = LoadLibrary(std::string(zoldir) + "/" + name);
  SetCurrentFolder(saved);
  return h;
}

}  // namespace zol::platform
