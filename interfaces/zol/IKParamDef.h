//===- IKParamDef.h - Parameter and node definitions ------------*- C++ -*-===//
#pragma once

#include "zol/platform/com.h"

constexpr GUID IID_IKParamDef = zol::MakeGuid("{5B0B39C4-DA25-11D1-9C8A-00A0C982B3B6}");
constexpr GUID IID_IKNodeDef = zol::MakeGuid("{0E1F4995-F02A-11D3-950D-0080C82E7885}");

/// A parameter's definition as the host reads it from a record.
struct IKParamDef : IUnknown {
  virtual HRESULT GetName(const wchar_t** name) = 0;                 // 3
  virtual HRESULT GetDefault(const wchar_t** text) = 0;              // 4
  virtual HRESULT GetDescription(const wchar_t** text) = 0;          // 5
  virtual HRESULT GetUnitKind(int32_t* kind) = 0;                    // 6
  virtual HRESULT GetType(int32_t* type) = 0;                        // 7
  virtual HRESULT GetAttributes(uint32_t* attributes) = 0;           // 8
  virtual HRESULT SetAttributes(uint32_t attributes) = 0;            // 9
  virtual HRESULT Reserved10(void* out) = 0;                         // 10
  virtual HRESULT GetEnumCount(int32_t* count) = 0;                  // 11
  virtual HRESULT GetEnumText(int32_t index, const wchar_t** text) = 0;  // 12

 protected:
  ~IKParamDef() = default;
};

/// A node's (connection point's) definition.
struct IKNodeDef : IUnknown {
  virtual HRESULT GetName(const wchar_t** name) = 0;          // 3
  virtual HRESULT GetDescription(const wchar_t** text) = 0;   // 4
  virtual HRESULT GetKind(int32_t* kind) = 0;                 // 5: 1 in, 2 out
  virtual HRESULT GetDataType(int32_t* type) = 0;             // 6
  virtual HRESULT GetUnitKind(int32_t* kind) = 0;             // 7
  virtual HRESULT GetAttributes(uint32_t* attributes) = 0;    // 8
  virtual HRESULT GetLinkGroup(int32_t* group) = 0;           // 9
  virtual ~IKNodeDef() = default;                             // 10
};

/// Parameter type codes.
namespace zol::ParamType {
constexpr int32_t Real = 0, Complex = 1, Integer = 2, Expression = 3, Id = 4,
                  End = 7, Enum = 8, SweepValues = 9, FileName = 10;
}
/// Node kinds.
namespace zol::NodeKind {
constexpr int32_t Input = 1, Output = 2;
}
/// Node data types.
namespace zol::DataType {
constexpr int32_t Undetermined = 0, Real = 1, Digital = 2, Complex = 3;
}
/// Attribute bit that marks a parameter whose value may come from a data file.
constexpr uint32_t kParamAttrDataFile = 0x2000;
