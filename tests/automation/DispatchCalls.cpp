//===- DispatchCalls.cpp - Late-bound calls on a dispatch object ----------===//
#include "automation/DispatchCalls.h"

#include <algorithm>
#include <cstring>

#include "zol/platform/text.h"

namespace zol::test {

namespace {
// Lets tests call a dispatch object by method name and exchange text and matrices with it.
// Execute, Put and Get build variant arguments and pass them to Call, which looks up the ID,
// invokes it and then clears the arguments. Strings and arrays made for input are thus handed over
// to Call, while arrays returned through references are destroyed by Get.
VARIANT Text(const std::wstring& t) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
  return v;
}

SAFEARRAY* Array(ULONG rows, ULONG cols, const std::vector<double>& data) {
  // Both dimensions start at 1. The data must hold no more than rows x cols values, since the copy
  // below takes its length from the data.
  SAFEARRAYBOUND b[2] = {{rows, 1}, {cols, 1}};
  SAFEARRAY* a = SafeArrayCreate(VT_R8, 2, b);
  if (a && !data.empty())
    std::memcpy(a->pvData, data.data(), data.size() * sizeof(double));
  return a;
}

// Bounds of 2 x 3 give 6 values; a null array gives an empty vector.
std::vector<double> Data(SAFEARRAY* a) {
  if (!a) return {};
  size_t n = 1;
  for (UINT d = 0; d < a->cDims; ++d) n *= a->rgsabound[d].cElements;
  auto* p = static_cast<double*>(a->pvData);
  return std::vector<double>(p, p + n);
}
}  // namespace

HRESULT Call(IDispatch* d, const wchar_t* name, std::vector<VARIANT> args,
             VARIANT* result, std::wstring* exception) {
  OLECHAR* names[] = {const_cast<OLECHAR*>(name)};
  DISPID id = 0;
  HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // DISPPARAMS holds the arguments last to first.
  std::reverse(args.begin(), args.end());
  DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  EXCEPINFO info{};
  hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                 result, &info, nullptr);
  if (hr == DISP_E_EXCEPTION && exception)
    *exception = info.bstrDescription ? info.bstrDescription : L"";
  // The description was copied above, so the strings can go; info started zeroed, so the ones not
  // set are null.
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  for (VARIANT& v : args) VariantClear(&v);
  return hr;
}

std::string Execute(IDispatch* d, const std::string& command) {
  VARIANT result;
  VariantInit(&result);
  HRESULT hr =
      Call(d, L"Execute", {Text(zol::platform::FromUtf8(command))}, &result);
  if (FAILED(hr)) return "<failed " + std::to_string(hr) + ">";
  std::string text = result.vt == VT_BSTR
                         ? zol::platform::ToUtf8(result.bstrVal)
                         : std::string("<not a text>");
  VariantClear(&result);
  return text;
}

HRESULT Put(IDispatch* d, const std::wstring& name, const Matrix& m,
            std::wstring* exception) {
  VARIANT re, im;
  VariantInit(&re);
  VariantInit(&im);
  re.vt = im.vt = VT_ARRAY | VT_R8;
  re.parray = Array(m.rows, m.cols, m.re);
  // A null array tells a real matrix apart from a complex one and clears without error.
  im.parray = m.im.empty() ? nullptr : Array(m.rows, m.cols, m.im);
  return Call(d, L"PutFullMatrix", {Text(name), Text(L"base"), re, im}, nullptr,
              exception);
}

HRESULT Get(IDispatch* d, const std::wstring& name, Matrix& m,
            std::wstring* exception) {
  SAFEARRAY *re = nullptr, *im = nullptr;
  VARIANT reArg, imArg;
  VariantInit(&reArg);
  VariantInit(&imArg);
  // By reference, the callee stores its new arrays in re and im, and Call's clearing leaves them
  // alone.
  reArg.vt = imArg.vt = VT_ARRAY | VT_R8 | VT_BYREF;
  reArg.pparray = &re;
  imArg.pparray = &im;
  HRESULT hr =
      Call(d, L"GetFullMatrix", {Text(name), Text(L"base"), reArg, imArg},
           nullptr, exception);
  if (SUCCEEDED(hr)) {
    m.rows = re ? re->rgsabound[0].cElements : 0;
    m.cols = re ? re->rgsabound[1].cElements : 0;
    m.re = Data(re);
    m.im = Data(im);
  }
  SafeArrayDestroy(re);
  SafeArrayDestroy(im);
  return hr;
}

}  // namespace zol::test
