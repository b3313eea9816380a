//===- KPropPage_MATLAB_Cmd.cpp - The MATLAB command page -----------------===//
#include "pages/KPropPage_MATLAB_Cmd.h"

#include "pages/MatlabCommandEdit.h"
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

// Edits a block's three command texts, with buttons that splice in parameter markers and node
// names. Bind fetches the buffers, ShowValues puts their unquoted text into the edits, and OnApply
// quotes the modified edits and writes them back. The Add buttons work out an edit in UTF-8 byte
// offsets, and Replace turns these back into character offsets. Index 0 to 2 means the same
// command in kCommandNames, kEdits, m_roles and m_buffers, so their order must agree.
const char* const kCommandNames[] = {"LOADCMD", "RUNCMD", "ENDCMD"};
constexpr int kEdits[] = {KPropPage_MATLAB_Cmd::kLoadCommand,
                          KPropPage_MATLAB_Cmd::kRunCommand,
                          KPropPage_MATLAB_Cmd::kEndCommand};

/// Character offsets of the edit (wide) as byte offsets of its 8-bit text.
size_t ByteOffset(const std::wstring& text, int chars) {
  // Encodes the part before the offset and counts its bytes: in "é=1", character offset 1 becomes
  // byte offset 2.
  return platform::ToUtf8(text.substr(0, static_cast<size_t>(chars))).size();
}
int CharOffset(const std::string& text, size_t bytes) {
  // The inverse of ByteOffset. `bytes` must fall between whole characters, or the cut text would
  // not decode to the right length.
  return static_cast<int>(platform::FromUtf8(text.substr(0, bytes)).size());
}

}  // namespace

// Both tables are kept as pointers and not copied, so they must outlive the page.
KPropPage_MATLAB_Cmd::KPropPage_MATLAB_Cmd(const int32_t* assignable,
                                           const int32_t* roles, int inputs,
                                           int outputs)
    : KPropertyPageBase(LoadPageString(kStrMatlabCommands), 350, 224),
      m_assignable(assignable),
      m_roles(roles),
      m_inputs(inputs),
      m_outputs(outputs) {}

void KPropPage_MATLAB_Cmd::BuildDialog(Dialog& d) {
  int label = kLabels;
  d.Add(ControlKind::Label, label++, {7, 5, 336, 26},
        L"Use the edit boxes below to enter the commands to be passed to "
        L"MATLAB. Commands may be a MATLAB equation, M-file call, or other "
        L"valid command for the MATLAB command-line. Use semi-colons ';' to "
        L"separate multiple statements in a command.");
  d.Add(ControlKind::Label, label++, {7, 32, 336, 18},
        L"Use the Add buttons to insert markers for passing data from the "
        L"input nodes, to the output nodes or from the assignable parameters "
        L"(P1,P2,P3,P4,P5).");
  struct Group {
    const wchar_t* title;
    int y, height, edit;
  };
  // Each edit starts 12 units below its group's top, level with the group's first button: 56 + 12
  // = 68, 110 + 12 = 122 and 174 + 12 = 186. Moving a group means moving its buttons too.
  const Group groups[] = {
      {L"Initialization command, run at the start of the simulation and when "
       L"parameter values change (LOADCMD)",
       56, 50, kLoadCommand},
      {L"Data sample processing command, run repeatedly during the "
       L"simulation (RUNCMD)",
       110, 60, kRunCommand},
      {L"Completion command, run when the simulation is ended (ENDCMD)", 174,
       46, kEndCommand},
  };
  for (const Group& g : groups) {
    d.Add(ControlKind::GroupBox, label++, {7, g.y, 336, g.height}, g.title);
    d.Add(ControlKind::MultiLineEdit, g.edit,
          {14, g.y + 12, 250, g.height - 18});
  }
  d.Add(ControlKind::Button, kAddLoadParameter, {272, 68, 64, 14},
        L"Add Parameter");
  d.Add(ControlKind::Button, kAddRunParameter, {272, 122, 64, 14},
        L"Add Parameter");
  d.Add(ControlKind::Button, kAddOutputNode, {272, 138, 64, 14},
        L"Add Output Node");
  d.Add(ControlKind::Button, kAddInputNode, {272, 154, 64, 14},
        L"Add Input Node");
  d.Add(ControlKind::Button, kAddEndParameter, {272, 186, 64, 14},
        L"Add Parameter");
}

bool KPropPage_MATLAB_Cmd::Bind(IKElementParamBuffers* buffers) {
  for (int i = 0; i < 3; ++i) {
    // An index of zero or less means the block lacks this command. Its buffer stays null, and
    // ShowValues then disables the edit.
    if (m_roles[i] <= 0) continue;
    m_buffers[i] = ObtainBuffer(buffers, m_roles[i], kCommandNames[i], *this);
    // Buffers obtained in earlier rounds are left in place; SetObjects calls Unbind after a failed
    // Bind.
    if (!m_buffers[i]) return false;
  }
  return true;
}

void KPropPage_MATLAB_Cmd::Unbind() {
  for (IKParamBuffer*& b : m_buffers) ReleaseBuffer(b);
}

