//===- IKElectModel.h - The primary interface of a block instance -*- C++
//-*-===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKElectModel =
    zol::MakeGuid("{5B0B39C5-DA25-11D1-9C8A-00A0C982B3B6}");

struct IKSysParamList;
struct IKSysElement;

/// What a record creates and the host holds (slots 0-8).
struct IKElectModel : IUnknown {
  virtual HRESULT Reserved3(void* arg) = 0;  // 3: E_NOTIMPL
  virtual HRESULT Reserved4(void* arg) = 0;  // 4: E_NOTIMPL
  /// 1 tells the record to discard the new instance.
  virtual HRESULT ValidateInstance() = 0;  // 5
  /// 6: binds the instance to its evaluated parameters and its schematic
  /// element (neither reference-counted by the model); again whenever the
  /// parameters are re-bound. 0 on success, E_UNEXPECTED when the list
  /// cannot be read.
  virtual HRESULT Initialize(void* reserved, IKSysParamList* params,
                             IKSysElement* element) = 0;  // 6
  /// 7: the admittance matrix (siemens) at the RF analysis point
  /// `frequencyHandle`: *rowTable = the 1-based row table of a block-owned
  /// complex matrix, *size (when not null) = its row count.
  virtual HRESULT GetYMatrix(void* frequencyHandle, void** rowTable,
                             int32_t* size) = 0;                      // 7
  virtual HRESULT Reserved8(void* a, void* b, void* c, void* d) = 0;  // 8

 protected:
  ~IKElectModel() = default;
};
