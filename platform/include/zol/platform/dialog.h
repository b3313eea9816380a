//===- dialog.h - Dialog windows and controls as a model --------*- C++ -*-===//
//
// What a property page gets from the dialog world: a window with controls
// laid out in dialog units, each with its text, list entries, selection,
// check state and enabled and hidden state. The page reads and changes
// controls as a dialog procedure would (no notification follows); a front
// end renders the model and drives it on the user's behalf through the
// User* calls, which notify the page's handler as the window system would.
// Pop-up menus and the save-file dialog are answered by the front end
// through the dialog's parent.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zol::platform {

enum class ControlKind {
  Label,
  GroupBox,
  Edit,
  MultiLineEdit,
  DropList,  // a list the user picks from
  ComboBox,  // a list whose text may also be typed
  CheckBox,
  RadioButton,
  Button,
};

/// A rectangle in dialog units (MS Sans Serif 8: 4 units = one average
/// character width, 8 units = one line).
struct DialogRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct ListEntry {
  std::wstring text;
  intptr_t data = 0;  // the value the entry stands for
};

struct Control {
  int id = 0;
  ControlKind kind = ControlKind::Label;
  DialogRect rect;
  std::wstring text;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  /// An edit's text was changed by the user since the page last set it.
  bool modified = false;
  std::vector<ListEntry> entries;
  int selection = -1;  // list entry, -1 none
  /// Selection of an edit, in characters: [selStart, selEnd).
  int selStart = 0, selEnd = 0;
  /// Radio buttons with the same group exclude each other.
  int group = 0;
  /// The text before the last undoable replacement (EM_UNDO).
  std::wstring undoText;
};

/// What the window system tells a dialog procedure.
enum class Notification { Changed, Clicked, SelectionChanged };

/// Save-file dialog options.
constexpr uint32_t kPathMustExist = 0x800, kHideReadOnly = 0x4,
                   kNoChangeDir = 0x8;

struct FileFilter {
  std::wstring description;  // "Text data files (*.txt)"
  std::wstring pattern;      // "*.txt"
};

/// A save-file dialog: what the page asks for and what the user chose.
struct SaveFileRequest {
  std::wstring title;
  std::vector<FileFilter> filters;
  int filterIndex = 1;  // 1-based, in and out
  std::wstring initialFolder;
  std::wstring defaultExtension;  // without the dot
  std::wstring fileName;          // in: proposed name; out: chosen path
  size_t maxFileName = 1024;
  uint32_t flags = 0;
};

/// Completes a chosen path as the save-file dialog does before it returns:
/// the default extension (in lower case: file names are case-sensitive
/// here) when the name has none, the folder that must exist with
/// kPathMustExist, and the length limit. False, with `error`, when the
/// path cannot be taken.
bool CompleteSaveFileName(SaveFileRequest& request, const std::wstring& chosen,
                          std::wstring& error);

class Dialog;

/// The window a page opens its dialog in: the front end's answers.
struct DialogParent {
  /// The user's choice from a pop-up menu below control `anchorId`; -1
  /// when dismissed.
  std::function<int(Dialog&, int anchorId, const std::vector<std::wstring>&)>
      chooseMenuItem;
  /// A save-file dialog; false when cancelled.
  std::function<bool(SaveFileRequest&)> chooseSaveFile;
};

class Dialog {
 public:
  using Handler = std::function<void(int id, Notification)>;

  Dialog(std::wstring title, int width, int height, DialogParent* parent);
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  const std::wstring& Title() const { return m_title; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  const std::vector<Control>& Controls() const { return m_controls; }
  int Focus() const { return m_focus; }

  /// The dialog procedure; called for user actions only.
  void SetHandler(Handler handler) { m_handler = std::move(handler); }

  // Building the window from its template.
  Control& Add(ControlKind kind, int id, DialogRect rect,
               std::wstring text = L"");

  // What the page does with its controls. No notification follows.
  Control* Find(int id);
  const Control* Find(int id) const;
  void SetText(int id, const std::wstring& text);
  std::wstring GetText(int id) const;
  bool IsModified(int id) const;
  void Enable(int id, bool enabled);
  void Show(int id, bool visible);
  void SetCheck(int id, bool checked);
  bool IsChecked(int id) const;
  void ClearEntries(int id);
  void AddEntry(int id, const std::wstring& text, intptr_t data);
  /// Selects the entry whose data is `data`; false (and no selection) when
  /// there is none.
  bool SelectData(int id, intptr_t data);
  void SelectIndex(int id, int index);
  int SelectedIndex(int id) const;
  /// The data of the selected entry, or `fallback` with no selection.
  intptr_t SelectedData(int id, intptr_t fallback = -1) const;
  void SetEditSelection(int id, int start, int end);
  /// Replaces the characters [start, end) of an edit and puts the caret
  /// after the new text; `undoable` keeps the old text for Undo.
  void ReplaceRange(int id, int start, int end, const std::wstring& text,
                    bool undoable);
  void SetFocus(int id) { m_focus = id; }

  // Asking the front end.
  int PopupMenu(int anchorId, const std::vector<std::wstring>& items);
  bool GetSaveFileName(SaveFileRequest& request);

  // What the user does (the front end calls these). Each refuses a
  // control that is missing, disabled or hidden, or of the wrong kind, and
  // then answers false.
  bool UserEdit(int id, const std::wstring& text, int selStart, int selEnd);
  bool UserSetCaret(int id, int selStart, int selEnd);
  bool UserSelect(int id, int index);
  /// A typed text in a combo box.
  bool UserTypeInList(int id, const std::wstring& text);
  bool UserCheck(int id, bool checked);
  bool UserClick(int id);
  bool UserUndo(int id);

 private:
  Control* Usable(int id, std::initializer_list<ControlKind> kinds);
  void Notify(int id, Notification n);

  std::wstring m_title;
  int m_width, m_height;
  DialogParent* m_parent;
  std::vector<Control> m_controls;
  Handler m_handler;
  int m_focus = 0;
};

/// How a page reports an error to the user: a message box, unless a front
/// end installed a sink.
void ReportDialogError(const std::wstring& caption, const std::wstring& text);
using DialogErrorSink =
    std::function<void(const std::wstring& caption, const std::wstring& text)>;
/// Installs a sink (an empty one restores message boxes); returns the old.
DialogErrorSink SetDialogErrorSink(DialogErrorSink sink);

}  // namespace zol::platform
