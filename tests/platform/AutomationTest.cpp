//===- AutomationTest.cpp - BSTR, safe arrays, variants, classes ----------===//
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "zol/platform/automation.h"

namespace {

// Checks the automation layer through its C-style calls: string lengths, array bounds and locks,
// variant ownership, message texts and class registration. Most tests free what they allocate, and
// the result codes of those releases are often themselves the check. The class test relies on its
// order: lookup fails, registration makes it succeed, and revoking makes it fail again, with a
// global counter showing when the factory really ran.
TEST(Bstr, KeepsItsLengthAndEmbeddedZeros) {
  BSTR a = SysAllocString(L"Execute");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SysStringLen(a), 7u);
  EXPECT_STREQ(a, L"Execute");
  const wchar_t withZero[] = {L'a', 0, L'b'};
  BSTR b = SysAllocStringLen(withZero, 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(b[2], L'b');
  // The length counts 3 characters, embedded zero included; the terminator sits after them and is
  // not counted.
  EXPECT_EQ(b[3], 0);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(a);
  SysFreeString(b);
  SysFreeString(nullptr);
}

TEST(SafeArray, BoundsLocksAndElementTypes) {
  // Each bound is an element count followed by a lower bound. Dimensions are numbered from 1, so
  // dimension 2 runs from 1 to 1 + 4 - 1 = 4, and dimension 3 is out of range.
  SAFEARRAYBOUND bounds[2] = {{3, 1}, {4, 1}};
  SAFEARRAY* a = SafeArrayCreate(VT_R8, 2, bounds);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SafeArrayGetDim(a), 2u);
  EXPECT_EQ(SafeArrayGetElemsize(a), 8u);
  int32_t lo = 0, hi = 0;
  EXPECT_EQ(SafeArrayGetLBound(a, 2, &lo), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 2, &hi), S_OK);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 4);
  EXPECT_EQ(SafeArrayGetUBound(a, 3, &hi), DISP_E_BADINDEX);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  // 3 x 4 gives 12 elements, so index 11 is the last one.
  EXPECT_EQ(static_cast<double*>(data)[11], 0.0) << "zero-filled";
  // Access holds a lock that blocks destruction. One release balances it, and a second has no lock
  // left to drop.
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);

  SAFEARRAYBOUND empty[2] = {{0, 1}, {0, 1}};
  SAFEARRAY* e = SafeArrayCreate(VT_R8, 2, empty);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(SafeArrayGetUBound(e, 1, &hi), S_OK);
  // With no elements the upper bound falls one below the lower: 1 + 0 - 1 = 0.
  EXPECT_EQ(hi, 0);
  SafeArrayDestroy(e);
  EXPECT_EQ(SafeArrayCreate(VT_BSTR, 2, bounds), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_R8, 0, bounds), nullptr);
}

TEST(Variant, ClearFreesWhatItOwnsOnly) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(L"text");
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  SAFEARRAYBOUND b = {2, 0};
  SAFEARRAY* owned = SafeArrayCreate(VT_R8, 1, &b);
  SAFEARRAY* byRef = SafeArrayCreate(VT_R8, 1, &b);
  v.vt = VT_ARRAY | VT_R8;
  v.parray = owned;
  EXPECT_EQ(VariantClear(&v), S_OK);  // destroys `owned`
  v.vt = VT_ARRAY | VT_R8 | VT_BYREF;
  v.pparray = &byRef;
  EXPECT_EQ(VariantClear(&v), S_OK);  // leaves `byRef` alone
  // S_OK here shows that the array was still alive after the clear, since VT_BYREF marks it as
  // borrowed.
  EXPECT_EQ(SafeArrayDestroy(byRef), S_OK);
}

TEST(FormatMessage, SystemTextsByResultCode) {
  wchar_t text[1024];
  struct Case {
    HRESULT code;
    const wchar_t* expected;
  } cases[] = {{REGDB_E_CLASSNOTREG, L"Class not registered"},
               {DISP_E_UNKNOWNNAME, L"Unknown name."},
               {E_FAIL, L"Unspecified error"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                            static_cast<DWORD>(c.code), 0, text, 1024, nullptr),
              std::wcslen(c.expected));
    EXPECT_STREQ(text, c.expected);
  }
  // A code without a text returns length 0.
  EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x80041234u, 0,
                          text, 1024, nullptr),
            0u);
  // The size of 5 includes the terminator, which leaves room for four characters.
  EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                          static_cast<DWORD>(E_FAIL), 0, text, 5, nullptr),
            4u);
  EXPECT_STREQ(text, L"Unsp");
}

constexpr CLSID kTestClass =
    zol::MakeGuid("{2B4E6A10-3C5D-4E6F-8A9B-0C1D2E3F4A5B}");
int g_created = 0;
// Always fails, with a code that differs from an unregistered class, so a caller can tell that the
// factory was reached.
HRESULT CreateTestObject(REFIID, void** out) {
  ++g_created;
  *out = nullptr;
  return E_NOINTERFACE;
}

TEST(Classes, ProgIdsAndContexts) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(L"Zolsim.NotThere", &clsid), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CLSIDFromProgID(L"", &clsid), CO_E_CLASSSTRING);
  ASSERT_TRUE(ZolRegisterClass(L"Zolsim.Test", kTestClass, CLSCTX_INPROC_SERVER,
                               &CreateTestObject));
  ASSERT_EQ(CLSIDFromProgID(L"zolsim.test", &clsid), S_OK);
  EXPECT_EQ(clsid, kTestClass);
  void* out = nullptr;
  // Any non-null outer asks for aggregation. The call is refused before the factory runs, as the
  // counter still being 0 below confirms.
  IUnknown* outer = reinterpret_cast<IUnknown*>(&out);
  EXPECT_EQ(CoCreateInstance(clsid, outer, CLSCTX_SERVER, IID_IUnknown, &out),
            CLASS_E_NOAGGREGATION);
  // The class was registered as in-process only, so a request for a local server finds no match,
  // while CLSCTX_SERVER further down includes the in-process bit.
  EXPECT_EQ(
      CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &out),
      REGDB_E_CLASSNOTREG);
  EXPECT_EQ(g_created, 0);
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IUnknown, &out),
            E_NOINTERFACE);
  EXPECT_EQ(g_created, 1);
  // Registration is shared by the whole process, so it is undone before other tests can see it.
  EXPECT_TRUE(ZolRevokeClass(kTestClass));
  EXPECT_EQ(CLSIDFromProgID(L"Zolsim.Test", &clsid), REGDB_E_CLASSNOTREG);
}

}  // namespace
