//===- text.h - Wide and 8-bit text -----------------------------*- C++ -*-===//
//
// Wide text is wchar_t; 8-bit text is UTF-8.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>

namespace zol::platform {

std::string ToUtf8(const std::wstring& wide);
std::string ToUtf8(const wchar_t* wide);
std::wstring FromUtf8(const std::string& utf8);

}  // namespace zol::platform
