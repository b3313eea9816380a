//===- KSystemModelDetail.h - Helpers shared by the model base --*- C++ -*-===//
//
// Private to the files that define KSystemModel: the exception barrier of
// every host-facing call, message box styles and small formatting helpers.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <exception>
#include <string>

#include "model/KSystemModel.h"
#include "model/ModelError.h"
#include "util/StringUtil.h"

namespace zol::model::detail {

// Message box styles of the user-IO object.
inline constexpr uint32_t kBoxError = 0x10;
inline constexpr uint32_t kBoxWarning = 0x30;
inline constexpr uint32_t kBoxOkCancelError = 0x11;
inline constexpr int kBoxCancel = 2;

inline std::string Truncated(const char* text, size_t max) {
  std::string s = text ? text : "";
  if (s.size() > max) s.resize(max);
  return s;
}

inline bool StartsWithNoCase(const std::string& text, const char* head) {
  for (size_t i = 0; head[i]; ++i) {
    if (i >= text.size()) return false;
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(head[i])))
      return false;
  }
  return true;
}

/// Releases a COM pointer at the end of a scope.
template <class T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
};

/// printf-style formatting into at most 1024 x 2^4 bytes.
inline std::string FormatBounded(const char* format, va_list args) {
  std::string out;
  zol::util::FormatStringV(out, format, args);
  constexpr size_t kMax = 1024u << 4;
  if (out.size() >= kMax) out.resize(kMax - 1);
  return out;
}

}  // namespace zol::model::detail

template <class F>
HRESULT KSystemModel::Barrier(const char* phrase, F&& body) {
  using zol::model::detail::Truncated;
  try {
    return body();
  } catch (const KFatalErrorExcept& e) {
    try {
      HandleFatal(e.what(), phrase);
    } catch (...) {
    }
  } catch (const std::exception& e) {
    try {
      ReportError(Truncated(e.what(), 255).c_str());
    } catch (...) {
    }
  } catch (...) {
    try {
      ReportError((std::string("Unexpected exception") + phrase).c_str());
    } catch (...) {
    }
  }
  return E_FAIL;
}
