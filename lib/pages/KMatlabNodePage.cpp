//===- KMatlabNodePage.cpp - A MATLAB page with one row per node ----------===//
#include "pages/KMatlabNodePage.h"

#include <vector>

#include "pages/PageStrings.h"
#include "pages/ParamText.h"
#include "registry/ZolAssert.h"
#include "util/StringUtil.h"
#include "zol/platform/text.h"

namespace zol::pages {

using platform::ControlKind;
using platform::Dialog;
using platform::Notification;

namespace {
// Shows two vector parameters as a grid of up to four rows, one row per node, and writes them back
// as text. Bind obtains one buffer per column, ShowValues splits each buffer's text into the rows,
// and OnCommand only marks the page changed. Nothing reaches the buffers until OnApply, which
// joins the rows of each column again. Both directions use the node count in the settings, which
// the constructor limits to the number of rows the dialog has.
std::wstring W(const std::string& s) { return platform::FromUtf8(s); }
}  // namespace

KMatlabNodePage::KMatlabNodePage(int titleString, const Template& dialogTexts,
                                 const NodePageSettings& settings)
    : KPropertyPageBase(LoadPageString(titleString), 290, 176),
      m_template(dialogTexts),
      m_settings(settings) {
  // Control ids are a base plus the row, and the bases of the two edit columns are ten apart, so a
  // larger count would address controls that BuildDialog never creates.
  if (!(m_settings.nodes <= kNodeControls)) {
    ZOL_REPORT_CF("m_nNodes<=s_numNodeControls");
    m_settings.nodes = kNodeControls;
  }
}

void KMatlabNodePage::BuildDialog(Dialog& d) {
  d.Add(ControlKind::Label, kExplanation, {7, 7, 276, 34},
        W(m_template.explanation));
  d.Add(ControlKind::Label, kHeadingA, {80, 48, 90, 16},
        W(m_template.headingA));
  d.Add(ControlKind::Label, kHeadingB, {180, 48, 100, 16},
        W(m_template.headingB));
  // All four rows are created whatever the node count; ShowValues hides those beyond it.
  for (int k = 0; k < kNodeControls; ++k) {
    int y = 68 + 20 * k;
    d.Add(ControlKind::Label, kRowLabel + k, {7, y + 2, 70, 8},
          W(util::FormatString(m_template.rowLabel, k + 1)));
    d.Add(ControlKind::Edit, kColumnA + k, {80, y, 90, 12});
    d.Add(ControlKind::Edit, kColumnB + k, {180, y, 90, 12});
    if (m_template.fillColumnsFirst)
      d.Add(ControlKind::CheckBox, kFillColumnsFirst + k, {180, y + 13, 90, 8},
            L"Fill columns first")
          .visible = false;  // always hidden
  }
}

bool KMatlabNodePage::Bind(IKElementParamBuffers* buffers) {
  m_bufferA =
      ObtainBuffer(buffers, m_settings.columnA, m_settings.nameA, *this);
  if (!m_bufferA) return false;
  m_bufferB =
      ObtainBuffer(buffers, m_settings.columnB, m_settings.nameB, *this);
  return m_bufferB != nullptr;
}

void KMatlabNodePage::Unbind() {
  ReleaseBuffer(m_bufferA);
  ReleaseBuffer(m_bufferB);
}

void KMatlabNodePage::ShowValues() {
  Dialog& d = *Window();
  std::vector<std::string> a, b;
  util::SplitList(ReadText(m_bufferA), false, a);
  util::SplitList(ReadText(m_bufferB), false, b);
  for (int k = 0; k < kNodeControls; ++k) {
    bool shown = k < m_settings.nodes;
    for (int id : {kRowLabel + k, kColumnA + k, kColumnB + k})
      d.Show(id, shown);
    std::string textA = "1", textB = "1";
    // Defaults for rows the stored lists don't reach. With sourceRates and a second list of {8},
    // rows 2 to 4 show 0 and 8; without sourceRates they show 1 and 1.
    if (m_settings.sourceRates) {
      textA = "0";
      textB = b.empty() ? "_SMPSYM" : b[0];
    }
    if (k < static_cast<int>(a.size())) textA = a[k];
    if (k < static_cast<int>(b.size())) textB = b[k];
    d.SetText(kColumnA + k, W(textA));
    d.SetText(kColumnB + k, W(textB));
    if (m_settings.rowLabel)
      d.SetText(kRowLabel + k, W(util::FormatString(m_settings.rowLabel,
                                                    m_settings.firstNode + k)));
  }
  if (m_settings.headingA) d.SetText(kHeadingA, W(m_settings.headingA));
  if (m_settings.headingB) d.SetText(kHeadingB, W(m_settings.headingB));
  if (m_settings.explanation)
    d.SetText(kExplanation, W(m_settings.explanation));
  // Comes last so that a Changed notification raised while the boxes are filled does not leave the
  // page marked as edited.
  SetChanged(false);
}

void KMatlabNodePage::OnCommand(int id, Notification n) {
  if (!Bound() || n != Notification::Changed) return;
  if ((id >= kColumnA && id < kColumnA + kNodeControls) ||
      (id >= kColumnB && id < kColumnB + kNodeControls))
    SetChanged(true);
}

HRESULT KMatlabNodePage::OnApply() {
  if (!Changed()) return S_OK;
  Dialog* d = Window();
  if (!d) {
    ZOL_REPORT_CF("!m_bDirty");
    return S_OK;
  }
  // Three rows holding 1, 2 and 1 give "{1,2,1}"; a single node gives the bare item without
  // braces. An empty box stays as an empty item, so later rows keep their position.
  auto joined = [&](int base) {
    std::string text;
    for (int k = 0; k < m_settings.nodes; ++k) {
      std::string item = platform::ToUtf8(d->GetText(base + k));
      util::Trim(item);
      text += (k ? "," : "") + item;
    }
    return m_settings.nodes > 1 ? "{" + text + "}" : text;
  };
  // Column A is written first, so a failure on column B returns E_FAIL with A already updated.
  for (auto [buffer, base, name] :
       {std::tuple{m_bufferA, int(kColumnA), m_settings.nameA},
        std::tuple{m_bufferB, int(kColumnB), m_settings.nameB}}) {
    if (FAILED(buffer->SetText(W(joined(base)).c_str()))) {
      ReportError(util::FormatString("Could not set %s parameter", name));
      return E_FAIL;
    }
  }
  return S_OK;
}

}  // namespace zol::pages
