//===- KMatLabApp.h - The client of the MATLAB automation server -*- C++
//-*-===//
//
// A reference-counted wrapper of the server's dispatch interface. Every
// call is a late-bound DISPATCH_METHOD call (IID_NULL, the user-default
// locale, arguments last first). One client serves the whole process
// (GetMATLAB); the library keeps a reference to it until it is unloaded or
// the process ends, and then tells the server to quit and lets it go.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>

#include "zol/platform/automation.h"

class KMatLabApp : public IUnknown {
 public:
  KMatLabApp() = default;

  /// IUnknown only.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  /// Deletes the client at a count of 1.
  ULONG Release() override;
  /// Reads `name` of `workspace` into two new arrays (the imaginary part
  /// stays null for a real matrix).
  virtual HRESULT GetFullMatrix(BSTR name, BSTR workspace, SAFEARRAY** real,
                                SAFEARRAY** imaginary);
  virtual HRESULT PutFullMatrix(BSTR name, BSTR workspace, SAFEARRAY* real,
                                SAFEARRAY* imaginary);
  /// The result text (the caller frees it); null when the call fails or
  /// answers something else.
  virtual BSTR Execute(BSTR command);
  virtual HRESULT MinimizeCommandWindow();
  virtual HRESULT MaximizeCommandWindow();
  virtual HRESULT Quit();
  virtual ~KMatLabApp();
  /// Looks up the six method names; keeps the dispatch (one reference)
  /// only when all are found.
  virtual HRESULT Attach(IDispatch* dispatch);

  /// Creates the server of `clsid`, attaches to it and reads its version.
  /// *out carries one reference.
  static HRESULT Create(REFCLSID clsid, KMatLabApp** out);
  /// Parses "a.b.c.d ... n": four dotted numbers, then the release number.
  void ParseVersion(const wchar_t* text);

  /// The description of the last DISP_E_EXCEPTION of a matrix call.
  BSTR LastExceptionText() const { return m_lastException; }
  int32_t ReleaseNumber() const { return m_release; }
  int32_t Version(int i) const { return m_version[i]; }

 private:
  enum Method {
    kExecute,
    kGetFullMatrix,
    kPutFullMatrix,
    kMinimize,
    kMaximize,
    kQuit,
    kMethods
  };
  HRESULT Invoke(Method m, VARIANT* argsLastFirst, UINT count, VARIANT* result,
                 bool keepException);

  ULONG m_refs = 0;
  IDispatch* m_dispatch = nullptr;
  BSTR m_lastException = nullptr;
  int32_t m_release = 0;
  int32_t m_version[4] = {0, 0, 0, 0};
  DISPID m_ids[kMethods] = {};
};

/// The shared client: created on first use from "Matlab.Application", then
/// handed out with one more reference. Returns 0 on success; otherwise the
/// failure, with `errorText` saying why (nothing is kept, so the next call
/// tries again).
HRESULT GetMATLAB(KMatLabApp** out, std::string& errorText);
