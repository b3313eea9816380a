//===- ChoiceTexts.cpp ----------------------------------------------------===//
#include "diagram/ChoiceTexts.h"

#include <cctype>
#include <iterator>

#include "datafile/KOutputStream.h"
#include "zol/platform/text.h"

namespace zol::diagram {
namespace {

/// `text` without surrounding spaces and one pair of quotes, in lower case.
std::string Folded(const std::string& text) {
  // With no character left to keep, `a` is npos and must not reach substr.
  auto trim = [](std::string s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  std::string s = trim(text);
  // The size test keeps a lone quote from counting as a pair. The inside is trimmed again, so "'
  // Append '" folds to "append".
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') &&
      s.back() == s.front())
    s = trim(s.substr(1, s.size() - 2));
  // tolower is undefined for negative values, which non-ASCII UTF-8 bytes have where char is
  // signed; hence the cast.
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<ChoiceText> RecordChoices(const host::ParamView& param) {
  std::vector<ChoiceText> out;
  for (size_t c = 0; c < param.choices.size(); ++c)
    out.push_back({static_cast<int>(c), platform::ToUtf8(param.choices[c])});
  return out;
}

// The result points into `record` and is valid only as long as its params are.
const host::ParamView* FindParam(const host::RecordView& record,
                                 const wchar_t* name) {
  for (const auto& p : record.params)
    if (p.name == name) return &p;
  return nullptr;
}

/// WRTOPT's number as the diagram gives it (its default otherwise); -1 when
/// an expression gives it.
int WriteOption(const host::ParamView& wrtopt,
                const std::vector<BlockParam>& given) {
  std::string text = platform::ToUtf8(wrtopt.defaultText);
  // No break: if WRTOPT is given twice, the last one counts.
  for (const BlockParam& g : given)
    if (g.name == "WRTOPT") text = g.text;
  // The record's own texts are tried before the bare digits. Text that is neither, say "mode+1",
  // gives -1, which makes ChoiceTexts accept both modes' texts.
  const int named = FindChoice(RecordChoices(wrtopt), text);
  if (named >= 0) return named;
  const std::string t = Folded(text);
  if (t == "0" || t == "1") return t[0] - '0';
  return -1;
}

}  // namespace

std::vector<ChoiceText> ChoiceTexts(const host::RecordView& record,
                                    const host::ParamView& param,
                                    const std::vector<BlockParam>& given) {
  std::vector<ChoiceText> choices = RecordChoices(param);
  const host::ParamView* wrtopt = FindParam(record, L"WRTOPT");
  // Only EXISTS in a record that also has WRTOPT depends on the mode; other parameters take the
  // record's list as it is.
  if (param.name != L"EXISTS" || !wrtopt) return choices;
  // The record's texts are those of a disk file (WRTOPT 1).
  std::vector<ChoiceText> tree;
  for (size_t c = 0; c < std::size(kProjectExistsTexts); ++c)
    tree.push_back({static_cast<int>(c), kProjectExistsTexts[c]});
  switch (WriteOption(*wrtopt, given)) {
    case 0:
      return tree;
    case 1:
      return choices;
    default:
      // Known at run time only: a text of either mode, each standing for
      // one number.
      for (const ChoiceText& t : tree)
        if (FindChoice(choices, t.text) < 0) choices.push_back(t);
      return choices;
  }
}

int FindChoice(const std::vector<ChoiceText>& choices,
               const std::string& text) {
  // Both sides are folded, and the first match wins. Numbers get no special treatment: "1" is
  // found only if a choice has that text, so a caller handles digits itself, as WriteOption does.
  const std::string t = Folded(text);
  for (const ChoiceText& c : choices)
    if (Folded(c.text) == t) return c.index;
  return -1;
}

std::string ListChoices(const std::vector<ChoiceText>& choices) {
  std::string s;
  for (const ChoiceText& c : choices)
    s += (s.empty() ? "" : ", ") + std::to_string(c.index) + " \"" + c.text +
         "\"";
  return s;
}

}  // namespace zol::diagram
