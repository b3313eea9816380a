//===- KSpecifyPropertyPages.h - Property-page companions -------*- C++ -*-===//
//
// A record's companion that answers IKSpecifyPropertyPages: asked for its
// pages, it creates them and hands each to the host's collector (through
// IKPropertyPageCollector when the collector answers it). Companions are
// statics: they count no references.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <functional>
#include <vector>

#include "zol/IKPropertyPages.h"

namespace zol::pages {

class KSpecifyPropertyPages : public IKSpecifyPropertyPages {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetPages(IKPropertyPageList* collector) override;

 protected:
  KSpecifyPropertyPages() = default;
  ~KSpecifyPropertyPages() = default;
  /// The block's pages in the order the host shows them (new objects).
  virtual std::vector<IKPropertyPage*> CreatePages() = 0;
};

}  // namespace zol::pages
