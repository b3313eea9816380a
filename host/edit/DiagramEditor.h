//===- DiagramEditor.h - Editing a diagram's blocks -------------*- C++ -*-===//
//
// What `zolsim edit` does behind its page: the diagram as loaded, one open
// block at a time with its parameter buffers and, when its record has a
// companion, its property pages in a frame. The front end sends user
// actions on the pages' controls (or plain parameter texts) and gets the
// state of the open block back; Apply writes the changed parameters into
// the diagram file in place, after the loader accepted the result.
// Answers are JSON; not thread-safe (the server holds one lock).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "diagram/Diagram.h"
#include "zol/platform/ParamBufferSet.h"
#include "zol/platform/PropertySheet.h"

namespace zol::edit {

class DiagramEditor {
 public:
  /// Loads the diagram (the block library must be loaded); throws
  /// diagram::DiagramError.
  DiagramEditor(std::string path, std::string projectFolder);
  ~DiagramEditor();

  /// Blocks (with whether they have pages) and connections.
  nlohmann::json DiagramState() const;
  /// Opens block `id`; the state of its pages or parameter list.
  nlohmann::json Open(const std::string& id);
  /// A user action on a page's control:
  /// {page, control, action: edit|caret|select|type|check|click|undo,
  ///  text, selStart, selEnd, index, checked, menuChoice, file: {path,
  ///  filter}}.
  nlohmann::json Event(const nlohmann::json& event);
  /// A text typed in the plain parameter list.
  nlohmann::json SetParam(const std::string& name, const std::string& text);
  /// Applies the pages, checks and writes the changed parameters.
  nlohmann::json Apply();
  /// Discards the open block's edits.
  nlohmann::json Revert();
  /// The folders and files of a folder of the project (relative path).
  nlohmann::json Files(const std::string& folder) const;

  const std::string& ProjectFolder() const { return m_folder; }

 private:
  nlohmann::json State();
  void Close();
  /// A path inside the project folder for `relative`, or "" when it leads
  /// outside.
  std::string InsideProject(const std::string& relative) const;

  std::string m_path, m_folder, m_text;
  diagram::Diagram m_diagram;
  std::string m_block;
  std::unique_ptr<platform::ParamBufferSet> m_buffers;
  std::unique_ptr<platform::PropertySheet> m_sheet;
  std::vector<std::string> m_errors;
  std::string m_notice;
  // The front end's answers to a menu or a save dialog, for one click.
  std::optional<int> m_menuChoice;
  std::optional<std::pair<std::string, int>> m_fileChoice;
  nlohmann::json m_request;
};

}  // namespace zol::edit
