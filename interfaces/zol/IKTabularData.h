//===- IKTabularData.h - Tables of data files -------------------*- C++ -*-===//
//
// A data file reaches a block as a table: rows and columns of numbers with
// named numeric and text properties and a description per column. A file
// of several blocks is enumerated through IKEnumTabularData. Texts are
// 8-bit and stay owned by the table.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKTabularData =
    zol::MakeGuid("{EE4D05C1-7BED-11D2-9CDA-00A0C982B3B6}");
constexpr GUID IID_IKEnumTabularData =
    zol::MakeGuid("{0E1F491B-F02A-11D3-950D-0080C82E7885}");

/// One table (slots 3-8 after IUnknown).
struct IKTabularData : IUnknown {
  /// 3: the number of rows.
  virtual HRESULT GetNumberRows(int32_t* rows) = 0;
  /// 4: the number of columns.
  virtual HRESULT GetNumberCols(int32_t* cols) = 0;
  /// 5: the value at (row, col), 0-based; the real part of a complex
  /// column. Out of range: *value = 0.0 and E_FAIL.
  virtual HRESULT GetValue(int32_t row, int32_t col, double* value) = 0;
  /// 6: S_OK when the property exists, S_FALSE when it does not.
  virtual HRESULT GetNumericProperty(const char* name, double* value) = 0;
  /// 7: S_OK when the property exists, S_FALSE when it does not.
  virtual HRESULT GetStringProperty(const char* name, const char** text) = 0;
  /// 8: the column's name, format text ("", "RE", "IM", "MAG", "PHS",
  /// "SCALAR"), multiplier key and unit-type key; any out pointer may be
  /// null. A column out of range gives E_FAIL.
  virtual HRESULT GetColumnInfo(int32_t col, const char** name,
                                const char** format, const char** multiplier,
                                const char** unit) = 0;

 protected:
  ~IKTabularData() = default;
};

/// The blocks of a data file (slots 3-4 after IUnknown).
struct IKEnumTabularData : IUnknown {
  /// 3: the number of blocks; E_INVALIDARG for a null pointer.
  virtual HRESULT GetCount(int32_t* count) = 0;
  /// 4: block `index` without AddRef; E_INVALIDARG for a bad index or a
  /// null pointer.
  virtual HRESULT GetItem(int32_t index, IKTabularData** item) = 0;

 protected:
  ~IKEnumTabularData() = default;
};
