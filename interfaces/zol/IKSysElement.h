//===- IKSysElement.h - The schematic element of a block --------*- C++ -*-===//
//
// The host's schematic element of one block instance (third argument of
// IKElectModel::Initialize): its name, its message list and the data files
// of its parameters. One host object answers all four interfaces below;
// each extends the one before, so a pointer to the last serves them all.
// The block holds no reference on the element.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKSysElement =
    zol::MakeGuid("{5B0B39C7-DA25-11D1-9C8A-00A0C982B3B6}");
constexpr GUID IID_IKSysElement2 =
    zol::MakeGuid("{76D9A35C-F618-40C9-A644-34DB76104C56}");
constexpr GUID IID_IKSysParamDataElement =
    zol::MakeGuid("{0E1F4985-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysElement3 =
    zol::MakeGuid("{4ED61460-74B5-46BA-88BA-C7E91D7A6645}");

/// Slots 3-5.
struct IKSysElement : IUnknown {
  /// 3: the element's name as shown in the diagram (8-bit, host-owned,
  /// valid while the element lives), e.g. "BER1".
  virtual HRESULT GetName(const char** name) = 0;
  /// 4: a warning about this block (wide text, copied); the run goes on.
  virtual HRESULT Warning(const wchar_t* text) = 0;
  /// 5: an error about this block (wide text, copied); fatal 1 marks an
  /// error after which the host stops the run, 0 an ordinary one (the
  /// failed call's E_FAIL decides what happens next).
  virtual HRESULT Error(const wchar_t* text, int32_t fatal) = 0;

 protected:
  ~IKSysElement() = default;
};

/// Slots 6-10; only 10 is used.
struct IKSysElement2 : IKSysElement {
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT Reserved8() = 0;
  virtual HRESULT Reserved9() = 0;
  /// 10: the element's integer value `name` (8-bit), e.g. "ModVersion" (the
  /// version of the block's saved design; the host answers 0 for a design
  /// made with the current library). E_FAIL when the element has no such
  /// value.
  virtual HRESULT GetIntValue(const char* name, int32_t* value) = 0;

 protected:
  ~IKSysElement2() = default;
};

/// Slot 11: data files of parameters.
struct IKSysParamDataElement : IKSysElement2 {
  /// 11: the data object of parameter `index` (record order): an object
  /// that answers IKTabularData (and IKEnumTabularData for a file of
  /// several blocks) for the data file the parameter names. *out carries a
  /// reference the caller releases. E_FAIL (and *out = null) when the
  /// parameter names no readable data file.
  virtual HRESULT GetParamDataObject(IUnknown** out, int32_t index) = 0;

 protected:
  ~IKSysParamDataElement() = default;
};

/// Slots 12-13: the message list.
struct IKSysElement3 : IKSysParamDataElement {
  virtual HRESULT Reserved12() = 0;
  /// 13: a message about this block: kind 1 warning, 0 error; `code` is the
  /// block's message code (0 for plain texts); wide text, copied. A result
  /// >= 0 means the host handled it (listed it as "ID: text").
  virtual HRESULT Message(int32_t kind, int32_t code, const wchar_t* text) = 0;

 protected:
  ~IKSysElement3() = default;
};
