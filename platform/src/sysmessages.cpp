//===- sysmessages.cpp - The system's texts for result codes --------------===//
#include <cwchar>

#include "zol/platform/automation.h"

namespace {
// Looks up the English text for a known result code and copies it into the caller's buffer.
// FormatMessage walks the table in order and stops at the first equal code. It returns the number
// of characters written without the terminator, and 0 when it has no text to give.
struct SystemText {
  HRESULT code;
  const wchar_t* text;
};

const SystemText kSystemTexts[] = {
    {E_FAIL, L"Unspecified error"},
    {E_NOTIMPL, L"Not implemented"},
    {E_NOINTERFACE, L"No such interface supported"},
    {E_POINTER, L"Invalid pointer"},
    {E_UNEXPECTED, L"Catastrophic failure"},
    {E_INVALIDARG, L"The parameter is incorrect."},
    {E_OUTOFMEMORY,
     L"Not enough memory resources are available to complete "
     L"this operation."},
    {CLASS_E_NOAGGREGATION,
     L"Class does not support aggregation (or class "
     L"object is remote)"},
    {REGDB_E_CLASSNOTREG, L"Class not registered"},
    {CO_E_CLASSSTRING, L"Invalid class string"},
    {CO_E_SERVER_EXEC_FAILURE, L"Server execution failed"},
    {RPC_E_DISCONNECTED,
     L"The object invoked has disconnected from its clients."},
    {DISP_E_MEMBERNOTFOUND, L"Member not found."},
    {DISP_E_TYPEMISMATCH, L"Type mismatch."},
    {DISP_E_UNKNOWNNAME, L"Unknown name."},
    {DISP_E_EXCEPTION, L"Exception occurred."},
    {DISP_E_BADVARTYPE, L"Bad variable type."},
    {DISP_E_ARRAYISLOCKED, L"Memory is locked."},
    {DISP_E_BADPARAMCOUNT, L"Invalid number of parameters."},
    {DISP_E_BADINDEX, L"Invalid index."},
};
}  // namespace

DWORD FormatMessage(DWORD flags, const void*, DWORD messageId, DWORD,
                    OLECHAR* buffer, DWORD size, void*) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer || size == 0) return 0;
  for (const SystemText& t : kSystemTexts) {
    // The codes are cast to the unsigned type of messageId so that equal bit patterns compare
    // equal.
    if (static_cast<DWORD>(t.code) != messageId) continue;
    size_t n = std::wcslen(t.text);
    // One place is kept for the terminator: "Type mismatch." with size 5 is cut to "Type" and
    // returns 4.
    if (n > size - 1) n = size - 1;
    std::wmemcpy(buffer, t.text, n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
  }
  // An unknown code leaves an empty string, not old buffer contents.
  buffer[0] = 0;
  return 0;
}
