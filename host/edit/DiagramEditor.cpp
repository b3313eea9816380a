//===- DiagramEditor.cpp - Editing a diagram's blocks ---------------------===//
#include "edit/DiagramEditor.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "edit/YamlParamPatcher.h"
#include "factory/ele_fact/ElementFactory.h"
#include "plugin/RecordView.h"
#include "report/AtomicFile.h"
#include "zol/IKPropertyPages.h"
#include "zol/platform/text.h"

namespace zol::edit {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::FromUtf8;
using platform::ToUtf8;

namespace {

// Holds one diagram file in memory and edits one block of it at a time, answering in JSON. Open
// copies the block's parameter texts into a buffer set and, when its record has property pages,
// opens them on that same set. Event and SetParam act on pages or buffers and return State, which
// also carries questions a page asked, such as a menu or a save dialog. Apply patches the changed
// texts into m_text, parses and compares the result, writes the file and opens the block again.
// m_text and m_diagram describe the same contents and have to be replaced together.
std::string ReadFile(const std::string& path) {
  // Binary mode keeps the line endings of the file, so Apply patches the bytes as they are on
  // disk. A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives null for any result but S_OK, so callers test the record or pass it on to PagesOf, which
// accepts null.
IKElementRecord* RecordOf(const std::string& type) {
  IKElementRecord* r = nullptr;
  if (ZOL_GetEleRecord(FromUtf8(type).c_str(), &r) != S_OK) return nullptr;
  return r;
}

// Null means that the record does not offer the interface or that r itself was null; Open then
// leaves the block with its plain parameter list.
IKSpecifyPropertyPages* PagesOf(IKElementRecord* r) {
  IKSpecifyPropertyPages* p = nullptr;
  if (!r || r->QueryInterface(IID_IKSpecifyPropertyPages,
                              reinterpret_cast<void**>(&p)) != S_OK)
    return nullptr;
  return p;
}

// These words are a protocol with the page: buildDialog and updateDialog in the script switch on
// them, so a new or renamed kind has to change there too.
const char* KindName(platform::ControlKind k) {
  using K = platform::ControlKind;
  switch (k) {
    case K::Label:
      return "label";
    case K::GroupBox:
      return "group";
    case K::Edit:
      return "edit";
    case K::MultiLineEdit:
      return "multiline";
    case K::DropList:
      return "droplist";
    case K::ComboBox:
      return "combo";
    case K::CheckBox:
      return "check";
    case K::RadioButton:
      return "radio";
    case K::Button:
      return "button";
  }
  // Reached by a value outside the cases above; the page then shows the control as static text.
  return "label";
}

// Coordinates stay in the dialog's own units, which the script scales to pixels. The id comes back
// as "control" in the events for that control.
json DialogJson(const platform::Dialog& d) {
  json controls = json::array();
  for (const platform::Control& c : d.Controls()) {
    json entries = json::array();
    for (const auto& e : c.entries) entries.push_back(ToUtf8(e.text));
    controls.push_back({{"id", c.id},
                        {"kind", KindName(c.kind)},
                        {"x", c.rect.x},
                        {"y", c.rect.y},
                        {"w", c.rect.width},
                        {"h", c.rect.height},
                        {"text", ToUtf8(c.text)},
                        {"enabled", c.enabled},
                        {"visible", c.visible},
                        {"checked", c.checked},
                        {"entries", entries},
                        {"selection", c.selection},
                        {"selStart", c.selStart},
                        {"selEnd", c.selEnd}});
  }
  return {{"width", d.Width()},
          {"height", d.Height()},
          {"focus", d.Focus()},
          {"controls", controls}};
}

}  // namespace

DiagramEditor::DiagramEditor(std::string path, std::string projectFolder)
    : m_path(std::move(path)), m_folder(std::move(projectFolder)) {
  // Loading can throw, and a constructor that throws runs no destructor, so it stands before the
  // sink that captures this.
  m_diagram = diagram::LoadDiagram(m_path);
  // The raw text is kept beside the parsed diagram because Apply patches the text in place instead
  // of writing the diagram out anew.
  m_text = ReadFile(m_path);
  // Messages collect in m_errors until State puts them into an answer; Open, Event, SetParam and
  // Apply clear them when they start.
  platform::SetDialogErrorSink(
      [this](const std::wstring&, const std::wstring& text) {
        m_errors.push_back(ToUtf8(text));
      });
}

DiagramEditor::~DiagramEditor() {
  // Close runs while the sink is still set, so a message from a closing page still has m_errors to
  // go to. The empty sink then drops the captured this before the object is gone.
  Close();
  platform::SetDialogErrorSink({});
}

json DiagramEditor::DiagramState() const {
  json blocks = json::array();
  for (const diagram::Block& b : m_diagram.blocks) {
    // A type without a record still gets its entry, with an empty description and category and
    // with pages false.
    IKElementRecord* r = RecordOf(b.type);
    host::RecordView v = r ? host::ReadRecord(r) : host::RecordView{};
    // Holds the parameters marked as given; the others show up in State once the block is open.
    json given = json::object();
    for (const auto& p : b.params)
      if (p.given) given[p.name] = p.text;
    blocks.push_back({{"id", b.id},
                      {"type", b.type},
                      {"description", ToUtf8(v.description)},
                      {"category", ToUtf8(v.CategoryPath())},
                      {"pages", PagesOf(r) != nullptr},
                      {"params", given}});
  }
  // Nodes by their names, also where the file gives their numbers.
  auto nodeName = [&](size_t block, int index, const std::string& given) {
    IKElementRecord* r = RecordOf(m_diagram.blocks[block].type);
    // The index counts from 0 in the record's nodes. With two nodes, index 1 gives the second
    // name, while index 2, a negative index or a type without a record gives back the text passed
    // in.
    if (!r || index < 0) return given;
    host::RecordView v = host::ReadRecord(r);
    return index < static_cast<int>(v.nodes.size())
               ? ToUtf8(v.nodes[index].name)
               : given;
  };
  json connections = json::array();
  for (const auto& c : m_diagram.connections)
    connections.push_back(
        {{"from", c.from},
         {"output", nodeName(c.fromBlock, c.fromIndex, c.fromNode)},
         {"to", c.to},
         {"input", nodeName(c.toBlock, c.toIndex, c.toNode)}});
  return {{"file", fs::path(m_path).filename().string()},
          {"description", m_diagram.description},
          {"blocks", blocks},
          {"connections", connections}};
}

void DiagramEditor::Close() {
  // The sheet goes before the buffers because it was opened with a plain pointer to them. The
  // empty m_block afterwards is what State reads as nothing being open.
  if (m_sheet) m_sheet->Close();
  m_sheet.reset();
  m_buffers.reset();
  m_block.clear();
}

json DiagramEditor::Open(const std::string& id) {
  Close();
  m_errors.clear();
  m_notice.clear();
  int index = m_diagram.FindBlock(id);
  // The former block is already closed here, so an unknown id leaves no block open.
  if (index < 0) return {{"error", "no block " + id}};
  const diagram::Block& b = m_diagram.blocks[index];
  // The buffers keep the order of the block's parameters, given or not, because State later pairs
  // them with the record's parameters by index.
  std::vector<platform::ParamText> texts;
  for (const auto& p : b.params)
    texts.push_back({FromUtf8(p.name), FromUtf8(p.text)});
  m_block = id;
  m_buffers = std::make_unique<platform::ParamBufferSet>(FromUtf8(id), texts);
  // Without pages m_sheet stays null. Event then just returns the state, and edits come in through
  // SetParam.
  if (IKSpecifyPropertyPages* pages = PagesOf(RecordOf(b.type))) {
    m_sheet = std::make_unique<platform::PropertySheet>();
    // A menu takes two clicks on the same control. On the first there is no choice yet, so the
    // items go into m_request, -1 is returned and State sends the items out. The script then
    // repeats the click with menuChoice set to the item's position, counted from 0, and this
    // callback returns it.
    m_sheet->chooseMenuItem = [this](platform::Dialog&, int anchor,
                                     const std::vector<std::wstring>& items) {
      if (m_menuChoice) {
        int choice = *m_menuChoice;
        // Used up at once, so a second menu within the same click asks the front end again instead
        // of taking the old answer.
        m_menuChoice.reset();
        return choice;
      }
      json list = json::array();
      for (const auto& i : items) list.push_back(ToUtf8(i));
      m_request = {{"menu", {{"control", anchor}, {"items", list}}}};
      return -1;
    };
    // Works in two rounds like the menu: without an answer it describes the dialog in m_request
    // and returns false, and the repeated click brings the path and the filter.
    m_sheet->chooseSaveFile = [this](platform::SaveFileRequest& r) {
      if (!m_fileChoice) {
        json filters = json::array();
        for (const auto& f : r.filters)
          filters.push_back({{"description", ToUtf8(f.description)},
                             {"pattern", ToUtf8(f.pattern)}});
        m_request = {{"saveDialog",
                      {{"title", ToUtf8(r.title)},
                       {"filters", filters},
                       {"filterIndex", r.filterIndex},
                       {"fileName", ToUtf8(r.fileName)},
                       {"defaultExtension", ToUtf8(r.defaultExtension)}}}};
        return false;
      }
      auto [relative, filter] = *m_fileChoice;
      m_fileChoice.reset();
      // The path comes from the front end relative to the project folder; one that leads outside
      // becomes an error message and never reaches the request.
      std::string path = InsideProject(relative);
      if (path.empty()) {
        m_errors.push_back("The file must be inside the project folder.");
        return false;
      }
      std::wstring error;
      if (!platform::CompleteSaveFileName(r, FromUtf8(path), error)) {
        m_errors.push_back(ToUtf8(error));
        return false;
      }
      r.filterIndex = filter;
      return true;
    };
    // The callbacks are set before this call, so they are in place when the pages start. The sheet
    // borrows the buffers, which m_buffers goes on owning.
    m_sheet->Open(pages, {m_buffers.get()});
  }
  return State();
}

json DiagramEditor::State() {
  json out;
  if (m_block.empty()) return {{"open", false}};
  // The index needs no test: m_block is set only after Open has found the block in m_diagram.
  const diagram::Block& b = m_diagram.blocks[m_diagram.FindBlock(m_block)];
  IKElementRecord* r = RecordOf(b.type);
  host::RecordView v = r ? host::ReadRecord(r) : host::RecordView{};
  out["open"] = true;
  out["block"] = m_block;
  out["type"] = b.type;
  out["description"] = ToUtf8(v.description);
  json pages = json::array();
  if (m_sheet)
    for (size_t i = 0; i < m_sheet->PageCount(); ++i) {
      json p = {{"title", ToUtf8(m_sheet->Info(i).title)},
                {"dirty", m_sheet->Dirty(i)}};
      // A page without a dialog is still listed, just without the "dialog" key, so positions in
      // the array stay equal to the page numbers Event receives.
      if (platform::Dialog* d = m_sheet->PageDialog(i))
        p["dialog"] = DialogJson(*d);
      pages.push_back(p);
    }
  out["pages"] = pages;
  json params = json::array();
  std::vector<platform::ParamText> texts = m_buffers->Texts();
  // These are positions in texts: with 0 and 2 in the list, parameters 0 and 2 are sent as changed
  // and parameter 1 is not.
  std::vector<int32_t> changed = m_buffers->ChangedIndices();
  for (size_t i = 0; i < texts.size(); ++i) {
    json p = {{"name", ToUtf8(texts[i].name)}, {"text", ToUtf8(texts[i].text)}};
    p["changed"] =
        std::find(changed.begin(), changed.end(), int32_t(i)) != changed.end();
    // Record and buffers are matched by position. A parameter beyond the record's list, or one of
    // a type without a record, goes out with name, text and changed alone.
    if (i < v.params.size()) {
      const host::ParamView& pv = v.params[i];
      json choices = json::array();
      for (const auto& c : pv.choices) choices.push_back(ToUtf8(c));
      p["description"] = ToUtf8(pv.description);
      p["default"] = ToUtf8(pv.defaultText);
      p["type"] = host::ParamTypeName(pv.type);
      p["choices"] = choices;
    }
    params.push_back(p);
  }
  out["params"] = params;
  out["errors"] = m_errors;
  out["notice"] = m_notice;
  // m_request holds one key, menu or saveDialog, which joins the other keys of the answer. It is
  // cleared right after, so the same question is not asked again with the next answer.
  if (!m_request.is_null()) out.update(m_request);
  m_request = nullptr;
  return out;
}

json DiagramEditor::Event(const json& e) {
  m_errors.clear();
  m_notice.clear();
  if (!m_sheet) return State();
  size_t page = e.value("page", 0);
  platform::Dialog* d = m_sheet->PageDialog(page);
  if (!d) return State();
  int id = e.value("control", 0);
  std::string action = e.value("action", "");
  std::wstring text = FromUtf8(e.value("text", ""));
  int s = e.value("selStart", 0), en = e.value("selEnd", 0);
  // The answers are stored before the action runs, because the sheet's callbacks read them while
  // the click is being handled.
  if (e.contains("menuChoice")) m_menuChoice = e["menuChoice"].get<int>();
  if (e.contains("file"))
    m_fileChoice = {e["file"].value("path", ""), e["file"].value("filter", 1)};
  if (action == "edit")
    d->UserEdit(id, text, s, en);
  else if (action == "caret")
    d->UserSetCaret(id, s, en);
  else if (action == "select")
    d->UserSelect(id, e.value("index", -1));
  else if (action == "type")
    d->UserTypeInList(id, text);
  else if (action == "check")
    d->UserCheck(id, e.value("checked", false));
  else if (action == "click") {
    // The caret of the edit the user was in goes with the click.
    if (e.contains("caretControl"))
      d->UserSetCaret(e["caretControl"].get<int>(), s, en);
    d->UserClick(id);
  } else if (action == "undo")
    d->UserUndo(id);
  // An answer counts for this one event. If the click opened no menu or file dialog, a leftover
  // would answer a later question that the user never saw.
  m_menuChoice.reset();
  m_fileChoice.reset();
  return State();
}

json DiagramEditor::SetParam(const std::string& name, const std::string& text) {
  m_errors.clear();
  m_notice.clear();
  if (!m_buffers) return State();
  std::vector<platform::ParamText> texts = m_buffers->Texts();
  // An unknown name, or ID, changes nothing and still returns the state. The script disables the
  // ID field as well.
  for (size_t i = 0; i < texts.size(); ++i)
    if (ToUtf8(texts[i].name) == name && name != "ID") {
      IKParamBuffer* b = nullptr;
      if (m_buffers->GetParamBuffer(int32_t(i), &b) == S_OK) {
        b->SetText(FromUtf8(text).c_str());
        // GetParamBuffer hands out a counted reference, so a successful call is paired with this
        // Release.
        b->Release();
      }
    }
  return State();
}

json DiagramEditor::Apply() {
  m_errors.clear();
  m_notice.clear();
  if (!m_buffers) return State();
  // The pages are applied first, so that what they write into the buffers counts among the changes
  // read below. A failure ends here, before the file is touched.
  if (m_sheet && FAILED(m_sheet->Apply())) {
    m_errors.push_back("A page could not apply its changes.");
    return State();
  }
  std::vector<std::pair<std::string, std::string>> changes;
  std::vector<platform::ParamText> texts = m_buffers->Texts();
  for (int32_t i : m_buffers->ChangedIndices())
    changes.push_back({ToUtf8(texts[i].name), ToUtf8(texts[i].text)});
  if (changes.empty()) {
    m_notice = "Nothing to write: no parameter changed.";
    return State();
  }
  std::string patched;
  diagram::Diagram checked;
  try {
    // Patch and parse results go into locals. The file, m_text and m_diagram stay as they are
    // until all checks have passed, so a refused change leaves the block open with its edits.
    patched = PatchBlockParams(m_text, m_block, changes);
    checked = diagram::ParseDiagram(patched, m_path);
  } catch (const diagram::DiagramError& e) {
    m_errors.push_back(std::string("Not written: ") + e.what());
    return State();
  } catch (const std::exception& e) {
    m_errors.push_back(std::string("Not written: ") + e.what());
    return State();
  }
  // The file must read back with exactly the new texts.
  const diagram::Block& nb = checked.blocks[checked.FindBlock(m_block)];
  // A patched file can parse and still give a text other than the one typed, which the loader
  // would not report.
  for (const auto& [name, text] : changes)
    for (const auto& p : nb.params)
      if (p.name == name && p.text != text) {
        m_errors.push_back("Not written: " + name +
                           " would not read back as it was typed.");
        return State();
      }
  try {
    report::WriteFileAtomically(m_path, patched);
  } catch (const std::exception& e) {
    m_errors.push_back(e.what());
    return State();
  }
  // Text and diagram are replaced only after the write succeeded: the next patch starts from
  // m_text, and Open takes its parameters from m_diagram. Set earlier, they would run ahead of the
  // file when a write fails.
  m_text = patched;
  m_diagram = std::move(checked);
  std::string names;
  // Joins the names with commas: K and T become "K, T", with no comma before the first because
  // names is still empty then.
  for (const auto& c : changes) names += (names.empty() ? "" : ", ") + c.first;
  // A copy, because Open takes its id by reference and Close empties m_block before the id is
  // looked up.
  std::string block = m_block;
  json state = Open(block);  // the buffers start again from the file
  // Open cleared the notice and built its answer before this text existed, so it goes into the
  // member and into the finished answer too.
  m_notice = "Wrote " + names + " to " + fs::path(m_path).filename().string();
  state["notice"] = m_notice;
  state["written"] = names;
  return state;
}

json DiagramEditor::Revert() { return Open(m_block); }

std::string DiagramEditor::InsideProject(const std::string& relative) const {
  std::error_code ec;
  fs::path root = fs::weakly_canonical(m_folder, ec);
  if (ec) return "";
  fs::path rel(relative);
  // An absolute right-hand side would replace the root in root / rel, so it is refused before the
  // two are joined.
  if (rel.is_absolute()) return "";
  // Resolves links and dot parts but accepts a tail that does not exist yet, which the name of a
  // new file needs.
  fs::path full = fs::weakly_canonical(root / rel, ec);
  if (ec) return "";
  // Compares whole path parts, not characters. With root /a/proj, the input ../proj2/x becomes
  // /a/proj2/x; the parts differ at proj and proj2, the root is not used up and the result is
  // empty. A character comparison would have taken /a/proj as a prefix. The root itself passes,
  // since both paths end together.
  auto [r, f] =
      std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  if (r != root.end()) return "";
  return full.string();
}

json DiagramEditor::Files(const std::string& folder) const {
  // An empty folder stands for the project root; the dot sends it through the same check as other
  // paths.
  std::string path = InsideProject(folder.empty() ? "." : folder);
  if (path.empty() || !fs::is_directory(path))
    return {{"error", "not a folder of the project"}};
  json dirs = json::array(), files = json::array();
  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::directory_iterator(path)) entries.push_back(e);
  // The directory iterator promises no order, so the entries are sorted to give a stable list.
  std::sort(entries.begin(), entries.end());
  for (const auto& e : entries) {
    std::string name = e.path().filename().string();
    // Names that start with a dot are left out of both lists.
    if (name.empty() || name[0] == '.') continue;
    if (e.is_directory())
      dirs.push_back(name);
    else
      files.push_back(name);
  }
  // The answer carries the resolved path, so with plain folders the script's a/b/.. comes back as
  // a. For a/.. the relative path is a dot, which is sent as an empty string for the root.
  fs::path rel =
      fs::path(path).lexically_relative(fs::weakly_canonical(m_folder));
  return {{"folder", rel == "." ? "" : rel.string()},
          {"folders", dirs},
          {"files", files}};
}

}  // namespace zol::edit
