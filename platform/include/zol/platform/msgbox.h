//===- msgbox.h - Message boxes on a terminal -------------------*- C++ -*-===//
//
// A box prints its icon kind, caption and text to stderr. A box that asks
// OK/Cancel is answered by a setting, never by reading stdin: the
// environment variable ZOLSIM_MSGBOX_ANSWER ("ok" or "cancel"; default ok)
// or SetMessageBoxAnswer.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>

namespace zol::platform {

constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
                   MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1, IDCANCEL = 2;

int MessageBox(const std::wstring& text, const std::wstring& caption,
               uint32_t style);
/// Overrides the answer an OK/Cancel box gets (IDOK or IDCANCEL).
void SetMessageBoxAnswer(int answer);

}  // namespace zol::platform