void KPropPage_MATLAB_Cmd::ShowValues() {
  Dialog& d = *Window();
  for (int i = 0; i < 3; ++i) {
    // ReadText gives an empty string for a null buffer, so a missing command shows as an empty,
    // disabled edit.
    d.SetText(kEdits[i], platform::FromUtf8(Unquoted(ReadText(m_buffers[i]))));
    d.Enable(kEdits[i], m_buffers[i] != nullptr);
  }
  d.Enable(kAddLoadParameter, m_buffers[0] != nullptr);
  d.Enable(kAddRunParameter, m_buffers[1] != nullptr);
  d.Enable(kAddEndParameter, m_buffers[2] != nullptr);
  // Node names go into the run command only, so both node buttons also depend on buffer 1.
  d.Enable(kAddInputNode, m_inputs > 0 && m_buffers[1]);
  d.Enable(kAddOutputNode, m_outputs > 0 && m_buffers[1]);
  // Comes last, so that filling the edits does not leave the page marked as changed.
  SetChanged(false);
}

void KPropPage_MATLAB_Cmd::OnCommand(int id, Notification n) {
  if (!Bound()) return;
  if (n == Notification::Changed &&
      (id == kLoadCommand || id == kRunCommand || id == kEndCommand)) {
    // Typing only marks the page; the text stays in the edit until OnApply.
    SetChanged(true);
    return;
  }
  if (n != Notification::Clicked) return;  // only a click acts
  switch (id) {
    case kAddLoadParameter:
      return AddParameter(kLoadCommand, id);
    case kAddRunParameter:
      return AddParameter(kRunCommand, id);
    case kAddEndParameter:
      return AddParameter(kEndCommand, id);
    case kAddInputNode:
      return AddNode(false);
    case kAddOutputNode:
      return AddNode(true);
    default:
      return;
  }
}

int KPropPage_MATLAB_Cmd::Choose(int buttonId,
                                 const std::vector<std::wstring>& items) {
  // No candidates gives the same -1 as a dismissed menu, so callers need one test for both.
  if (items.empty()) return -1;
  if (items.size() == 1) return 0;
  return Window()->PopupMenu(buttonId, items);
}

// Markers count positions in the table, not the parameter indices stored there. With a table of 7,
// 9, 0 the menu offers P1 and P2, and choosing the second inserts %P2%.
void KPropPage_MATLAB_Cmd::AddParameter(int editId, int buttonId) {
  int count = 0;
  while (m_assignable[count] != 0) ++count;
  std::vector<std::wstring> items;
  for (int k = 1; k <= count; ++k)
    items.push_back(platform::FromUtf8(util::FormatString("%s%d", "P", k)));
  int choice = Choose(buttonId, items);
  if (choice < 0) return;
  const platform::Control* edit = Window()->Find(editId);
  std::string text = platform::ToUtf8(edit->text);
  TextEdit e = InsertAtSelection(text, ByteOffset(edit->text, edit->selStart),
                                 ByteOffset(edit->text, edit->selEnd),
                                 util::FormatString("%%P%d%%", choice + 1));
  Replace(editId, e.start, e.end, e.text);
}

// Output nodes are numbered after the inputs. With two inputs and two outputs, `first` is 3, the
// menu lists Output Node 3 and 4, and the second choice inserts out4.
void KPropPage_MATLAB_Cmd::AddNode(bool output) {
  int count = output ? m_outputs : m_inputs;
  int first = output ? m_inputs + 1 : 1;
  std::vector<std::wstring> items;
  for (int j = 0; j < count; ++j)
    items.push_back((output ? L"Output Node " : L"Input Node ") +
                    std::to_wstring(first + j));
  int choice = Choose(output ? kAddOutputNode : kAddInputNode, items);
  if (choice < 0) return;
  std::string name = output ? "out" : "in";
  // A lone node goes by the bare name, "in" or "out", without a number.
  if (count > 1) name += std::to_string(first + choice);

  const platform::Control* edit = Window()->Find(kRunCommand);
  std::string text = platform::ToUtf8(edit->text);
  size_t s = ByteOffset(edit->text, edit->selStart);
  size_t e = ByteOffset(edit->text, edit->selEnd);
  TextEdit r = output ? InsertOutputName(text, s, e, name)
                      : InsertAtSelection(text, s, e, name);
  // The range comes from the returned edit, not from the selection, since the insertion decides
  // what it replaces.
  Replace(kRunCommand, r.start, r.end, r.text);
}

void KPropPage_MATLAB_Cmd::Replace(int editId, size_t start, size_t end,
                                   const std::string& text) {
  Dialog& d = *Window();
  // `start` and `end` are byte offsets into the edit's current text, so the text must not change
  // between computing them and this call.
  std::string old = platform::ToUtf8(d.Find(editId)->text);
  d.ReplaceRange(editId, CharOffset(old, start), CharOffset(old, end),
                 platform::FromUtf8(text), true);
  d.SetFocus(editId);
  SetChanged(true);
}

HRESULT KPropPage_MATLAB_Cmd::OnApply() {
  Dialog* d = Window();
  if (!d) {
    // The edits held the only copy of unapplied text, so without a dialog there is nothing to
    // write; a page still marked as changed is reported.
    if (Changed()) ZOL_REPORT_CF("!m_bDirty");
    return S_OK;
  }
  for (int i = 0; i < 3; ++i) {
    platform::Control* edit = d->Find(kEdits[i]);
    // An untouched command keeps its stored text exactly, without a round trip through Unquoted
    // and EnsureQuoted.
    if (!m_buffers[i] || !edit->modified) continue;
    std::string text = platform::ToUtf8(edit->text);
    // Puts back the quotes that ShowValues removed for display.
    util::EnsureQuoted(text);
    WriteText(m_buffers[i], text);
    // A later Apply then writes this command only if it has been edited again.
    edit->modified = false;
  }
  return S_OK;
}

}  // namespace zol::pages
