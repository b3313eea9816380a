//===- KMatLabApp.cpp - The client of the MATLAB automation server --------===//
#include "matlab/KMatLabApp.h"

#include <cstdlib>

#include <cwchar>
#include <cwctype>

#include "zol/platform/text.h"

namespace {
// Drives the MATLAB automation server through late-bound calls and shares one client across the
// process. GetMATLAB builds the client on first use through Create, which attaches to the server
// and runs "version" to learn the release; later calls only add a reference. Matrix, command and
// window calls pack their arguments and pass through Invoke, which uses the ids Attach looked up.
// s_client holds the library's own reference until s_sessionRelease drops it. These names must
// keep the order of the Method enum, because ids are stored and fetched by that index.
const wchar_t* const kMethodNames[] = {L"Execute",
                                       L"GetFullMatrix",
                                       L"PutFullMatrix",
                                       L"MinimizeCommandWindow",
                                       L"MaximizeCommandWindow",
                                       L"Quit"};

KMatLabApp* s_client = nullptr;

// The library's reference to the session is given back when the library is
// unloaded (the host and the tests unload it while the process goes on) or
// the process ends. The server is told to quit first, so that Octave has
// ended before the server object goes.
struct SessionRelease {
  ~SessionRelease() {
    KMatLabApp* client = s_client;
    // Cleared before the server is told to quit, so GetMATLAB can no longer hand out this client.
    s_client = nullptr;
    if (!client) return;
    client->Quit();
    client->Release();
  }
} s_sessionRelease;

// The variant borrows the string without copying it, so the caller still owns the text and the
// variant must not be cleared.
VARIANT TextArg(BSTR text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = text;
  return v;
}
}  // namespace

HRESULT KMatLabApp::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown) {
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG KMatLabApp::AddRef() { return ++m_refs; }

ULONG KMatLabApp::Release() {
  // The count starts at 0, so Release relies on an earlier AddRef, which Create makes right after
  // construction.
  if (m_refs == 1) {
    delete this;
    return 0;
  }
  return --m_refs;
}

KMatLabApp::~KMatLabApp() {
  if (m_dispatch) m_dispatch->Release();
  SysFreeString(m_lastException);
}

HRESULT KMatLabApp::Attach(IDispatch* dispatch) {
  if (!dispatch) return E_POINTER;
  // Ids are gathered locally first, so a failed lookup leaves the previous dispatch and its ids in
  // place.
  DISPID ids[kMethods];
  for (int i = 0; i < kMethods; ++i) {
    OLECHAR* name = const_cast<OLECHAR*>(kMethodNames[i]);
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, &name, 1,
                                         LOCALE_USER_DEFAULT, &ids[i]);
    if (FAILED(hr)) return hr;
  }
  for (int i = 0; i < kMethods; ++i) m_ids[i] = ids[i];
  // Taking the new reference before dropping the old one keeps the object alive when the same
  // dispatch is attached again.
  dispatch->AddRef();
  if (m_dispatch) m_dispatch->Release();
  m_dispatch = dispatch;
  // The type information is not used; it is only taken and given back.
  UINT count = 0;
  if (SUCCEEDED(dispatch->GetTypeInfoCount(&count)) && count > 0) {
    ITypeInfo* info = nullptr;
    if (SUCCEEDED(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) && info)
      info->Release();
  }
  return S_OK;
}

HRESULT KMatLabApp::Invoke(Method m, VARIANT* args, UINT count, VARIANT* result,
                           bool keepException) {
  if (!m_dispatch) return E_UNEXPECTED;
  DISPPARAMS params{args, nullptr, count, 0};
  EXCEPINFO info{};
  UINT argError = 0;
  HRESULT hr =
      m_dispatch->Invoke(m_ids[m], IID_NULL, LOCALE_USER_DEFAULT,
                         DISPATCH_METHOD, &params, result, &info, &argError);
  if (hr == DISP_E_EXCEPTION && keepException) {
    SysFreeString(m_lastException);
    // Ownership of the description moves to the client; the pointer is then nulled so that the
    // frees below do not release the kept text.
    m_lastException = info.bstrDescription;
    info.bstrDescription = nullptr;
  }
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  return hr;
}

HRESULT KMatLabApp::GetFullMatrix(BSTR name, BSTR workspace, SAFEARRAY** real,
                                  SAFEARRAY** imaginary) {
  VARIANT args[4];
  for (VARIANT& v : args) VariantInit(&v);
  args[3] = TextArg(name);
  args[2] = TextArg(workspace);
  // By-reference arguments let the server store its new arrays straight into the caller's
  // pointers.
  args[1].vt = args[0].vt = VT_ARRAY | VT_R8 | VT_BYREF;
  args[1].pparray = real;
  args[0].pparray = imaginary;
  return Invoke(kGetFullMatrix, args, 4, nullptr, true);
}

