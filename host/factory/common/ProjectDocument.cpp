//===- ProjectDocument.cpp - The project tree's text data files -----------===//
//
// The project tree's text data files are kept in the project folder as
// "<name>.txt". A name is a plain file name: separators, "." and ".." are
// refused, so no document can lie outside the folder.
//
//===----------------------------------------------------------------------===//
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "factory/common/AssertionLog.h"
#include "zol/IKProjectDoc.h"
#include "zol/platform/text.h"

namespace fs = std::filesystem;

namespace zol::common {
namespace {

bool ValidName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(L"/\\") == std::wstring::npos &&
         name.find(L'\0') == std::wstring::npos;
}

fs::path FileOf(const std::wstring& name) {
  return fs::path(ProjectFolder()) / (platform::ToUtf8(name) + ".txt");
}

/// The process's file mode mask, read without changing it (umask() would
/// clear it for a moment, under the feet of other threads).
mode_t ProcessUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

/// Writes `text` to `path` through a temporary file that is flushed before
/// it replaces the old one.
bool ReplaceFile(const fs::path& path, const std::string& text) {
  // Hidden, and named after this process, so that a run into the same
  // folder can tell a dead process's leftover from a live one's.
  std::string name =
      (path.parent_path() / ("." + path.filename().string() + ".tmp-" +
                             std::to_string(getpid()) + "-XXXXXX"))
          .string();
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  // mkstemp makes the file private (0600); a data file gets the modes
  // any new file of the user gets.
  fchmod(fd, 0666 & ~ProcessUmask());
  fs::path tmp = name;
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    fs::remove(tmp);
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (ok) fs::rename(tmp, path, ec);
  if (!ok || ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

class TextDataDoc final : public IKTextDataDoc {
 public:
  explicit TextDataDoc(fs::path path) : m_path(std::move(path)) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IKTextDataDoc) {
      *out = static_cast<IKTextDataDoc*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG r = --m_refs;
    if (r == 0) delete this;
    return r;
  }
  HRESULT SetText(const char* text, int32_t mode) override {
    if (!text) return E_POINTER;
    bool ok = false;
    if (mode == 0) {
      ok = ReplaceFile(m_path, text);
    } else if (mode == 2) {
      std::ofstream f(m_path, std::ios::binary | std::ios::app);
      f << text;
      f.flush();
      ok = static_cast<bool>(f);
    } else {
      return E_FAIL;
    }
    if (ok) NoteFileWritten(m_path.string());
    return ok ? S_OK : E_FAIL;
  }

 private:
  fs::path m_path;
  ULONG m_refs = 0;
};

class ProjectDocument final : public IKProjectDoc {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IKProjectDoc) {
      *out = static_cast<IKProjectDoc*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT CreateDataFile(const wchar_t* name, int32_t type,
                         IUnknown** doc) override {
    if (!name || !doc) return E_POINTER;
    *doc = nullptr;
    if (type != kProjectTextDataFile || !ValidName(name)) return E_FAIL;
    // A new document never takes the place of one that exists: its name
    // gets the first free "(n)".
    fs::path path = FileOf(name);
    std::error_code ec;
    for (int n = 1; fs::exists(path, ec) && n <= 999; ++n)
      path = FileOf(std::wstring(name) + L"(" + std::to_wstring(n) + L")");
    if (fs::exists(path, ec) || !ReplaceFile(path, "")) return E_FAIL;
    return Open(path, doc);
  }
  HRESULT FindDataFile(const wchar_t* name, IUnknown** doc) override {
    if (!name || !doc) return E_POINTER;
    *doc = nullptr;
    if (!ValidName(name)) return S_FALSE;
    fs::path path = FileOf(name);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return S_FALSE;
    return Open(path, doc);
  }
  HRESULT GetDataFileCount(int32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<int32_t>(Names().size());
    return S_OK;
  }
  HRESULT GetDataFileName(int32_t index, wchar_t* buffer) override {
    if (!buffer) return E_POINTER;
    auto names = Names();
    if (index < 0 || index >= static_cast<int32_t>(names.size())) return E_FAIL;
    const std::wstring& n = names[static_cast<size_t>(index)];
    size_t len =
        std::min(n.size(), static_cast<size_t>(kProjectNameBuffer - 1));
    std::copy_n(n.c_str(), len, buffer);
    buffer[len] = L'\0';
    return S_OK;
  }
  HRESULT GetDataFileType(int32_t index, int32_t* type) override {
    if (!type) return E_POINTER;
    if (index < 0 || index >= static_cast<int32_t>(Names().size()))
      return E_FAIL;
    *type = kProjectTextDataFile;
    return S_OK;
  }

 private:
  static HRESULT Open(const fs::path& path, IUnknown** doc) {
    auto* d = new TextDataDoc(path);
    d->AddRef();
    *doc = d;
    return S_OK;
  }
  /// The data files, sorted by name.
  static std::vector<std::wstring> Names() {
    std::vector<std::wstring> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(ProjectFolder(), ec)) {
      if (!e.is_regular_file(ec) || e.path().extension() != ".txt") continue;
      names.push_back(platform::FromUtf8(e.path().stem().string()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

ProjectDocument g_project;

}  // namespace
}  // namespace zol::common

extern "C" HRESULT ZOL_GetProjectDoc(IUnknown** out) {
  if (!out) return E_POINTER;
  // Without a project folder there is no project tree.
  if (zol::common::ProjectFolder().empty()) {
    *out = nullptr;
    return E_FAIL;
  }
  *out = &zol::common::g_project;
  return S_OK;
}
