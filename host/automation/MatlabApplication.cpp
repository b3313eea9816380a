//===- MatlabApplication.cpp - The "Matlab.Application" server ------------===//
#include "automation/MatlabApplication.h"

#include <cwctype>
#include <vector>

#include "zol/platform/text.h"

namespace zol::automation {

namespace {
const wchar_t* const kMethodNames[] = {
    L"Execute",         L"GetFullMatrix",         L"PutFullMatrix",
    L"MinimizeCommandWindow", L"MaximizeCommandWindow", L"Quit"};

bool SameName(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towlower(*a) != std::towlower(*b)) return false;
  return *a == *b;
}

/// A text argument, by value or by reference; false for anything else.
bool TextArg(const VARIANT& v, std::string& out) {
  BSTR text = nullptr;
  if (v.vt == VT_BSTR)
    text = v.bstrVal;
  else if (v.vt == (VT_BSTR | VT_BYREF) && v.pbstrVal)
    text = *v.pbstrVal;
  else
    return false;
  out = zol::platform::ToUtf8(text ? std::wstring(text, SysStringLen(text))
                                   : std::wstring());
  return true;
}

/// An array of doubles by value or by reference (null when the variant
/// holds none); false for a variant of another type.
bool ArrayArg(const VARIANT& v, SAFEARRAY*& out) {
  out = nullptr;
  if (v.vt == VT_EMPTY || v.vt == VT_ERROR) return true;
  if (v.vt == (VT_ARRAY | VT_R8)) {
    out = v.parray;
    return true;
  }
  if (v.vt == (VT_ARRAY | VT_R8 | VT_BYREF)) {
    out = v.pparray ? *v.pparray : nullptr;
    return true;
  }
  return false;
}

/// Rows and columns of a one- or two-dimensional array.
bool Shape(SAFEARRAY* a, ULONG& rows, ULONG& cols) {
  if (!a || a->cbElements != sizeof(double)) return false;
  if (a->cDims == 1) {
    rows = 1;
    cols = a->rgsabound[0].cElements;
    return true;
  }
  if (a->cDims != 2) return false;
  rows = a->rgsabound[0].cElements;
  cols = a->rgsabound[1].cElements;
  return true;
}

SAFEARRAY* NewMatrix(ULONG rows, ULONG cols) {
  SAFEARRAYBOUND b[2] = {{rows, 1}, {cols, 1}};
  return SafeArrayCreate(VT_R8, 2, b);
}
}  // namespace

HRESULT MatlabApplication::Create(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* app = new MatlabApplication;
  app->AddRef();
  if (!app->m_octave.BeginCall()) {
    app->Release();
    return CO_E_SERVER_EXEC_FAILURE;
  }
  HRESULT hr = app->QueryInterface(iid, out);
  app->Release();
  return hr;
}

HRESULT MatlabApplication::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG MatlabApplication::AddRef() { return ++m_refs; }

