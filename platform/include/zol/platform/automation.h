//===- automation.h - Automation: BSTR, SAFEARRAY, VARIANT, IDispatch -*- C++
//-*-===//
//
// The late-bound calling convention of automation servers: length-prefixed
// wide text (BSTR), safe arrays with bounds, VARIANT arguments and results,
// IDispatch with exception information, class lookup by ProgID, object
// creation and the system's message texts. The class registry itself lives
// in the host's automation library (libzolcom.so), which CLSIDFromProgID
// and CoCreateInstance bind by name at run time.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

using OLECHAR = wchar_t;
using BSTR = OLECHAR*;
using DISPID = int32_t;
using LCID = uint32_t;
using VARTYPE = uint16_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using UINT = uint32_t;
using SCODE = int32_t;
using REFCLSID = const CLSID&;

// --- result codes ---
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000Du);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005u);
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);

// --- variant types ---
constexpr VARTYPE VT_EMPTY = 0, VT_I4 = 3, VT_R8 = 5, VT_BSTR = 8,
                  VT_DISPATCH = 9, VT_ERROR = 10, VT_UNKNOWN = 13, VT_UI1 = 17,
                  VT_ARRAY = 0x2000, VT_BYREF = 0x4000;

// --- dispatch and creation flags ---
constexpr WORD DISPATCH_METHOD = 1, DISPATCH_PROPERTYGET = 2;
constexpr LCID LOCALE_USER_DEFAULT = 0x400;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1, CLSCTX_LOCAL_SERVER = 0x4,
                CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_SERVER =
    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000,
                FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;

constexpr GUID IID_NULL = {};
constexpr GUID IID_IDispatch =
    zol::MakeGuid("{00020400-0000-0000-C000-000000000046}");

// --- BSTR: a 32-bit byte count, the characters, a terminating 0 ---
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
/// Characters of `text` (0 for null).
UINT SysStringLen(BSTR text);

// --- SAFEARRAY ---
struct SAFEARRAYBOUND {
  ULONG cElements;
  int32_t lLbound;
};

/// Dimensions are kept in the order they are given to SafeArrayCreate
/// (dimension 1 first); the data of a two-dimensional array runs down the
/// first dimension fastest, as automation servers read it.
struct SAFEARRAY {
  uint16_t cDims;
  uint16_t fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  VARTYPE vt;
  SAFEARRAYBOUND rgsabound[1];
};

/// Null for an element type other than VT_R8, VT_I4, VT_UI1, no
/// dimensions, or no memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims,
                           const SAFEARRAYBOUND* bounds);
/// DISP_E_ARRAYISLOCKED while the data is accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
/// Bounds of dimension `dim` (1-based); DISP_E_BADINDEX outside.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, int32_t* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, int32_t* bound);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
/// Locks the array and hands out its data.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);

// --- VARIANT ---
struct IDispatch;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    int32_t lVal;
    double dblVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    SAFEARRAY** pparray;
    BSTR* pbstrVal;
    double* pdblVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* v);
/// Frees what the variant owns (a BSTR, an array by value, an interface
/// reference); by-reference variants own nothing. Leaves VT_EMPTY.
HRESULT VariantClear(VARIANT* v);

// --- IDispatch ---
struct DISPPARAMS {
  /// Arguments in reverse order: the last argument first.
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  void* pfnDeferredFillIn;
  SCODE scode;
};

/// Type information; nothing here reads more of it than its references.
struct ITypeInfo : IUnknown {
 protected:
  ~ITypeInfo() = default;
};

/// Slots 3-6 after IUnknown.
struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, OLECHAR** names, UINT count,
                                LCID lcid, DISPID* ids) = 0;
  /// DISP_E_EXCEPTION fills *excepInfo (when given); the caller frees its
  /// texts.
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags,
                         DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excepInfo, UINT* argError) = 0;

 protected:
  ~IDispatch() = default;
};

// --- classes ---
/// The class registered for `progId`; REGDB_E_CLASSNOTREG when none is (or
/// the class registry cannot be reached), CO_E_CLASSSTRING for a null or
/// empty ProgID. Nothing is cached: every call asks the registry again.
HRESULT CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid);
/// Creates an object of `clsid` in one of the contexts of `context`.
/// CLASS_E_NOAGGREGATION with an outer object; REGDB_E_CLASSNOTREG when no
/// class of that ID serves one of the contexts.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context,
                         REFIID iid, void** out);

/// The creation function of a registered class.
using ZolClassCreateFn = HRESULT (*)(REFIID iid, void** out);
/// Registers a class (replacing one with the same ID); for servers and
/// tests. False when the class registry cannot be reached.
bool ZolRegisterClass(const OLECHAR* progId, REFCLSID clsid, DWORD context,
                      ZolClassCreateFn create);
bool ZolRevokeClass(REFCLSID clsid);

// --- system message texts ---
/// With FORMAT_MESSAGE_FROM_SYSTEM: copies the system's text for the
/// result code `messageId` (at most size - 1 characters, terminated) and
/// returns its length; 0 for a code the table does not know. Texts carry
/// no line end.
DWORD FormatMessage(DWORD flags, const void* source, DWORD messageId,
                    DWORD languageId, OLECHAR* buffer, DWORD size,
                    void* arguments);
