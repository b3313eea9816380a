//===- module.cpp - Module file names and the current folder --------------===//
#include "zol/platform/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zol::platform {

std::string ExecutablePath() {
  std::vector<char> buf(PATH_MAX);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<size_t>(n));
}

std::string ModulePath(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  // The program itself is reported by the name it was started with.
  char* full = realpath(info.dli_fname, nullptr);
  if (!full) return info.dli_fname;
  std::string path = full;
  free(full);
  return path;
}

std::string CurrentFolder() {
  std::vector<char> buf(PATH_MAX);
  if (!getcwd(buf.data(), buf.size())) return {};
  return buf.data();
}

bool SetCurrentFolder(const std::string& folder) {
  return !folder.empty() && chdir(folder.c_str()) == 0;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace zol::platform
