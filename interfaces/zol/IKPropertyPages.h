//===- IKPropertyPages.h - Property pages and parameter buffers -*- C++ -*-===//
//
// A record with a property-page companion answers IKSpecifyPropertyPages
// (IKElementRecord.h has its IID). Asked for its pages, the companion hands
// property pages (zol/platform/propertypage.h) to the host's page
// collector. The host gives each page its objects; among them one answers
// IKElementParamBuffers, through which the page reads and writes the
// block's parameter texts. The host applies or discards the edited texts
// with its own dialog buttons.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/IKElementRecord.h"
#include "zol/platform/propertypage.h"

constexpr GUID IID_IKElementParamBuffers =
    zol::MakeGuid("{7587AC25-5F3A-4F5D-802D-BABD3B195223}");
constexpr GUID IID_IKParamBuffer =
    zol::MakeGuid("{7587AC26-5F3A-4F5D-802D-BABD3B195223}");
constexpr GUID IID_IKPropertyPageCollector =
    zol::MakeGuid("{7587AC27-5F3A-4F5D-802D-BABD3B195223}");
constexpr GUID IID_IKPropertyPageList =
    zol::MakeGuid("{7587AC28-5F3A-4F5D-802D-BABD3B195223}");

/// The text of one parameter of the block being edited. Slots 3-6.
struct IKParamBuffer : IUnknown {
  /// 3: the parameter's index in the record.
  virtual HRESULT GetIndex(int32_t* index) = 0;
  /// 4: the parameter's name (owned by the buffer).
  virtual HRESULT GetName(const wchar_t** name) = 0;
  /// 5: the parameter's text, valid until the next SetText.
  virtual HRESULT GetText(const wchar_t** text) = 0;
  /// 6: replaces the text.
  virtual HRESULT SetText(const wchar_t* text) = 0;

 protected:
  ~IKParamBuffer() = default;
};

/// The parameter texts of the block being edited. Slots 3-6.
struct IKElementParamBuffers : IUnknown {
  /// 3: the number of parameters (the record's count).
  virtual HRESULT GetNumParams(int32_t* count) = 0;
  /// 4: the block's identifier text.
  virtual HRESULT GetElementId(const wchar_t** id) = 0;
  /// 5: the buffer of parameter `index`, with a reference; 0 = success.
  virtual HRESULT GetParamBuffer(int32_t index, IKParamBuffer** out) = 0;
  /// 6: the project's multiplier code for `unitType` (8: time).
  virtual HRESULT GetUnitMultiplier(int32_t unitType, int32_t* mult) = 0;

 protected:
  ~IKElementParamBuffers() = default;
};

/// The host's page collector as the companion is handed it. Slots 3-5.
struct IKPropertyPageList : IUnknown {
  /// 3: pages collected so far.
  virtual HRESULT GetPageCount(int32_t* count) = 0;
  /// 4: page `index`, no reference added.
  virtual HRESULT GetPage(int32_t index, IKPropertyPage** page) = 0;
  /// 5: adds a page (the collector adds a reference).
  virtual HRESULT AddPage(IKPropertyPage* page) = 0;

 protected:
  ~IKPropertyPageList() = default;
};

/// The newer collector interface; slot 3 adds a page (with a reference).
struct IKPropertyPageCollector : IUnknown {
  virtual HRESULT AddPage(IKPropertyPage* page) = 0;

 protected:
  ~IKPropertyPageCollector() = default;
};

/// A record's property-page companion. Slot 3.
struct IKSpecifyPropertyPages : IUnknown {
  /// 3: creates the block's pages and hands them to `collector`.
  virtual HRESULT GetPages(IKPropertyPageList* collector) = 0;

 protected:
  ~IKSpecifyPropertyPages() = default;
};