HRESULT KMatLabApp::PutFullMatrix(BSTR name, BSTR workspace, SAFEARRAY* real,
                                  SAFEARRAY* imaginary) {
  VARIANT args[4];
  for (VARIANT& v : args) VariantInit(&v);
  args[3] = TextArg(name);
  args[2] = TextArg(workspace);
  // The arrays are lent by value and remain the caller's, so these variants are not cleared after
  // the call.
  args[1].vt = args[0].vt = VT_ARRAY | VT_R8;
  args[1].parray = real;
  args[0].parray = imaginary;
  return Invoke(kPutFullMatrix, args, 4, nullptr, true);
}

BSTR KMatLabApp::Execute(BSTR command) {
  VARIANT arg = TextArg(command);
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = Invoke(kExecute, &arg, 1, &result, false);
  // An answer that is not a string is cleared here, while a string is returned uncleared because
  // its ownership passes to the caller.
  if (FAILED(hr) || result.vt != VT_BSTR) {
    VariantClear(&result);
    return nullptr;
  }
  return result.bstrVal;
}

HRESULT KMatLabApp::MinimizeCommandWindow() {
  // The outcome is dropped here, as in MaximizeCommandWindow and Quit, so S_OK does not show that
  // the server obeyed.
  Invoke(kMinimize, nullptr, 0, nullptr, false);
  return S_OK;
}

HRESULT KMatLabApp::MaximizeCommandWindow() {
  Invoke(kMaximize, nullptr, 0, nullptr, false);
  return S_OK;
}

HRESULT KMatLabApp::Quit() {
  Invoke(kQuit, nullptr, 0, nullptr, false);
  return S_OK;
}

void KMatLabApp::ParseVersion(const wchar_t* text) {
  const wchar_t* p = text;
  while (*p && !std::iswdigit(*p)) ++p;
  for (int32_t& v : m_version) {
    wchar_t* end = nullptr;
    v = static_cast<int32_t>(std::wcstol(p, &end, 0));
    p = end;
    if (*p == L'.') ++p;
  }
  while (*p && !std::iswdigit(*p)) ++p;
  m_release = static_cast<int32_t>(std::wcstol(p, nullptr, 0));
}

HRESULT KMatLabApp::Create(REFCLSID clsid, KMatLabApp** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* client = new KMatLabApp;
  // This first reference goes to the caller on success; on failure the Release below deletes the
  // client and its dispatch reference with it.
  client->AddRef();
  IUnknown* unknown = nullptr;
  IDispatch* dispatch = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown));
  if (SUCCEEDED(hr))
    hr = unknown->QueryInterface(IID_IDispatch,
                                 reinterpret_cast<void**>(&dispatch));
  if (SUCCEEDED(hr)) hr = client->Attach(dispatch);
  // The release number decides how KMATLABMatrixEntry::Put sends real matrices, so a server that
  // does not answer "version" counts as a failed creation.
  if (SUCCEEDED(hr)) {
    BSTR command = SysAllocString(L"version");
    BSTR version = client->Execute(command);
    SysFreeString(command);
    if (version)
      client->ParseVersion(version);
    else
      hr = E_FAIL;
    SysFreeString(version);
  }
  // Attach took its own reference, so the local ones can go on success and failure alike.
  if (dispatch) dispatch->Release();
  if (unknown) unknown->Release();
  if (FAILED(hr)) {
    client->Release();
    return hr;
  }
  *out = client;
  return S_OK;
}

namespace {
/// What was looked for, on a line of its own: the server is GNU Octave.
std::string OctaveHint() {
  const char* named = std::getenv("ZOLSIM_OCTAVE");
  // A variable set to an empty string is treated as unset.
  if (named && *named)
    return std::string(
               "\n(MATLAB is served by GNU Octave: ZOLSIM_OCTAVE "
               "names '") +
           named + "', which is not an executable program)";
  return "\n(MATLAB is served by GNU Octave: octave-cli was not found on "
         "PATH; install it, or name the program in ZOLSIM_OCTAVE)";
}
}  // namespace

HRESULT GetMATLAB(KMatLabApp** out, std::string& errorText) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (s_client) {
    s_client->AddRef();
    *out = s_client;
    return S_OK;
  }
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(L"Matlab.Application", &clsid);
  if (FAILED(hr)) {
    errorText =
        "Could not locate MATLAB. If it has just been installed, it must be "
        "run at least once from the Start Menu to complete its installation.";
    errorText += OctaveHint();
    return hr;
  }
  KMatLabApp* client = nullptr;
  hr = KMatLabApp::Create(clsid, &client);
  if (FAILED(hr)) {
    wchar_t text[1024];
    FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                  nullptr, static_cast<DWORD>(hr), 0, text, 1024, nullptr);
    errorText = "Could not open MATLAB." + zol::platform::ToUtf8(text);
    return hr;
  }
  // Create's reference becomes the library's and the AddRef below is the caller's, so the count is
  // 2 after the first successful call.
  s_client = client;  // the library's own reference
  s_client->AddRef();
  *out = s_client;
  return S_OK;
}
