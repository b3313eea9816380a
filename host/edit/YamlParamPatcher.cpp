//===- YamlParamPatcher.cpp - New parameter texts into a diagram's YAML ---===//
#include "edit/YamlParamPatcher.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "diagram/YamlTree.h"

namespace zol::edit {

namespace {

using diagram::SourcePos;
using diagram::YamlNode;

/// Byte offsets of the starts of lines.
class Lines {
 public:
  explicit Lines(const std::string& text) {
    m_starts.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') m_starts.push_back(i + 1);
  }
  size_t Offset(SourcePos p) const {
    if (p.line < 1 || static_cast<size_t>(p.line) > m_starts.size())
      throw std::runtime_error("position outside the file");
    return m_starts[p.line - 1] + (p.column > 0 ? p.column - 1 : 0);
  }

 private:
  std::vector<size_t> m_starts;
};

/// The end of a flow collection starting at `at` ('[' or '{').
size_t FlowEnd(const std::string& s, size_t at) {
  // One counter serves both bracket kinds, so a mismatched pair is not noticed here. Brackets in
  // quotes and comments must not count: in "{a: '}', b: [1]}" the depth runs 1, 2, 1, 0 and the
  // result is one past the last brace.
  int depth = 0;
  for (size_t i = at; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\'') {
      for (++i; i < s.size(); ++i)
        if (s[i] == '\'') {
          // A doubled quote stands for a quote inside the text, so both are stepped over; a single
          // one ends the scalar.
          if (i + 1 < s.size() && s[i + 1] == '\'')
            ++i;
          else
            break;
        }
    } else if (c == '"') {
      for (++i; i < s.size() && s[i] != '"'; ++i)
        if (s[i] == '\\') ++i;
    } else if (c == '#' && i > 0 && (s[i - 1] == ' ' || s[i - 1] == '\t')) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      // The result is exclusive; callers that insert before the closing bracket subtract 1.
      if (--depth == 0) return i + 1;
    }
  }
  throw std::runtime_error("unterminated flow collection");
}

/// The end of the value text starting at `at`; `inFlow`: inside a flow
/// collection (where ",", "]" and "}" end a plain scalar).
size_t ValueEnd(const std::string& s, size_t at, bool inFlow) {
  if (at >= s.size()) return at;
  char c = s[at];
  if (c == '[' || c == '{') return FlowEnd(s, at);
  if (c == '\'') {
    for (size_t i = at + 1; i < s.size(); ++i)
      if (s[i] == '\'') {
        // The same doubling rule as in FlowEnd: 'it''s' is one value, ending after its last quote.
        if (i + 1 < s.size() && s[i + 1] == '\'')
          ++i;
        else
          return i + 1;
      }
    throw std::runtime_error("unterminated quoted value");
  }
  if (c == '"') {
    for (size_t i = at + 1; i < s.size(); ++i) {
      // The character after a backslash is skipped unseen, so an escaped quote does not end the
      // value.
      if (s[i] == '\\') {
        ++i;
        continue;
      }
      if (s[i] == '"') return i + 1;
    }
    throw std::runtime_error("unterminated quoted value");
  }
  // These characters introduce forms whose extent this scan does not work out. Throwing leaves the
  // caller with no result at all rather than a half-patched text.
  if (c == '|' || c == '>' || c == '*' || c == '&' || c == '!')
    throw std::runtime_error("a block scalar, tag or alias cannot be edited");
  size_t i = at;
  while (i < s.size() && s[i] != '\n') {
    // A '#' opens a comment only after a blank. For "a#b  # note" the loop stops at the second
    // '#', and the blanks before it are then given back, so the value is "a#b" and the comment
    // keeps its spacing.
    if (s[i] == '#' && (s[i - 1] == ' ' || s[i - 1] == '\t')) break;
    if (inFlow && (s[i] == ',' || s[i] == ']' || s[i] == '}')) break;
    ++i;
  }
  while (i > at && (s[i - 1] == ' ' || s[i - 1] == '\t')) --i;
  return i;
}

bool PlainSafe(const std::string& t) {
  // An empty plain scalar would read back as null, so an empty text is written as ''.
  if (t.empty()) return false;
  for (char c : t)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' ||
          c == '+' || c == '-' || c == '*' || c == '/'))
      return false;
  // Words that YAML reads as something other than text.
  static const char* const kSpecial[] = {
      "true", "false", "yes",  "no", "on", "off", "null",
      "True", "False", "Yes",  "No", "On", "Off", "Null",
      "TRUE", "FALSE", "NULL", "y",  "n"};
  for (const char* w : kSpecial)
    if (t == w) return false;
  // These characters are harmless further in, as in "1e-3", but at the front a '*' reads as an
  // alias and a '-' can open a list item. So "-3" is written with quotes.
  return t[0] != '-' && t[0] != '.' && t[0] != '*';
}

// The style is judged from the source character at the node's position, and it decides how new
// entries are written.
bool IsFlowAt(const std::string& s, size_t at) {
  return at < s.size() && s[at] == '{';
}

}  // namespace

