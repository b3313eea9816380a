//===- com.h - COM basics: HRESULT, GUID, IUnknown --------------*- C++ -*-===//
#pragma once

#include <cstdint>
#include <string>

using HRESULT = int32_t;
using ULONG = uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// Failure codes have the top bit set, so they are written as unsigned literals and cast to become
// negative HRESULT values.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

// Only the sign decides, so S_FALSE counts as success. Comparing with S_OK is a stricter test.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
      return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;

namespace zol {

/// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" at compile time.
/// A malformed text is a compile error when used in a constant expression.
consteval GUID MakeGuid(const char (&t)[39]) {
  auto hex = [](char c) -> uint32_t {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
    // Reaching a throw during constant evaluation stops the compilation, which is how a bad digit
    // is reported.
    throw "bad hex digit in GUID";
  };
  // Reads n hex digits from position pos, highest first; eight digits just fill the 32 bits.
  auto field = [&](int pos, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v * 16 + hex(t[pos + i]);
    return v;
  };
  // The 39 characters of the parameter are 38 of text and the terminator, so the closing brace is
  // at index 37.
  if (t[0] != '{' || t[9] != '-' || t[14] != '-' || t[19] != '-' ||
      t[24] != '-' || t[37] != '}')
    throw "bad GUID layout";
  GUID g{};
  g.Data1 = field(1, 8);
  g.Data2 = static_cast<uint16_t>(field(10, 4));
  g.Data3 = static_cast<uint16_t>(field(15, 4));
  // From here the digits are stored byte by byte in text order, not as one number: "C000" gives
  // 0xC0, then 0x00.
  g.Data4[0] = static_cast<uint8_t>(field(20, 2));
  g.Data4[1] = static_cast<uint8_t>(field(22, 2));
  // Two digits per byte from index 25; the last pair is at 35 and 36, just before the brace.
  for (int i = 0; i < 6; ++i)
    g.Data4[2 + i] = static_cast<uint8_t>(field(25 + 2 * i, 2));
  return g;
}

/// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
std::string GuidToString(const GUID& g);
/// Parses the braced text form (either letter case); false when malformed.
bool GuidFromString(const std::string& text, GUID& out);

}  // namespace zol

constexpr GUID IID_IUnknown =
    zol::MakeGuid("{00000000-0000-0000-C000-000000000046}");
constexpr GUID IID_IClassFactory =
    zol::MakeGuid("{00000001-0000-0000-C000-000000000046}");

/// The root of every host-facing interface; slots 0, 1, 2.
struct IUnknown {
  // The declaration order fixes the slots that callers in other binaries use, so these three must
  // not be reordered or have anything put before them.
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Protected, so nobody can delete an object through an interface pointer; references are given
  // up through Release. It is not virtual and so takes no slot.
  ~IUnknown() = default;
};

/// Slots 3, 4 after IUnknown.
struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
  virtual HRESULT LockServer(int32_t lock) = 0;

 protected:
  ~IClassFactory() = default;
};
