//===- ParamText.cpp - Parameter texts as the pages read and write them ---===//
#include "pages/ParamText.h"

#include "util/StringUtil.h"

namespace zol::pages {

// Converts between parameter texts and the values that pages edit. kEmptyInt marks a missing value
// both ways: it is written as empty text, and unreadable or out-of-range input becomes it.
// ParseIntVector keeps the item texts beside the numbers, so that IntVectorText can write back an
// item that is not an integer.
std::string IntText(int32_t value) {
  return value == kEmptyInt ? std::string() : std::to_string(value);
}

int32_t ParseInt(const std::string& text) {
  long v = 0;
  if (!util::ParseLong(text.c_str(), v) || v > 2147483647L ||
      v < -2147483647L - 1)
    return kEmptyInt;
  return static_cast<int32_t>(v);
}

IntVector ParseIntVector(const std::string& text) {
  IntVector out;
  util::SplitList(text, false, out.items);
  for (const std::string& item : out.items)
    out.values.push_back(ParseInt(item));
  return out;
}

std::string IntVectorText(const std::vector<int32_t>& values,
                          const std::vector<std::string>& old) {
  size_t n = values.size();
  while (n > 0 && values[n - 1] == kEmptyInt) --n;
  // For values 5, empty, 7, empty and old items "5", "x", "7", the last entry is dropped and the
  // result is {5,x,7}; without old items it is {5,0,7}.
  auto item = [&](size_t i) {
    if (values[i] != kEmptyInt) return std::to_string(values[i]);
    if (i < old.size() && !old[i].empty()) return old[i];
    return std::string("0");
  };
  if (n == 0) return "";
  if (n == 1) return item(0);
  std::string text = "{";
  for (size_t i = 0; i < n; ++i) text += (i ? "," : "") + item(i);
  return text + "}";
}

std::string NameListText(const std::vector<std::string>& names) {
  std::string text = "\"";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) text += ',';
    for (char c : names[i]) {
      if (c == ',')
        text += "\\,";
      else if (c == '"')
        text += '\'';
      else
        text += c;
    }
  }
  return text + "\"";
}

std::vector<std::string> ParseNameList(const std::string& text) {
  std::vector<std::string> names;
  util::SplitList(text, true, names);
  return names;
}

std::string Unquoted(const std::string& text) {
  std::string t = text;
  util::Trim(t);
  // Each end is tested separately, so an unpaired quote is removed too; blanks inside the quotes
  // stay, as trimming came first.
  if (!t.empty() && t.front() == '"') t.erase(0, 1);
  if (!t.empty() && t.back() == '"') t.pop_back();
  return t;
}

}  // namespace zol::pages
