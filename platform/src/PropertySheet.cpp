//===- PropertySheet.cpp - The frame that shows a block's pages -----------===//
#include "zol/platform/PropertySheet.h"

namespace zol::platform {

namespace {

// Runs a set of property pages from opening to closing. Open hands a Collector to the companion,
// whose AddPage calls each create an Entry holding one reference to a page; Open then gives every
// page its site, reads its info, binds the objects and activates it. Pages report edits through
// the Site in their Entry, which feeds Dirty and StatusCalls, while Apply asks the page itself
// through IsPageDirty. Close takes the pages down again and also runs at the start of Open and in
// the destructor.
class Site final : public IKPropertyPageSite {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IKPropertyPageSite) {
      *out = static_cast<IKPropertyPageSite*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed because the site is a plain member of its Entry: references held by a
  // page can't prolong its life. That is why Close takes the site away from the page before the
  // entries are destroyed.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT OnStatusChange(uint32_t flags) override {
    calls.push_back(flags);
    if (flags & PROPPAGESTATUS_DIRTY) dirty = true;
    // Tested after DIRTY, so a call carrying both flags (1 | 4 = 5) leaves the page not dirty.
    if (flags & PROPPAGESTATUS_CLEAN) dirty = false;
    return S_OK;
  }
  std::vector<uint32_t> calls;
  bool dirty = false;
};

}  // namespace

// Allocated one by one, so the addresses of site and dialog passed to the page stay put even if
// m_pages moves its elements.
struct PropertySheet::Entry {
  IKPropertyPage* page = nullptr;  // one reference
  Site site;
  PageInfo info;
  Dialog* dialog = nullptr;
};

/// Takes the pages a companion hands over, in order.
class PropertySheet::Collector final : public IKPropertyPageList,
                                       public IKPropertyPageCollector {
 public:
  Collector(PropertySheet& sheet, bool plain)
      : m_sheet(sheet), m_plain(plain) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IKPropertyPageList) {
      *out = static_cast<IKPropertyPageList*>(this);
      return S_OK;
    }
    // A plain collector refuses this interface, so the companion sees only the page list when it
    // asks.
    if (iid == IID_IKPropertyPageCollector && !m_plain) {
      *out = static_cast<IKPropertyPageCollector*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetPageCount(int32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<int32_t>(m_sheet.m_pages.size());
    return S_OK;
  }
  HRESULT GetPage(int32_t index, IKPropertyPage** page) override {
    if (!page) return E_POINTER;
    if (index < 0 || index >= static_cast<int32_t>(m_sheet.m_pages.size()))
      return E_INVALIDARG;
    *page = m_sheet.m_pages[index]->page;
    return S_OK;
  }
  HRESULT AddPage(IKPropertyPage* page) override {
    if (!page) return E_POINTER;
    // This is the reference that Close releases; the sheet keeps the page alive in between.
    page->AddRef();
    auto e = std::make_unique<Entry>();
    e->page = page;
    m_sheet.m_pages.push_back(std::move(e));
    return S_OK;
  }

 private:
  PropertySheet& m_sheet;
  bool m_plain;
};

PropertySheet::PropertySheet() = default;
PropertySheet::~PropertySheet() { Close(); }

HRESULT PropertySheet::Open(IKSpecifyPropertyPages* companion,
                            const std::vector<IUnknown*>& objects,
                            bool plainCollector) {
  Close();
  if (!companion) return E_POINTER;
  Collector collector(*this, plainCollector);
  HRESULT hr = companion->GetPages(&collector);
  if (FAILED(hr)) return hr;
  // A copy is needed because SetObjects takes a non-const pointer array and the parameter is
  // const.
  std::vector<IUnknown*> objs = objects;
  for (auto& e : m_pages) {
    e->page->SetPageSite(&e->site);
    e->page->GetPageInfo(&e->info);
    hr = e->page->SetObjects(static_cast<uint32_t>(objs.size()),
                             objs.empty() ? nullptr : objs.data());
    // Returning early keeps the collected pages; Close lets them go later. Pages not yet activated
    // still have a null dialog, so Close doesn't deactivate them.
    if (FAILED(hr)) return hr;
    hr = e->page->Activate(this, &e->dialog);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

IKPropertyPage* PropertySheet::Page(size_t i) const {
  return i < m_pages.size() ? m_pages[i]->page : nullptr;
}

Dialog* PropertySheet::PageDialog(size_t i) const {
  return i < m_pages.size() ? m_pages[i]->dialog : nullptr;
}

// Throws std::out_of_range for a bad index, unlike Page and PageDialog, which return null.
const PageInfo& PropertySheet::Info(size_t i) const {
  return m_pages.at(i)->info;
}

bool PropertySheet::Dirty(size_t i) const {
  return i < m_pages.size() && m_pages[i]->site.dirty;
}

const std::vector<uint32_t>& PropertySheet::StatusCalls(size_t i) const {
  return m_pages.at(i)->site.calls;
}

// Stops at the first page that fails; edits of the pages before it have already been applied and
// are not rolled back.
HRESULT PropertySheet::Apply() {
  for (auto& e : m_pages) {
    if (e->page->IsPageDirty() != S_OK) continue;
    HRESULT hr = e->page->Apply();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void PropertySheet::Close() {
  for (auto& e : m_pages) {
    // Order matters: the dialog closes while the page still has its objects and site, and Release
    // comes last because it may destroy the page.
    if (e->dialog) e->page->Deactivate();
    e->page->SetObjects(0, nullptr);
    e->page->SetPageSite(nullptr);
    e->page->Release();
  }
  m_pages.clear();
}

}  // namespace zol::platform
