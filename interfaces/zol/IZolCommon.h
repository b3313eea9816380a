//===- IZolCommon.h - The host's common services ----------------*- C++ -*-===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

/// The common object of libZOL_Common.so (ZOL_GetCommonObject). Only slots
/// 5 and 32 are used by the library; the others answer E_NOTIMPL.
struct IZolCommon : IUnknown {
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  /// 5: records a violated condition; the caller goes on.
  virtual HRESULT Assertion(const char* expression, const char* sourceFile,
                            int32_t line, const char* code) = 0;
#define ZOL_COMMON_RESERVED(n) virtual HRESULT Reserved##n() = 0;
  ZOL_COMMON_RESERVED(6) ZOL_COMMON_RESERVED(7) ZOL_COMMON_RESERVED(8)
  ZOL_COMMON_RESERVED(9) ZOL_COMMON_RESERVED(10) ZOL_COMMON_RESERVED(11)
  ZOL_COMMON_RESERVED(12) ZOL_COMMON_RESERVED(13) ZOL_COMMON_RESERVED(14)
  ZOL_COMMON_RESERVED(15) ZOL_COMMON_RESERVED(16) ZOL_COMMON_RESERVED(17)
  ZOL_COMMON_RESERVED(18) ZOL_COMMON_RESERVED(19) ZOL_COMMON_RESERVED(20)
  ZOL_COMMON_RESERVED(21) ZOL_COMMON_RESERVED(22) ZOL_COMMON_RESERVED(23)
  ZOL_COMMON_RESERVED(24) ZOL_COMMON_RESERVED(25) ZOL_COMMON_RESERVED(26)
  ZOL_COMMON_RESERVED(27) ZOL_COMMON_RESERVED(28) ZOL_COMMON_RESERVED(29)
  ZOL_COMMON_RESERVED(30) ZOL_COMMON_RESERVED(31)
#undef ZOL_COMMON_RESERVED
  /// 32: a path (8-bit, owned by the object, valid until the next call)
  /// whose folder is the default folder for relative file names; fails
  /// when the host has none.
  virtual HRESULT GetDefaultPath(const char** path) = 0;

 protected:
  ~IZolCommon() = default;
};

/// The user-IO object (GetIZolUserIO); slot 0 shows a message box.
struct IZolUserIO {
  /// text, caption (null: the host's own), box style bits, out the answer
  /// (1 OK, 2 Cancel).
  virtual HRESULT ShowMessage(const wchar_t* text, const wchar_t* caption,
                              uint32_t style, int32_t* result) = 0;

 protected:
  ~IZolUserIO() = default;
};
