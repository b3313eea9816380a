//===- TextWiden.h - 8-bit text to the host's wide text ---------*- C++ -*-===//
#pragma once

#include <string>

namespace zol::model {

/// UTF-8 to wide text; an invalid byte becomes U+FFFD.
std::wstring Widen(const char* text);
inline std::wstring Widen(const std::string& text) {
  return Widen(text.c_str());
}

}  // namespace zol::model
