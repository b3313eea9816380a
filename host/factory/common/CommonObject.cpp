//===- CommonObject.cpp - The common object and the user-IO object --------===//
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "factory/common/AssertionLog.h"
#include "zol/IZolCommon.h"
#include "zol/platform/msgbox.h"

namespace zol::common {
namespace {

// Keeps one process-wide, mutex-guarded record of what blocks report: failed assertions, files
// written, and the folders their relative names belong to. Blocks reach it through the C functions
// at the end, which hand out two static interface objects, while the host uses the functions in
// zol::common. Both sides go through the same shared state and lock it for each access. The Take
// functions empty their list as they return it, so each entry is delivered once.
struct State {
  std::mutex mutex;
  std::vector<Assertion> log;
  bool print = false;
  std::string projectFolder;
  std::string outputFolder;
  std::string defaultPath;
  std::vector<std::string> written;
};

// Never destroyed: plug-ins unloaded at exit may still report.
State& Shared() {
  // Initialisation of a function-local static is thread-safe, so the first callers may arrive on
  // different threads.
  static auto* s = new State;
  return *s;
}

class CommonObject final : public IZolCommon {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Only IUnknown is answered; any other id clears the output pointer and gets E_NOINTERFACE.
    if (iid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The object is static, so the counts are constants. Release never reports 0 and never deletes
  // anything.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }

  HRESULT Assertion(const char* expression, const char* file, int32_t line,
                    const char* code) override {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    // Null arguments are stored as empty strings, because building a std::string from a null
    // pointer is undefined.
    s.log.push_back({expression ? expression : "", file ? file : "", line,
                     code ? code : ""});
    // Printing happens with the lock still held, so warnings from several threads come out one at
    // a time. The assertion is logged whether or not it is printed.
    if (s.print)
      std::fprintf(stderr, "warning: internal check failed: %s (%s:%d%s%s)\n",
                   expression ? expression : "", file ? file : "?", line,
                   code && *code ? ", " : "", code ? code : "");
    return S_OK;
  }

// Each use defines one numbered slot of the interface that answers E_NOTIMPL.
#define ZOL_NOT_USED(n) \
  HRESULT Reserved##n() override { return E_NOTIMPL; }
  ZOL_NOT_USED(6)
  ZOL_NOT_USED(7)
  ZOL_NOT_USED(8) ZOL_NOT_USED(9) ZOL_NOT_USED(10) ZOL_NOT_USED(11)
      ZOL_NOT_USED(12) ZOL_NOT_USED(13) ZOL_NOT_USED(14) ZOL_NOT_USED(15)
          ZOL_NOT_USED(16) ZOL_NOT_USED(17) ZOL_NOT_USED(18) ZOL_NOT_USED(19)
              ZOL_NOT_USED(20) ZOL_NOT_USED(21) ZOL_NOT_USED(22)
                  ZOL_NOT_USED(23) ZOL_NOT_USED(24) ZOL_NOT_USED(25)
                      ZOL_NOT_USED(26) ZOL_NOT_USED(27) ZOL_NOT_USED(28)
                          ZOL_NOT_USED(29) ZOL_NOT_USED(30) ZOL_NOT_USED(31)
#undef ZOL_NOT_USED

                              HRESULT
      GetDefaultPath(const char** path) override {
    if (!path) return E_POINTER;
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    // The output folder takes precedence over the project folder. With neither set the call
    // returns E_FAIL and leaves *path untouched.
    const std::string& folder =
        s.outputFolder.empty() ? s.projectFolder : s.outputFolder;
    if (folder.empty()) return E_FAIL;
    // A file inside the folder: its folder is the default folder.
    s.defaultPath = folder + "/project.zolprj";
    *path = s.defaultPath.c_str();
    return S_OK;
  }
};

class UserIO final : public IZolUserIO {
 public:
  HRESULT ShowMessage(const wchar_t* text, const wchar_t* caption,
                      uint32_t style, int32_t* result) override {
    // Null text shows as an empty message and a null caption as "zolsim". The caller may pass a
    // null result when the answer does not matter.
    int answer = platform::MessageBox(text ? text : L"",
                                      caption ? caption : L"zolsim", style);
    if (result) *result = answer;
    return S_OK;
  }
};

CommonObject g_common;
UserIO g_userIO;

}  // namespace

std::vector<Assertion> TakeAssertions() {
  State& s = Shared();
  std::lock_guard lock(s.mutex);
  std::vector<Assertion> out;
  // Swapping with an empty vector hands over the entries and clears the log in one step under the
  // lock, so no assertion is lost or returned twice.
  out.swap(s.log);
  return out;
}

void ClearAssertions() { TakeAssertions(); }

void SetPrintAssertions(bool print) {
  State& s = Shared();
  std::lock_guard lock(s.mutex);
  s.print = print;
}

void SetProjectFolder(const std::string& folder) {
  State& s = Shared();
  std::lock_guard lock(s.mutex);
  s.projectFolder = folder;
  // Trailing slashes go, so that appending "/name" gives a single separator: "/a/b//" becomes
  // "/a/b". The size check keeps the root folder "/" intact.
  while (s.projectFolder.size() > 1 && s.projectFolder.back() == '/')
    s.projectFolder.pop_back();
}

void SetOutputFolder(const std::string& folder) {
  State& s = Shared();
  std::lock_guard lock(s.mutex);
  s.outputFolder = folder;
  while (s.outputFolder.size() > 1 && s.outputFolder.back() == '/')
    s.outputFolder.pop_back();
}

std::string ProjectFolder() {
  State& s = Shared();
  std::lock_guard lock(s.mutex);
  return s.projectFolder;
}

void NoteFileWritten(const std::string& path) {
  State& s = Shared();
  std::lock_guard lock(s.mutex);
  // A path already noted is skipped, so a file written repeatedly keeps its first position. Paths
  // are compared as text, without being resolved.
  if (std::find(s.written.begin(), s.written.end(), path) == s.written.end())
    s.written.push_back(path);
}

std::vector<std::string> TakeWrittenFiles() {
  State& s = Shared();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> out;
  out.swap(s.written);
  return out;
}

}  // namespace zol::common

extern "C" {
void ZOL_NoteFileWritten(const char* path) {
  if (path) zol::common::NoteFileWritten(path);
}
// Callers get a pointer to a static object and do not own it.
IZolCommon* ZOL_GetCommonObject() { return &zol::common::g_common; }
IZolUserIO* GetIZolUserIO() { return &zol::common::g_userIO; }
}
