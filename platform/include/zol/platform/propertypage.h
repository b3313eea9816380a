//===- propertypage.h - Property pages and their site -----------*- C++ -*-===//
//
// A property page is a dialog that edits the parameters of the objects the
// host gives it. The host's frame (zol/platform/PropertySheet.h) sets the
// page's site, gives it its objects, activates it (the page opens its
// dialog in the frame's parent), and applies or discards its edits with its
// own buttons.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>

#include "zol/platform/com.h"
#include "zol/platform/dialog.h"

constexpr GUID IID_IKPropertyPage =
    zol::MakeGuid("{B196B28D-BAB4-101A-B69C-00AA00341D07}");
constexpr GUID IID_IKPropertyPageSite =
    zol::MakeGuid("{B196B28C-BAB4-101A-B69C-00AA00341D07}");

/// OnStatusChange flags.
constexpr uint32_t PROPPAGESTATUS_DIRTY = 1, PROPPAGESTATUS_VALIDATE = 2,
                   PROPPAGESTATUS_CLEAN = 4;

struct PageInfo {
  std::wstring title;
  int width = 0, height = 0;  // dialog units
};

/// The frame's side of one page. Slot 3.
struct IKPropertyPageSite : IUnknown {
  virtual HRESULT OnStatusChange(uint32_t flags) = 0;

 protected:
  ~IKPropertyPageSite() = default;
};

/// Slots 3-11.
struct IKPropertyPage : IUnknown {
  /// 3: the frame's site (null when the frame lets go of the page).
  virtual HRESULT SetPageSite(IKPropertyPageSite* site) = 0;
  /// 4: opens the page's dialog in `parent`; `*window` is the dialog (owned
  /// by the page until Deactivate).
  virtual HRESULT Activate(zol::platform::DialogParent* parent,
                           zol::platform::Dialog** window) = 0;
  /// 5: closes the dialog.
  virtual HRESULT Deactivate() = 0;
  /// 6: title and size.
  virtual HRESULT GetPageInfo(PageInfo* info) = 0;
  /// 7: the objects whose parameters the page edits (none: unbinds).
  virtual HRESULT SetObjects(uint32_t count, IUnknown** objects) = 0;
  /// 8: shows or hides the dialog.
  virtual HRESULT Show(bool visible) = 0;
  /// 9: S_OK when the page has changes not applied, else S_FALSE.
  virtual HRESULT IsPageDirty() = 0;
  /// 10: writes the page's edits to its objects.
  virtual HRESULT Apply() = 0;
  /// 11: the page's dialog, null while not active.
  virtual HRESULT GetDialog(zol::platform::Dialog** window) = 0;

 protected:
  ~IKPropertyPage() = default;
};
