//===- IKProjectDoc.h - The host's project document -------------*- C++ -*-===//
//
// ZOL_GetProjectDoc (libZOL_Common.so) gives the project document, which
// answers IKProjectDoc. Its data files are documents of a type; type 3 is
// a text data file, whose document answers IKTextDataDoc.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKProjectDoc =
    zol::MakeGuid("{2B7D4E91-6A3C-4F05-B8D2-91E4C7A3F560}");
constexpr GUID IID_IKTextDataDoc =
    zol::MakeGuid("{4FFB22D7-42D0-4AD3-90D0-33CE11E9EE6D}");

/// Data file types of the project tree.
constexpr int32_t kProjectTextDataFile = 3;
/// Length of the buffer GetDataFileName fills, terminator included.
constexpr int32_t kProjectNameBuffer = 128;

/// The project tree's data files (slots 3-7 after IUnknown).
struct IKProjectDoc : IUnknown {
  /// 3: creates the data file `name` of `type` (a new one even when the
  /// name exists) and returns its document with a reference.
  virtual HRESULT CreateDataFile(const wchar_t* name, int32_t type,
                                 IUnknown** doc) = 0;
  /// 4: the data file named `name`, with a reference; S_FALSE and null
  /// when there is none.
  virtual HRESULT FindDataFile(const wchar_t* name, IUnknown** doc) = 0;
  /// 5: the number of data files.
  virtual HRESULT GetDataFileCount(int32_t* count) = 0;
  /// 6: the name of data file `index` (0-based) into `buffer` of
  /// kProjectNameBuffer wide characters, cut and terminated.
  virtual HRESULT GetDataFileName(int32_t index, wchar_t* buffer) = 0;
  /// 7: the type of data file `index` (3 = text data file).
  virtual HRESULT GetDataFileType(int32_t index, int32_t* type) = 0;

 protected:
  ~IKProjectDoc() = default;
};

/// The text of a text data file document (slot 3 after IUnknown).
struct IKTextDataDoc : IUnknown {
  /// 3: `text` (8-bit, terminated) replaces the document's text (mode 0)
  /// or is appended to it (mode 2).
  virtual HRESULT SetText(const char* text, int32_t mode) = 0;

 protected:
  ~IKTextDataDoc() = default;
};