ULONG MatlabApplication::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT MatlabApplication::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT MatlabApplication::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT MatlabApplication::GetIDsOfNames(REFIID, OLECHAR** names, UINT count,
                                         LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  ids[0] = -1;
  for (DISPID i = 0; i < 6; ++i)
    if (names[0] && SameName(names[0], kMethodNames[i])) ids[0] = i + 1;
  if (ids[0] < 0) hr = DISP_E_UNKNOWNNAME;
  // The methods take no named arguments.
  for (UINT k = 1; k < count; ++k) {
    ids[k] = -1;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT MatlabApplication::Invoke(DISPID id, REFIID, LCID, WORD flags,
                                  DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* excepInfo, UINT*) {
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  if (params->cNamedArgs) return DISP_E_BADPARAMCOUNT;
  if (result) VariantInit(result);
  switch (id) {
    case kExecute: {
      if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      std::string command;
      if (!TextArg(params->rgvarg[0], command)) return DISP_E_TYPEMISMATCH;
      return Execute(command, result);
    }
    case kPutFullMatrix:
      return PutFullMatrix(params, excepInfo);
    case kGetFullMatrix:
      return GetFullMatrix(params, excepInfo);
    case kMinimizeCommandWindow:
    case kMaximizeCommandWindow:
      // There is no window; what Octave prints goes to the text window.
      return params->cArgs ? DISP_E_BADPARAMCOUNT : S_OK;
    case kQuit:
      if (params->cArgs) return DISP_E_BADPARAMCOUNT;
      m_octave.Stop();
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

bool MatlabApplication::SendRequest(double op, const std::string& a,
                                    const std::string& b, double rows,
                                    double cols, double complex) {
  const double header[8] = {op,   static_cast<double>(a.size()),
                            static_cast<double>(b.size()),
                            rows, cols, complex, 0, 0};
  return m_octave.Write(header, sizeof header) &&
         m_octave.Write(a.data(), a.size()) &&
         m_octave.Write(b.data(), b.size());
}

bool MatlabApplication::ReadText(double bytes, std::string& text) {
  text.assign(static_cast<size_t>(bytes), '\0');
  return m_octave.Read(text.data(), text.size());
}

HRESULT MatlabApplication::Execute(const std::string& command,
                                   VARIANT* result) {
  std::string text;
  double reply[4];
  if (!m_octave.BeginCall() || !SendRequest(1, command, "") ||
      !m_octave.Read(reply, sizeof reply) || !ReadText(reply[1], text))
    text = "??? " + m_octave.Failure() + "; the command was: " + command;
  if (result) {
    result->vt = VT_BSTR;
    const std::wstring wide = zol::platform::FromUtf8(text);
    result->bstrVal =
        SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  return S_OK;
}

HRESULT MatlabApplication::PutFullMatrix(DISPPARAMS* params,
                                         EXCEPINFO* excepInfo) {
  if (params->cArgs != 4) return DISP_E_BADPARAMCOUNT;
  // Arguments arrive last first: name, workspace, real, imaginary.
  std::string name, workspace;
  SAFEARRAY *re = nullptr, *im = nullptr;
  if (!TextArg(params->rgvarg[3], name) ||
      !TextArg(params->rgvarg[2], workspace) ||
      !ArrayArg(params->rgvarg[1], re) || !ArrayArg(params->rgvarg[0], im))
    return DISP_E_TYPEMISMATCH;
  ULONG rows = 0, cols = 0, imRows = 0, imCols = 0;
  if (!Shape(re, rows, cols))
    return Exception(excepInfo, "the real part must be a matrix of doubles");
  if (im && (!Shape(im, imRows, imCols) || imRows != rows || imCols != cols))
    return Exception(excepInfo,
                     "the imaginary part must have the real part's size");
  const size_t bytes = static_cast<size_t>(rows) * cols * sizeof(double);
  double reply[4];
  std::string message;
  if (!m_octave.BeginCall() ||
      !SendRequest(2, name, workspace, rows, cols, im ? 1 : 0) ||
      !m_octave.Write(re->pvData, bytes) ||
      (im && !m_octave.Write(im->pvData, bytes)) ||
      !m_octave.Read(reply, sizeof reply))
    return Exception(excepInfo, m_octave.Failure());
  if (reply[0] != 0) {
    if (!ReadText(reply[1], message))
      return Exception(excepInfo, m_octave.Failure());
    return Exception(excepInfo, message);
  }
  return S_OK;
}

HRESULT MatlabApplication::GetFullMatrix(DISPPARAMS* params,
                                         EXCEPINFO* excepInfo) {
  if (params->cArgs != 4) return DISP_E_BADPARAMCOUNT;
  std::string name, workspace;
  if (!TextArg(params->rgvarg[3], name) ||
      !TextArg(params->rgvarg[2], workspace))
    return DISP_E_TYPEMISMATCH;
  VARIANT& reArg = params->rgvarg[1];
  VARIANT& imArg = params->rgvarg[0];
  constexpr VARTYPE kOut = VT_ARRAY | VT_R8 | VT_BYREF;
  if (reArg.vt != kOut || !reArg.pparray || imArg.vt != kOut || !imArg.pparray)
    return DISP_E_TYPEMISMATCH;
  double reply[4];
  if (!m_octave.BeginCall() || !SendRequest(3, name, workspace) ||
      !m_octave.Read(reply, sizeof reply))
    return Exception(excepInfo, m_octave.Failure());
  if (reply[0] != 0) {
    std::string message;
    if (!ReadText(reply[1], message))
      return Exception(excepInfo, m_octave.Failure());
    return Exception(excepInfo, message);
  }
  const auto rows = static_cast<ULONG>(reply[1]);
  const auto cols = static_cast<ULONG>(reply[2]);
  const bool complex = reply[3] != 0;
  SAFEARRAY* re = NewMatrix(rows, cols);
  SAFEARRAY* im = complex ? NewMatrix(rows, cols) : nullptr;
  const size_t bytes = static_cast<size_t>(rows) * cols * sizeof(double);
  if (!re || (complex && !im)) {
    // The reply must still be read, or the next one would start inside it.
    std::vector<char> sink(bytes * (complex ? 2 : 1));
    m_octave.Read(sink.data(), sink.size());
    SafeArrayDestroy(re);
    SafeArrayDestroy(im);
    return E_OUTOFMEMORY;
  }
  if (!m_octave.Read(re->pvData, bytes) ||
      (complex && !m_octave.Read(im->pvData, bytes))) {
    SafeArrayDestroy(re);
    SafeArrayDestroy(im);
    return Exception(excepInfo, m_octave.Failure());
  }
  SafeArrayDestroy(*reArg.pparray);
  SafeArrayDestroy(*imArg.pparray);
  *reArg.pparray = re;
  *imArg.pparray = im;
  return S_OK;
}

HRESULT MatlabApplication::Exception(EXCEPINFO* excepInfo,
                                     const std::string& text) {
  if (excepInfo) {
    *excepInfo = EXCEPINFO{};
    excepInfo->bstrSource = SysAllocString(L"Octave");
    const std::wstring wide = zol::platform::FromUtf8(text);
    excepInfo->bstrDescription =
        SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    excepInfo->scode = E_FAIL;
  }
  return DISP_E_EXCEPTION;
}

}  // namespace zol::automation
