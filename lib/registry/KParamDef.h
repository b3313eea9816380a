//===- KParamDef.h - A parameter definition ---------------------*- C++ -*-===//
//
// Immutable, statically allocated, constant-initialised; texts are not
// owned. Reference counting is not used: AddRef and Release answer 2 and 1.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "zol/IKParamDef.h"

class KParamDef : public IKParamDef {
 public:
  constexpr KParamDef(const wchar_t* name, int32_t type, int32_t unitKind,
                      uint32_t attributes, const wchar_t* defaultText,
                      const wchar_t* description, int32_t enumCount = 0,
                      const wchar_t* const* enumTexts = nullptr)
      : m_name(name),
        m_defaultText(defaultText),
        m_description(description),
        m_unitKind(unitKind),
        m_type(type),
        m_attributes(attributes),
        m_enumCount(enumCount),
        m_enumTexts(enumTexts) {}

  /// The entry that ends every parameter table (not counted).
  static constexpr KParamDef Terminator() {
    return KParamDef(L"", 7, 15, 0, L"", L"", 0, nullptr);
  }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetName(const wchar_t** out) override {
    *out = m_name;
    return S_OK;
  }
  HRESULT GetDefault(const wchar_t** out) override {
    *out = m_defaultText;
    return S_OK;
  }
  HRESULT GetDescription(const wchar_t** out) override {
    *out = m_description;
    return S_OK;
  }
  HRESULT GetUnitKind(int32_t* out) override {
    *out = m_unitKind;
    return S_OK;
  }
  HRESULT GetType(int32_t* out) override {
    *out = m_type;
    return S_OK;
  }
  HRESULT GetAttributes(uint32_t* out) override {
    *out = m_attributes;
    return S_OK;
  }
  HRESULT SetAttributes(uint32_t a) override {
    m_attributes = a;
    return S_OK;
  }
  HRESULT Reserved10(void*) override { return E_FAIL; }
  HRESULT GetEnumCount(int32_t* out) override {
    *out = m_enumCount;
    return S_OK;
  }
  HRESULT GetEnumText(int32_t index, const wchar_t** out) override;
  /// Not part of the COM contract: replaces the type, returns the new one.
  virtual int32_t SetType(int32_t type) { return m_type = type; }

  // Plain accessors for library code.
  const wchar_t* Name() const { return m_name; }
  const wchar_t* DefaultText() const { return m_defaultText; }
  int32_t Type() const { return m_type; }
  uint32_t Attributes() const { return m_attributes; }

 private:
  const wchar_t* m_name;
  const wchar_t* m_defaultText;
  const wchar_t* m_description;
  int32_t m_unitKind;
  // The host may change these on the static tables: mutable keeps the
  // tables out of read-only memory.
  mutable int32_t m_type;
  mutable uint32_t m_attributes;
  int32_t m_enumCount;
  const wchar_t* const* m_enumTexts;
};
