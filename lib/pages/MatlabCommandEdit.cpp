//===- MatlabCommandEdit.cpp - Where the Add buttons put their text -------===//
#include "pages/MatlabCommandEdit.h"

#include <cctype>
#include <vector>

namespace zol::pages {

namespace {

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)); }

/// Top-level positions of the command: statement separators and the
/// assignment of each statement.
struct Statement {
  size_t start, end;  // [start, end): the text before the separator
  bool separated;     // a separator stands at `end`
};

/// A quote starts a text unless it follows a value (then "'" transposes).
bool StartsText(const std::string& s, size_t i) {
  if (s[i] == '"') return true;
  size_t j = i;
  while (j > 0 && IsBlank(s[j - 1])) --j;
  if (j == 0) return true;
  char p = s[j - 1];
  return !(IsNameChar(p) || p == ')' || p == ']' || p == '}' || p == '\'' ||
           p == '.');
}

/// Calls `top(i)` for every character at depth 0 outside texts.
template <class F>
void ForTopLevel(const std::string& s, size_t from, size_t to, F top) {
  int depth = 0;
  for (size_t i = from; i < to; ++i) {
    char c = s[i];
    if ((c == '\'' || c == '"') && StartsText(s, i)) {
      size_t j = i + 1;
      while (j < to) {
        if (s[j] == c) {
          if (j + 1 < to && s[j + 1] == c) {  // doubled quote
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      i = j;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    if (depth == 0) top(i);
  }
}

std::vector<Statement> Statements(const std::string& s) {
  std::vector<Statement> out;
  size_t start = 0;
  ForTopLevel(s, 0, s.size(), [&](size_t i) {
    if (s[i] == ';' || s[i] == ',') {
      out.push_back({start, i, true});
      start = i + 1;
    }
  });
  out.push_back({start, s.size(), false});
  return out;
}

/// The top-level "=" of [from, to) that assigns (not ==, <=, >=, ~=), or
/// npos.
size_t Assignment(const std::string& s, size_t from, size_t to) {
  size_t found = std::string::npos;
  ForTopLevel(s, from, to, [&](size_t i) {
    if (found != std::string::npos || s[i] != '=') return;
    char before = i > from ? s[i - 1] : ' ';
    char after = i + 1 < to ? s[i + 1] : ' ';
    if (after == '=' || before == '=' || before == '<' || before == '>' ||
        before == '~')
      return;
    found = i;
  });
  return found;
}

bool OnlyBlanks(const std::string& s, size_t from, size_t to) {
  for (size_t i = from; i < to && i < s.size(); ++i)
    if (!IsBlank(s[i])) return false;
  return true;
}

}  // namespace

TextEdit InsertAtSelection(const std::string& command, size_t selStart,
                           size_t selEnd, const std::string& token) {
  selEnd = std::min(selEnd, command.size());
  selStart = std::min(selStart, selEnd);
  TextEdit e{selStart, selEnd, token};
  if (selStart > 0 && IsNameChar(command[selStart - 1])) e.text = "," + e.text;
  if (selEnd < command.size() && IsNameChar(command[selEnd])) e.text += ",";
  return e;
}

TextEdit InsertOutputName(const std::string& command, size_t selStart,
                          size_t selEnd, const std::string& name) {
  const std::string& s = command;
  selEnd = std::min(selEnd, s.size());
  selStart = std::min(selStart, selEnd);
  std::vector<Statement> statements = Statements(s);
  const Statement* st = &statements.back();
  for (const Statement& x : statements)
    if (selStart >= x.start && selStart <= x.end) {
      st = &x;
      break;
    }
  size_t cs = st->start, ce = st->end;
  while (cs < ce && IsBlank(s[cs])) ++cs;
  while (ce > cs && IsBlank(s[ce - 1])) --ce;

  // An empty statement: the name starts it.
  if (cs == ce) {
    std::string text = name + "=";
    if (!OnlyBlanks(s, selEnd, s.size()) && !st->separated) text += ";";
    return {selStart, selEnd, text};
  }
  // At or after the end of the statement: a new statement follows it.
  if (selStart >= ce) {
    if (st->separated) {
      size_t at = st->end + 1;
      std::string text = name + "=";
      if (!OnlyBlanks(s, at, s.size())) text += ";";
      return {at, at, text};
    }
    return {selStart, selStart, ";" + name + "="};
  }
  size_t eq = Assignment(s, cs, ce);
  // No assignment: the statement becomes the right-hand side.
  if (eq == std::string::npos) return {cs, cs, name + "="};

  size_t ls = cs, le = eq;
  while (le > ls && IsBlank(s[le - 1])) --le;
  if (ls < le && s[ls] == '[') {
    // A bracketed list: add the name at the element nearest the selection.
    size_t close = le - 1;
    if (s[close] != ']') close = le;
    if (selStart <= ls + 1) {
      bool empty = OnlyBlanks(s, ls + 1, close);
      return {ls + 1, ls + 1, empty ? name : name + ","};
    }
    size_t at = close;
    if (selStart < close) {
      at = selStart;
      while (at < close && s[at] != ',') ++at;
    }
    bool empty = OnlyBlanks(s, ls + 1, close);
    return {at, at, empty ? name : "," + name};
  }
  std::string lhs = s.substr(ls, le - ls);
  if (selStart <= ls && selEnd >= le && selEnd > selStart)
    return {ls, le, name};
  if (selStart <= ls) return {ls, le, "[" + name + "," + lhs + "]"};
  return {ls, le, "[" + lhs + "," + name + "]"};
}

}  // namespace zol::pages
