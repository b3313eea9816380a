//===- HostCktDescription.cpp - System options and data-file paths --------===//
#include <unistd.h>

#include <algorithm>

#include "engine/RunState.h"
#include "zol/platform/text.h"

namespace zol::engine {

/// `path` taken from the project folder unless it is absolute; "\" is read
/// as "/".
std::string ResolveDataFilePath(const std::string& folder, std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  // The separators are already converted, so "$PRJ\a\b.txt" arrives as "$PRJ/a/b.txt". With folder
  // "/p" it becomes "a/b.txt" and then "/p/a/b.txt".
  if (path.rfind("$PRJ", 0) == 0) {
    path = path.substr(4);
    if (!path.empty() && path[0] == '/') path = path.substr(1);
  }
  if (!path.empty() && path[0] == '/') return path;
  // With no project folder the path stays relative and is opened from the process's working
  // directory.
  if (folder.empty()) return path;
  return folder + (folder.back() == '/' ? "" : "/") + path;
}

HRESULT HostCktDescription::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKCktDescription) {
    *out = static_cast<IKCktDescription*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT HostCktDescription::GetSystemOption(const char* name, double* value,
                                            int32_t) {
  if (!name || !value) return E_POINTER;
  std::optional<double> v = m_run.OptionValue(name);
  if (!v) return E_FAIL;
  *value = *v;
  return S_OK;
}

// Unlike ResolveDataFilePath, this puts the working directory in place of an empty project folder
// and accepts "$PRJ" only as a whole path component: "$PRJx" is an ordinary name inside the
// folder.
HRESULT HostCktDescription::GetDataFilePath(const wchar_t* path,
                                            wchar_t* buffer, int32_t size) {
  if (!path || !buffer || size < 1) return E_POINTER;
  std::string p = platform::ToUtf8(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  std::string folder = m_run.ProjectFolder();
  if (folder.empty()) {
    char cwd[4096];
    folder = getcwd(cwd, sizeof cwd) ? cwd : ".";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string full;
  if (p.rfind("$PRJ", 0) == 0 && (p.size() == 4 || p[4] == '/')) {
    // Both "$PRJ" and "$PRJ/" leave nothing after the prefix and name the folder itself.
    std::string rest = p.size() > 5 ? p.substr(5) : "";
    full = rest.empty() ? folder : folder + "/" + rest;
  } else if (!p.empty() && p[0] == '/') {
    full = p;
  } else {
    full = p.empty() ? folder : folder + "/" + p;
  }
  // "dir/." names the folder itself.
  while (full.size() > 2 && full.compare(full.size() - 2, 2, "/.") == 0)
    full.resize(full.size() - 2);
  std::wstring w = platform::FromUtf8(full);
  // The size counts wide characters including the closing zero, so a path of 9 characters needs a
  // size of 10. The check comes before the copy, leaving the buffer untouched on failure.
  if (static_cast<int32_t>(w.size()) >= size) return E_FAIL;
  std::copy(w.begin(), w.end(), buffer);
  buffer[w.size()] = L'\0';
  return S_OK;
}

}  // namespace zol::engine
