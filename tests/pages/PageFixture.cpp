//===- PageFixture.cpp - A block's pages in a property frame --------------===//
#include "PageFixture.h"

namespace zol::pages::test {

namespace {
// Sets up a block's property pages for tests without a user. The parameter builders give the
// records as UTF-8 pairs, which are turned into platform texts for the buffer set that the pages
// edit. The frame's constructor hooks the error sink, the menu and the save dialog, then opens the
// pages, so whatever they report or ask lands in public fields. A test sets the answers in those
// fields and reads the outcome back from them.
std::vector<platform::ParamText> ToTexts(const Params& params) {
  std::vector<platform::ParamText> out;
  for (const auto& [name, text] : params)
    out.push_back({platform::FromUtf8(name), platform::FromUtf8(text)});
  return out;
}
}  // namespace

Params FileSinkParams(bool fourInputs) {
  Params p = {{"ID", "A"},
              {"FILEN", "\"Data.txt\""},
              {"EXISTS", "1"},
              {"FORMAT", "0"},
              {"START", "0"},
              {"DUR", ""},
              {"TIMETYP", "0"},
              {"SIGDLY", "0"},
              {"COLTYP", fourInputs ? "{1,4,5,4,5}" : "{4,5}"},
              {"COLNAME", ""}};
  // Inserted here rather than appended at the end because the list keeps record order. Its five
  // entries pair with the five of COLTYP: three for 1, two for 2.
  if (fourInputs) p.push_back({"COLNODE", "{1,1,1,2,2}"});
  Params rest = {{"COLUNITS", ""}, {"COLFMT", ""},   {"COLDIG", ""},
                 {"SMPFRQT", "1"}, {"CTRFRQT", "1"}, {"SMPSYMT", "1"},
                 {"Z0T", "1"},     {"TIMET", "0"},   {"STOPSIM", "0"},
                 {"WRTOPT", "0"}};
  p.insert(p.end(), rest.begin(), rest.end());
  return p;
}

Params MatlabParams(bool source, bool four) {
  Params p = {{"ID", "A"},     {"P1", "0"},    {"P2", "0"},
              {"P3", "0"},     {"P4", "0"},    {"P5", "0"},
              {"LOADCMD", ""}, {"RUNCMD", ""}, {"ENDCMD", ""}};
  if (source) {
    p.push_back({"SMPFRQ", ""});
    p.push_back({"SMPSYM", "_SMPSYM"});
  } else {
    p.push_back({"INROWS", four ? "{1,1,1,1}" : "1"});
    p.push_back({"INCOLS", four ? "{_BLKSZ,_BLKSZ,_BLKSZ,_BLKSZ}" : "_BLKSZ"});
    p.push_back({"SFRQSCL", four ? "{1,1,1,1}" : "1.0"});
    p.push_back({"SSYMSCL", four ? "{1,1,1,1}" : "1.0"});
  }
  p.push_back({"CURDIR", "0"});
  return p;
}

PageFrame::PageFrame(IUnknown* companion, const Params& params,
                     int32_t timeMult)
    : buffers(L"A", ToTexts(params), timeMult), m_companion(companion) {
  m_oldSink = platform::SetDialogErrorSink(
      [this](const std::wstring&, const std::wstring& text) {
        // The sink captures this frame, so it must not outlive it; the destructor puts the former
        // one back.
        errors.push_back(platform::ToUtf8(text));
      });
  sheet.chooseMenuItem = [this](platform::Dialog&, int,
                                const std::vector<std::wstring>& items) {
    std::vector<std::string> texts;
    for (const auto& i : items) texts.push_back(platform::ToUtf8(i));
    menus.push_back(texts);
    // Read when the menu is shown, so a test may change the choice between two menus.
    return menuChoice;
  };
  sheet.chooseSaveFile = [this](platform::SaveFileRequest& r) {
    saveRequest = r;
    // The request is recorded before this check, so a test can inspect a cancelled dialog too.
    if (savePath.empty()) return false;
    r.fileName = savePath;
    r.filterIndex = saveFilter;
    return true;
  };
  // Comes last, so that errors and questions raised while the pages open already reach the
  // handlers above.
  Reopen();
}

void PageFrame::Reopen(bool withBuffers) {
  IKSpecifyPropertyPages* pages = nullptr;
  // On failure `opened` keeps its former value, which is E_FAIL on the first call.
  if (m_companion->QueryInterface(IID_IKSpecifyPropertyPages,
                                  reinterpret_cast<void**>(&pages)) != S_OK)
    return;
  std::vector<IUnknown*> objects;
  // Without buffers the page gets an object that does not answer for them.
  objects.push_back(withBuffers ? static_cast<IUnknown*>(&buffers)
                                : m_companion);
  opened = sheet.Open(pages, objects);
}

PageFrame::~PageFrame() {
  // Closed while this frame's sink is still in place, so errors reported on closing do not go to
  // the former one.
  sheet.Close();
  platform::SetDialogErrorSink(std::move(m_oldSink));
}

}  // namespace zol::pages::test
