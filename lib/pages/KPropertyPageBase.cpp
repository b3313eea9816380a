//===- KPropertyPageBase.cpp - What every property page shares ------------===//
#include "pages/KPropertyPageBase.h"

#include "pages/PageStrings.h"
#include "util/StringUtil.h"
#include "zol/platform/text.h"

namespace zol::pages {

// Carries a property page through its life and leaves the parameters themselves to the derived
// class. SetObjects finds the buffers interface and calls Bind; Activate builds the dialog and
// routes its notifications to OnCommand. Whichever of the two comes second triggers ShowValues, so
// that runs only with both a binding and a dialog. SetChanged keeps the changed state and passes
// it to the site, and Apply clears it once OnApply succeeds. The count starts at zero, so whoever
// creates a page must AddRef it.
KPropertyPageBase::KPropertyPageBase(std::string title, int width, int height)
    : m_title(std::move(title)), m_width(width), m_height(height) {}

KPropertyPageBase::~KPropertyPageBase() {
  if (m_site) m_site->Release();
}

HRESULT KPropertyPageBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKPropertyPage) {
    *out = static_cast<IKPropertyPage*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG KPropertyPageBase::Release() {
  ULONG n = --m_refs;
  if (n == 0) {
    // The object is gone after this; Unbind runs from the most derived
    // class's state, so it is done here rather than in the destructor.
    if (m_bound) Unbind();
    delete this;
  }
  return n;
}

HRESULT KPropertyPageBase::SetPageSite(IKPropertyPageSite* site) {
  // Taken before the old reference is dropped, so that setting the same site again cannot destroy
  // it in between.
  if (site) site->AddRef();
  if (m_site) m_site->Release();
  m_site = site;
  // A new site knows nothing yet, so the next SetChanged reports even if the state is the same.
  m_reported = false;
  return S_OK;
}

HRESULT KPropertyPageBase::Activate(platform::DialogParent* parent,
                                    platform::Dialog** window) {
  m_dialog = std::make_unique<platform::Dialog>(platform::FromUtf8(m_title),
                                                m_width, m_height, parent);
  BuildDialog(*m_dialog);
  m_dialog->SetHandler(
      [this](int id, platform::Notification n) { OnCommand(id, n); });
  if (m_bound) ShowValues();
  if (window) *window = m_dialog.get();
  return S_OK;
}

HRESULT KPropertyPageBase::Deactivate() {
  // Text not yet applied goes with the controls, but the binding stays, so a later Activate can
  // show the parameters again.
  m_dialog.reset();
  return S_OK;
}

HRESULT KPropertyPageBase::GetPageInfo(PageInfo* info) {
  if (!info) return E_POINTER;
  info->title = platform::FromUtf8(m_title);
  info->width = m_width;
  info->height = m_height;
  return S_OK;
}

HRESULT KPropertyPageBase::SetObjects(uint32_t count, IUnknown** objects) {
  // The old buffers go first; a count of zero therefore just unbinds.
  if (m_bound) {
    Unbind();
    m_bound = false;
  }
  if (count == 0) return S_OK;
  if (!objects) return E_POINTER;
  IKElementParamBuffers* buffers = nullptr;
  // Stops at the first object that offers the interface; null entries are skipped.
  for (uint32_t i = 0; i < count && !buffers; ++i)
    if (objects[i])
      objects[i]->QueryInterface(IID_IKElementParamBuffers,
                                 reinterpret_cast<void**>(&buffers));
  if (!buffers) {
    ReportError(kNoParamBuffersMessage);
    return S_OK;  // the page stays unbound
  }
  m_bound = Bind(buffers);
  buffers->Release();
  // Bind may have failed halfway, so Unbind must cope with buffers that are still null.
  if (!m_bound) Unbind();
  m_changed = false;
  m_reported = false;
  if (m_bound && m_dialog) ShowValues();
  return S_OK;
}

HRESULT KPropertyPageBase::Show(bool visible) {
  (void)visible;  // the front end shows the active dialog
  return S_OK;
}

HRESULT KPropertyPageBase::Apply() {
  if (!m_bound) return S_OK;
  HRESULT hr = OnApply();
  // The page stays marked as changed, so Apply can be tried again.
  if (FAILED(hr)) return hr;
  SetChanged(false);
  return S_OK;
}

HRESULT KPropertyPageBase::GetDialog(platform::Dialog** window) {
  if (!window) return E_POINTER;
  *window = m_dialog.get();
  return S_OK;
}

void KPropertyPageBase::SetChanged(bool changed) {
  // The site hears of the change of state, not of every edit.
  if (changed == m_changed && m_reported) return;
  // Stored before the site is called, so a site that asks IsPageDirty during the call gets the new
  // state.
  m_changed = changed;
  m_reported = true;
  if (m_site)
    m_site->OnStatusChange(changed ? PROPPAGESTATUS_DIRTY
                                   : PROPPAGESTATUS_CLEAN);
}

void KPropertyPageBase::ReportError(const std::string& text) {
  platform::ReportDialogError(platform::FromUtf8(m_title),
                              platform::FromUtf8(text));
}

IKParamBuffer* KPropertyPageBase::ObtainBuffer(IKElementParamBuffers* buffers,
                                               int32_t index, const char* name,
                                               KPropertyPageBase& page) {
  IKParamBuffer* buffer = nullptr;
  // Any result but S_OK counts as failure, even a success code such as S_FALSE.
  if (buffers->GetParamBuffer(index, &buffer) != S_OK || !buffer) {
    page.ReportError(NoBufferMessage(name));
    return nullptr;
  }
  return buffer;
}

std::string KPropertyPageBase::ReadText(IKParamBuffer* buffer) {
  const wchar_t* text = nullptr;
  if (!buffer || FAILED(buffer->GetText(&text))) return "";
  return platform::ToUtf8(text ? text : L"");
}

void KPropertyPageBase::WriteText(IKParamBuffer* buffer,
                                  const std::string& text) {
  if (buffer) buffer->SetText(platform::FromUtf8(text).c_str());
}

void KPropertyPageBase::ReleaseBuffer(IKParamBuffer*& buffer) {
  if (buffer) buffer->Release();
  // Nulling the caller's pointer makes a repeated release do nothing.
  buffer = nullptr;
}

}  // namespace zol::pages
