//===- KSpecifyPropertyPages.cpp - Property-page companions ---------------===//
#include "pages/KSpecifyPropertyPages.h"

namespace zol::pages {

// Answers a request for property pages by creating them through the derived class and passing them
// to the collector. GetPages prefers the IKPropertyPageCollector interface and falls back to the
// list it was given. The first failure stops further additions and is returned.
HRESULT KSpecifyPropertyPages::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKSpecifyPropertyPages) {
    *out = static_cast<IKSpecifyPropertyPages*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT KSpecifyPropertyPages::GetPages(IKPropertyPageList* collector) {
  if (!collector) return E_POINTER;
  IKPropertyPageCollector* newer = nullptr;
  if (collector->QueryInterface(IID_IKPropertyPageCollector,
                                reinterpret_cast<void**>(&newer)) != S_OK)
    newer = nullptr;
  std::vector<IKPropertyPage*> pages = CreatePages();
  HRESULT hr = S_OK;
  // The loop goes on after a failure because the remaining pages still hold references that must
  // be released here.
  for (IKPropertyPage* created : pages) {
    IKPropertyPage* page = nullptr;
    if (SUCCEEDED(hr))
      hr = created->QueryInterface(IID_IKPropertyPage,
                                   reinterpret_cast<void**>(&page));
    if (SUCCEEDED(hr))
      hr = newer ? newer->AddPage(page) : collector->AddPage(page);
    if (page) page->Release();
    created->Release();  // the collector holds its own reference
  }
  if (newer) newer->Release();
  return hr;
}

}  // namespace zol::pages
