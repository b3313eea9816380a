//===- PropertySheet.h - The frame that shows a block's pages ---*- C++ -*-===//
//
// The host's property frame: asks a companion for its pages, gives each a
// site and the objects to edit, activates them (their dialogs open in this
// frame, which answers pop-up menus and save-file dialogs through the
// DialogParent hooks a front end sets) and applies them. The front end
// renders and drives each page's Dialog.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zol/IKPropertyPages.h"
#include "zol/platform/dialog.h"

namespace zol::platform {

class PropertySheet : public DialogParent {
 public:
  PropertySheet();
  ~PropertySheet();
  PropertySheet(const PropertySheet&) = delete;
  PropertySheet& operator=(const PropertySheet&) = delete;

  /// Collects the pages of `companion` (through the newer collector
  /// interface unless `plainCollector`), gives them `objects` and
  /// activates them. A failure leaves the pages collected so far.
  HRESULT Open(IKSpecifyPropertyPages* companion,
               const std::vector<IUnknown*>& objects,
               bool plainCollector = false);
  size_t PageCount() const { return m_pages.size(); }
  IKPropertyPage* Page(size_t i) const;
  /// The page's dialog; null when the page did not activate.
  Dialog* PageDialog(size_t i) const;
  const PageInfo& Info(size_t i) const;
  /// The page said it has changes (status 1) and has not said since that
  /// it is clean (status 4).
  bool Dirty(size_t i) const;
  /// The status calls page `i` made, in order.
  const std::vector<uint32_t>& StatusCalls(size_t i) const;
  /// Applies every page that reports changes; the first failure ends.
  HRESULT Apply();
  /// Deactivates and releases every page.
  void Close();

 private:
  struct Entry;
  class Collector;
  std::vector<std::unique_ptr<Entry>> m_pages;
};

}  // namespace zol::platform
