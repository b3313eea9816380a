//===- dialog.cpp - Dialog windows and controls as a model ----------------===//
#include "zol/platform/dialog.h"

#include <algorithm>
#include <filesystem>

#include "zol/platform/msgbox.h"
#include "zol/platform/text.h"

namespace zol::platform {

namespace {

// Models a dialog and its controls in memory, with no real window. Program calls such as SetText
// and SelectIndex change a control silently, whereas the User methods act only on a control that
// Usable accepts and report changes to the handler through Notify. Menu and save-file choices are
// passed to callbacks on the parent, and count as no choice when these aren't set. The free
// functions at the end check a chosen file name and send error messages to a replaceable sink or a
// message box.
bool IsEditKind(ControlKind k) {
  return k == ControlKind::Edit || k == ControlKind::MultiLineEdit;
}

// The static is built on first use, so it is ready even if another file's static initialiser
// reports an error. All dialogs share this one sink.
DialogErrorSink& ErrorSink() {
  static DialogErrorSink sink;
  return sink;
}

}  // namespace

Dialog::Dialog(std::wstring title, int width, int height, DialogParent* parent)
    : m_title(std::move(title)),
      m_width(width),
      m_height(height),
      m_parent(parent) {}

Control& Dialog::Add(ControlKind kind, int id, DialogRect rect,
                     std::wstring text) {
  Control c;
  c.id = id;
  c.kind = kind;
  c.rect = rect;
  c.text = std::move(text);
  m_controls.push_back(std::move(c));
  return m_controls.back();
}

// The first control with the id wins, so a later one with the same id can't be reached by these
// calls.
Control* Dialog::Find(int id) {
  for (Control& c : m_controls)
    if (c.id == id) return &c;
  return nullptr;
}

const Control* Dialog::Find(int id) const {
  return const_cast<Dialog*>(this)->Find(id);
}

void Dialog::SetText(int id, const std::wstring& text) {
  Control* c = Find(id);
  if (!c) return;
  c->text = text;
  // Text set by the program doesn't count as an edit; IsModified turns true only through a later
  // change.
  c->modified = false;
  if (IsEditKind(c->kind)) c->selStart = c->selEnd = 0;
  if (c->kind == ControlKind::ComboBox) {
    // Free text that matches no entry leaves the selection at -1. The loop runs to the end, so of
    // several equal entries the last is selected.
    c->selection = -1;
    for (size_t i = 0; i < c->entries.size(); ++i)
      if (c->entries[i].text == text) c->selection = static_cast<int>(i);
  }
}

std::wstring Dialog::GetText(int id) const {
  const Control* c = Find(id);
  if (!c) return L"";
  // A drop list answers from its selection, while a combo box may hold typed text that is in none
  // of its entries.
  if (c->kind == ControlKind::DropList)
    return c->selection >= 0 ? c->entries[c->selection].text : L"";
  return c->text;
}

bool Dialog::IsModified(int id) const {
  const Control* c = Find(id);
  return c && c->modified;
}

void Dialog::Enable(int id, bool enabled) {
  if (Control* c = Find(id)) c->enabled = enabled;
}

void Dialog::Show(int id, bool visible) {
  if (Control* c = Find(id)) c->visible = visible;
}

void Dialog::SetCheck(int id, bool checked) {
  if (Control* c = Find(id)) c->checked = checked;
}

bool Dialog::IsChecked(int id) const {
  const Control* c = Find(id);
  return c && c->checked;
}

void Dialog::ClearEntries(int id) {
  if (Control* c = Find(id)) {
    c->entries.clear();
    c->selection = -1;
    // A drop list's text only mirrors its selection, which is now gone; other kinds keep their
    // text.
    if (c->kind == ControlKind::DropList) c->text.clear();
  }
}

void Dialog::AddEntry(int id, const std::wstring& text, intptr_t data) {
  if (Control* c = Find(id)) c->entries.push_back({text, data});
}

// Selects the first entry carrying the data. Without a match it clears the selection and returns
// false.
bool Dialog::SelectData(int id, intptr_t data) {
  Control* c = Find(id);
  if (!c) return false;
  for (size_t i = 0; i < c->entries.size(); ++i)
    if (c->entries[i].data == data) {
      SelectIndex(id, static_cast<int>(i));
      return true;
    }
  SelectIndex(id, -1);
  return false;
}

void Dialog::SelectIndex(int id, int index) {
  Control* c = Find(id);
  if (!c) return;
  // Any index out of range means no selection, which also empties the text below.
  if (index < 0 || index >= static_cast<int>(c->entries.size())) index = -1;
  c->selection = index;
  c->text = index >= 0 ? c->entries[index].text : L"";
}

int Dialog::SelectedIndex(int id) const {
  const Control* c = Find(id);
  return c ? c->selection : -1;
}

intptr_t Dialog::SelectedData(int id, intptr_t fallback) const {
  const Control* c = Find(id);
  if (!c || c->selection < 0) return fallback;
  return c->entries[c->selection].data;
}

void Dialog::SetEditSelection(int id, int start, int end) {
  Control* c = Find(id);
  if (!c) return;
  int n = static_cast<int>(c->text.size());
  c->selStart = std::clamp(start, 0, n);
  // Clamping against the new start keeps 0 <= selStart <= selEnd <= n. With 5 characters, a
  // request for 8 to 2 gives 5 to 5.
  c->selEnd = std::clamp(end, c->selStart, n);
}

void Dialog::ReplaceRange(int id, int start, int end, const std::wstring& text,
                          bool undoable) {
  Control* c = Find(id);
  if (!c) return;
  int n = static_cast<int>(c->text.size());
  start = std::clamp(start, 0, n);
  end = std::clamp(end, start, n);
  // Undo holds the whole previous text, one level deep. When not undoable, an older undo text
  // stays in place.
  if (undoable) c->undoText = c->text;
  c->text.replace(start, end - start, text);
  // The caret lands after the inserted text: replacing 1 to 3 of "abcdef" with "XYZ" gives
  // "aXYZdef" and caret 4.
  c->selStart = c->selEnd = start + static_cast<int>(text.size());
  c->modified = true;
}

int Dialog::PopupMenu(int anchorId, const std::vector<std::wstring>& items) {
  if (!m_parent || !m_parent->chooseMenuItem) return -1;
  int choice = m_parent->chooseMenuItem(*this, anchorId, items);
  // An answer outside the list becomes -1, so the caller may index items with any result that
  // isn't negative.
  return choice >= 0 && choice < static_cast<int>(items.size()) ? choice : -1;
}

bool Dialog::GetSaveFileName(SaveFileRequest& request) {
  if (!m_parent || !m_parent->chooseSaveFile) return false;
  return m_parent->chooseSaveFile(request);
}

// Gate for simulated user input: a control that is missing, disabled, hidden or of another kind
// gives null, and the User methods then return false without changing anything.
Control* Dialog::Usable(int id, std::initializer_list<ControlKind> kinds) {
  Control* c = Find(id);
  if (!c || !c->enabled || !c->visible) return nullptr;
  if (std::find(kinds.begin(), kinds.end(), c->kind) == kinds.end())
    return nullptr;
  return c;
}

void Dialog::Notify(int id, Notification n) {
  // Runs the handler before returning. Callers update the control and focus first, so the handler
  // already reads the new state.
  if (m_handler) m_handler(id, n);
}

bool Dialog::UserEdit(int id, const std::wstring& text, int selStart,
                      int selEnd) {
  Control* c = Usable(id, {ControlKind::Edit, ControlKind::MultiLineEdit});
  if (!c) return false;
  // Compared before the text is overwritten; an edit that leaves the text the same only moves
  // caret and focus, with no undo step and no notification.
  bool changed = c->text != text;
  if (changed) c->undoText = c->text;
  c->text = text;
  // Must follow the text assignment, because the selection is clamped to the length of the current
  // text.
  SetEditSelection(id, selStart, selEnd);
  m_focus = id;
  if (changed) {
    c->modified = true;
    Notify(id, Notification::Changed);
  }
  return true;
}

bool Dialog::UserSetCaret(int id, int selStart, int selEnd) {
  if (!Usable(id, {ControlKind::Edit, ControlKind::MultiLineEdit}))
    return false;
  SetEditSelection(id, selStart, selEnd);
  m_focus = id;
  return true;
}

bool Dialog::UserSelect(int id, int index) {
  Control* c = Usable(id, {ControlKind::DropList, ControlKind::ComboBox});
  if (!c || index < 0 || index >= static_cast<int>(c->entries.size()))
    return false;
  SelectIndex(id, index);
  m_focus = id;
  Notify(id, Notification::SelectionChanged);
  return true;
}

bool Dialog::UserTypeInList(int id, const std::wstring& text) {
  Control* c = Usable(id, {ControlKind::ComboBox});
  if (!c) return false;
  SetText(id, text);
  // Has to come after SetText, which resets the flag.
  c->modified = true;
  m_focus = id;
  Notify(id, Notification::Changed);
  return true;
}

bool Dialog::UserCheck(int id, bool checked) {
  Control* c = Usable(id, {ControlKind::CheckBox, ControlKind::RadioButton});
  if (!c) return false;
  if (c->kind == ControlKind::RadioButton) {
    if (!checked) return false;  // a radio button is unchecked by another
    // Clears the whole group, this button included; the assignment after the block then leaves it
    // as the only radio button checked there.
    for (Control& o : m_controls)
      if (o.kind == ControlKind::RadioButton && o.group == c->group)
        o.checked = false;
  }
  c->checked = checked;
  m_focus = id;
  Notify(id, Notification::Clicked);
  return true;
}

bool Dialog::UserClick(int id) {
  if (!Usable(id, {ControlKind::Button})) return false;
  m_focus = id;
  Notify(id, Notification::Clicked);
  return true;
}

bool Dialog::UserUndo(int id) {
  Control* c = Usable(id, {ControlKind::Edit, ControlKind::MultiLineEdit});
  if (!c) return false;
  // Swapping makes a second undo act as a redo: "ab" with undo text "a" becomes "a", and the next
  // call brings "ab" back.
  std::swap(c->text, c->undoText);
  c->selStart = c->selEnd = static_cast<int>(c->text.size());
  c->modified = true;
  Notify(id, Notification::Changed);
  return true;
}

// Turns the name a user chose into the final one. On failure it sets error and leaves
// request.fileName as it was.
bool CompleteSaveFileName(SaveFileRequest& request, const std::wstring& chosen,
                          std::wstring& error) {
  namespace fs = std::filesystem;
  std::wstring name = chosen;
  while (!name.empty() && iswspace(name.back())) name.pop_back();
  fs::path p(ToUtf8(name));
  if (name.empty() || !p.has_filename()) {
    error = L"No file name given.";
    return false;
  }
  // Adds the default extension in lower case: "Report" with "TXT" becomes "Report.txt", while
  // "a.b" already has an extension and stays.
  if (!p.has_extension() && !request.defaultExtension.empty()) {
    std::wstring ext = request.defaultExtension;
    for (wchar_t& ch : ext) ch = static_cast<wchar_t>(towlower(ch));
    name += L"." + ext;
  }
  if (request.flags & kPathMustExist) {
    fs::path folder = fs::path(ToUtf8(name)).parent_path();
    std::error_code ec;
    // A bare name has an empty folder part and passes. With ec the check doesn't throw on a file
    // system error; the folder then counts as missing.
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
      error = L"The folder " + FromUtf8(folder.string()) + L" does not exist.";
      return false;
    }
  }
  // The extra 1 leaves room for a terminator, so a limit of 260 admits at most 259 characters,
  // added extension included.
  if (name.size() + 1 > request.maxFileName) {
    error = L"The file name is too long.";
    return false;
  }
  request.fileName = name;
  return true;
}

void ReportDialogError(const std::wstring& caption, const std::wstring& text) {
  if (ErrorSink())
    ErrorSink()(caption, text);
  else
    MessageBox(text, caption, MB_OK | MB_ICONERROR);
}

// Returns the previous sink so a caller can put it back later. An empty sink sends errors to the
// message box again.
DialogErrorSink SetDialogErrorSink(DialogErrorSink sink) {
  DialogErrorSink old = std::move(ErrorSink());
  ErrorSink() = std::move(sink);
  return old;
}

}  // namespace zol::platform
