//===- bstr.cpp - Length-prefixed wide text -------------------------------===//
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "zol/platform/automation.h"

namespace {
// The byte count sits in the 32 bits before the characters; the block is
// aligned for wchar_t either way.
constexpr size_t kPrefix = sizeof(wchar_t) >= 4 ? sizeof(wchar_t) : 4;

// Allocates wide text with its byte count stored in the 32 bits just before the first character,
// so the length can be read without scanning. SysStringLen and SysFreeString step back from the
// character pointer, so they must be given the start of a string made here, or null.
uint32_t* Prefix(BSTR text) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) -
                                     sizeof(uint32_t));
}
}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  const size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
  // Keeps the byte count within the 32-bit prefix.
  if (bytes > 0xFFFFFFF0u) return nullptr;
  auto* block =
      static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  auto* chars = reinterpret_cast<BSTR>(block + kPrefix);
  *Prefix(chars) = static_cast<uint32_t>(bytes);
  if (text)
    std::memcpy(chars, text, bytes);
  else
    std::memset(chars, 0, bytes);
  // The terminator is not counted: with a 4-byte wchar_t, "abc" stores 12, and SysStringLen
  // returns 12 / 4 = 3.
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<char*>(text) - kPrefix);
}

UINT SysStringLen(BSTR text) {
  return text ? *Prefix(text) / sizeof(OLECHAR) : 0;
}
