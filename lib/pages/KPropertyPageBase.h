//===- KPropertyPageBase.h - What every property page shares ----*- C++ -*-===//
//
// Reference counting, the site and its status calls, the dialog's life,
// finding IKElementParamBuffers among the page's objects and reading and
// writing parameter texts. A page defines its dialog template, its binding
// to the block's parameters, its handlers and its Apply.
//
// The host sets the site, gives the objects (Bind runs), activates the page
// (BuildDialog, then ShowValues when bound) and later applies or discards.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <string>

#include "zol/IKPropertyPages.h"

namespace zol::pages {

class KPropertyPageBase : public IKPropertyPage {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override;
  HRESULT SetPageSite(IKPropertyPageSite* site) override;
  HRESULT Activate(platform::DialogParent* parent,
                   platform::Dialog** window) override;
  HRESULT Deactivate() override;
  HRESULT GetPageInfo(PageInfo* info) override;
  HRESULT SetObjects(uint32_t count, IUnknown** objects) override;
  HRESULT Show(bool visible) override;
  HRESULT IsPageDirty() override { return m_changed ? S_OK : S_FALSE; }
  HRESULT Apply() override;
  HRESULT GetDialog(platform::Dialog** window) override;

 protected:
  KPropertyPageBase(std::string title, int width, int height);
  virtual ~KPropertyPageBase();

  /// Adds the controls of the page's template.
  virtual void BuildDialog(platform::Dialog& dialog) = 0;
  /// Obtains the page's parameter buffers from `buffers`; false (after
  /// reporting) leaves the page unbound.
  virtual bool Bind(IKElementParamBuffers* buffers) = 0;
  /// Releases what Bind obtained.
  virtual void Unbind() = 0;
  /// Shows the parameters in the controls (the page is bound and active).
  virtual void ShowValues() = 0;
  virtual void OnCommand(int id, platform::Notification n) = 0;
  /// Writes what the page keeps until Apply; the page is unchanged after.
  virtual HRESULT OnApply() { return S_OK; }

  platform::Dialog* Window() const { return m_dialog.get(); }
  bool Bound() const { return m_bound; }
  bool Changed() const { return m_changed; }
  /// Marks the page changed or unchanged and tells the site.
  void SetChanged(bool changed);
  /// Shows an error to the user, captioned with the page's title.
  void ReportError(const std::string& text);

  /// The buffer of parameter `index` (with a reference), or null after
  /// reporting NoBufferMessage(name).
  static IKParamBuffer* ObtainBuffer(IKElementParamBuffers* buffers,
                                     int32_t index, const char* name,
                                     KPropertyPageBase& page);
  static std::string ReadText(IKParamBuffer* buffer);
  static void WriteText(IKParamBuffer* buffer, const std::string& text);
  static void ReleaseBuffer(IKParamBuffer*& buffer);

 private:
  std::string m_title;
  int m_width, m_height;
  ULONG m_refs = 0;
  IKPropertyPageSite* m_site = nullptr;
  std::unique_ptr<platform::Dialog> m_dialog;
  bool m_bound = false;
  bool m_changed = false;
  bool m_reported = false;  // the site was told the current state
};

}  // namespace zol::pages