std::string YamlScalar(const std::string& text) {
  if (PlainSafe(text)) return text;
  std::string out = "'";
  for (char c : text) {
    // Within single quotes only the quote itself needs escaping, by doubling: "it's" becomes
    // 'it''s'.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string PatchBlockParams(
    const std::string& yaml, const std::string& blockId,
    const std::vector<std::pair<std::string, std::string>>& texts) {
  // The tree only supplies structure and positions. The result is built from the original text,
  // which is what keeps comments and layout.
  YamlNode root = diagram::ReadYaml(yaml);
  const YamlNode* blocks = root.IsMap() ? root.Find("blocks") : nullptr;
  const YamlNode* block = nullptr;
  // Items that are not maps or have no id are passed over. The search does not stop at a match, so
  // with a repeated id the last block is the one patched.
  if (blocks && blocks->IsSequence())
    for (const YamlNode& b : blocks->items)
      if (b.IsMap() && b.Find("id") && b.Find("id")->value == blockId)
        block = &b;
  if (!block) throw std::runtime_error("no block " + blockId + " in the file");
  Lines lines(yaml);

  // Edits as (offset, length, text), applied from the end of the file.
  struct Edit {
    // Offsets refer to the unchanged input for every edit. A length of 0 is a pure insertion.
    size_t at, length;
    std::string text;
  };
  std::vector<Edit> edits;
  std::vector<std::pair<std::string, std::string>> missing;
  const YamlNode* params = block->Find("params");
  // In a flow map ',' and '}' end a plain value; in a block map they are part of it.
  bool paramsFlow =
      params && params->IsMap() && IsFlowAt(yaml, lines.Offset(params->pos));
  for (const auto& [name, text] : texts) {
    const YamlNode* value = nullptr;
    const YamlNode* key = nullptr;
    if (params && params->IsMap())
      for (const auto& [k, v] : params->entries)
        if (k.value == name) key = &k, value = &v;
    if (!value) {
      // Absent parameters are gathered so that one insertion can add them all, with the separators
      // worked out together.
      missing.push_back({name, text});
      continue;
    }
    if (value->kind == YamlNode::Kind::Null) {
      // "KEY:" with nothing after it: the value goes after the colon.
      size_t at = lines.Offset(key->pos);
      size_t colon = yaml.find(':', at);
      if (colon == std::string::npos) throw std::runtime_error("bad entry");
      edits.push_back({colon + 1, 0, " " + YamlScalar(text)});
      continue;
    }
    size_t at = lines.Offset(value->pos);
    // Stepping back makes the edit cover the opening quote too; otherwise the old quote would stay
    // in front of the new scalar.
    if (!value->plain && value->IsScalar() && at > 0 &&
        (yaml[at] != '\'' && yaml[at] != '"') &&
        (yaml[at - 1] == '\'' || yaml[at - 1] == '"'))
      --at;  // positions of quoted scalars may point past the quote
    size_t end = ValueEnd(yaml, at, paramsFlow);
    edits.push_back({at, end - at, YamlScalar(text)});
  }
  if (!missing.empty()) {
    std::string entries;
    if (params && params->IsMap() && paramsFlow) {
      size_t open = lines.Offset(params->pos);
      // FlowEnd points past the brace, so this is the brace itself. Adding b to "{a: 1}" inserts
      // ", b: 2" there, while "{}" gets "b: 2" without a comma.
      size_t close = FlowEnd(yaml, open) - 1;
      for (const auto& [name, text] : missing)
        entries += (entries.empty() && params->entries.empty() ? "" : ", ") +
                   name + ": " + YamlScalar(text);
      edits.push_back({close, 0, entries});
    } else if (params && params->IsMap() && !params->entries.empty()) {
      // A block mapping: new lines before its first key, same indentation.
      SourcePos first = params->entries.front().key.pos;
      size_t lineStart = lines.Offset({first.line, 1});
      // Columns count from 1, so a first key in column 7 gives six spaces. All keys of a block
      // mapping must share one indentation.
      std::string indent(first.column - 1, ' ');
      for (const auto& [name, text] : missing)
        entries += indent + name + ": " + YamlScalar(text) + "\n";
      edits.push_back({lineStart, 0, entries});
    } else if (!params || params->kind == YamlNode::Kind::Null) {
      std::string map;
      for (const auto& [name, text] : missing)
        map += (map.empty() ? "" : ", ") + name + ": " + YamlScalar(text);
      size_t blockAt = lines.Offset(block->pos);
      if (params) {  // "params:" with nothing after it
        const YamlNode* key = nullptr;
        for (const auto& [k, v] : block->entries)
          if (k.value == "params") key = &k;
        size_t colon = yaml.find(':', lines.Offset(key->pos));
        edits.push_back({colon + 1, 0, " {" + map + "}"});
      } else if (IsFlowAt(yaml, blockAt)) {
        // The leading comma is unconditional because the block was found by its id and so has at
        // least one entry.
        size_t close = FlowEnd(yaml, blockAt) - 1;
        edits.push_back({close, 0, ", params: {" + map + "}"});
      } else {
        // After the line of the block's last key, with its indentation.
        SourcePos last = block->entries.back().key.pos;
        const YamlNode& lastValue = block->entries.back().value;
        size_t valueAt = lines.Offset(lastValue.pos);
        size_t end = ValueEnd(yaml, valueAt, false);
        size_t eol = yaml.find('\n', end);
        // On a last line without a newline the insertion goes at the end of the text; the inserted
        // text brings its own newline in front.
        if (eol == std::string::npos) eol = yaml.size();
        std::string indent(last.column - 1, ' ');
        edits.push_back({eol, 0, "\n" + indent + "params: {" + map + "}"});
      }
    } else {
      // Reached when params holds a scalar or a list, for example, where there is no map to add an
      // entry to.
      throw std::runtime_error("block " + blockId +
                               ": params is not a mapping");
    }
  }
  // Working from the back, a replacement changes only text behind the offsets still to come. If a
  // value at 10 grew by 3 first, an edit meant for 40 would land 3 bytes early.
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.at > b.at; });
  std::string out = yaml;
  for (const Edit& e : edits) out.replace(e.at, e.length, e.text);
  return out;
}

}  // namespace zol::edit
