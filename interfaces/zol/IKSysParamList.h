//===- IKSysParamList.h - Evaluated parameters of a block -------*- C++ -*-===//
//
// The host's evaluated parameters of one block instance (second argument
// of IKElectModel::Initialize), in the record's parameter order. Each
// parameter holds values at sweep points: position (value index, sweep
// index), both 0-based. A host that re-evaluates every expression at each
// sweep point answers one sweep point and the current values. An empty
// expression gives one undefined value: DBL_MAX as a real, 0x7FFFFFFF as an
// integer, (DBL_MAX, 0.0) as a complex value. An enumeration (type 8) has
// its 0-based choice index as its value.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKSysParamList =
    zol::MakeGuid("{0E1F4A05-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysParameter =
    zol::MakeGuid("{0E1F4A06-F02A-11D3-950D-0080C82E7885}");

struct IKSysParameter;

/// Slots 3-4. The block keeps the list's parameter pointers without a
/// reference; the host keeps list and parameters alive while the block
/// lives (or until the next Initialize).
struct IKSysParamList : IUnknown {
  /// 3: parameter `index` (0 ... count-1), no reference added. E_FAIL out
  /// of range.
  virtual HRESULT GetParameter(int32_t index, IKSysParameter** out) = 0;
  /// 4: the number of parameters (the record's count).
  virtual HRESULT GetCount(int32_t* count) = 0;

 protected:
  ~IKSysParamList() = default;
};

/// Slots 3-11. QueryInterface also answers IKParamDef (the record's
/// definition of this parameter, with a reference).
struct IKSysParameter : IUnknown {
  virtual HRESULT Reserved3() = 0;
  /// 4: value kind: 0 plain values, 3 the parameter names a data file (its
  /// table comes from IKSysParamDataElement slot 11); other kinds are the
  /// host's.
  virtual HRESULT GetValueKind(int32_t* kind) = 0;
  /// 5: the parameter's name (wide, host-owned, valid while it lives).
  virtual HRESULT GetName(const wchar_t** name) = 0;
  /// 6: number of values at each sweep point (1 for a scalar or an empty
  /// expression, n for a vector "{a, b, ...}", 0 for an empty vector "{}").
  virtual HRESULT GetValueCount(int32_t* count) = 0;
  /// 7: number of sweep points (>= 1).
  virtual HRESULT GetSweepCount(int32_t* count) = 0;
  /// 8: the real value at (valueIndex, sweepIndex); the real part of a
  /// complex value. E_FAIL out of range or when the value is not numeric
  /// (*value then DBL_MAX).
  virtual HRESULT GetRealValue(int32_t valueIndex, int32_t sweepIndex,
                               double* value) = 0;
  /// 9: the complex value at the position into value[0] (re), value[1]
  /// (im); a real value has im 0.0.
  virtual HRESULT GetComplexValue(int32_t valueIndex, int32_t sweepIndex,
                                  double* value) = 0;
  /// 10: the integer value at the position: the real value rounded half
  /// away from zero; undefined or outside the int32 range gives 0x7FFFFFFF.
  virtual HRESULT GetIntValue(int32_t valueIndex, int32_t sweepIndex,
                              int32_t* value) = 0;
  /// 11: the value as text (8-bit, host-owned, valid until the next call
  /// on this parameter): a text expression's value without quotes (e.g.
  /// "r" for '"r"'), an enumeration's chosen text, a file name; for a
  /// numeric parameter the expression's text.
  virtual HRESULT GetText(const char** text) = 0;

 protected:
  ~IKSysParameter() = default;
};
