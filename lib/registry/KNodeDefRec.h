//===- KNodeDefRec.h - A node definition ------------------------*- C++ -*-===//
#pragma once

#include <string>

#include "zol/IKParamDef.h"

// A node definition that owns its texts as strings and answers the host through IKNodeDef, while
// library code reads the same fields through inline accessors. Reference counts are constants, so
// Release destroys nothing and the owner of the object decides how long it lives.
class KNodeDefRec : public IKNodeDef {
 public:
  /// An empty or null description takes the name.
  KNodeDefRec(const wchar_t* name, const wchar_t* description, int32_t kind,
              int32_t dataType, int32_t unitKind, int32_t linkGroup,
              uint32_t attributes);
  /// The entry that ends every node table (not counted, not reachable).
  static KNodeDefRec Terminator() {
    return KNodeDefRec(L"", L"", 0, 0, 0, 0, 0);
  }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetName(const wchar_t** out) override;
  HRESULT GetDescription(const wchar_t** out) override;
  HRESULT GetKind(int32_t* out) override;
  HRESULT GetDataType(int32_t* out) override;
  HRESULT GetUnitKind(int32_t* out) override;
  HRESULT GetAttributes(uint32_t* out) override;
  HRESULT GetLinkGroup(int32_t* out) override;

  int32_t Kind() const { return m_kind; }
  int32_t LinkGroup() const { return m_linkGroup; }
  int32_t DataType() const { return m_dataType; }
  const std::wstring& Name() const { return m_name; }

 private:
  // Must stay declared before m_description: members are initialised in declaration order, and an
  // absent description is copied from this string.
  std::wstring m_name;
  std::wstring m_description;
  int32_t m_linkGroup;
  int32_t m_kind;
  int32_t m_dataType;
  int32_t m_unitKind;
  uint32_t m_attributes;
};
