//===- Catalogue.cpp ------------------------------------------------------===//
#include "cli/Catalogue.h"

#include <algorithm>
#include <cwctype>

#include "factory/ele_fact/ElementFactory.h"
#include "plugin/Plugin.h"
#include "zol/platform/text.h"

namespace zol::cli {

// Reads the block library's records into views and ranks catalogue names by their likeness to a
// mistyped one. ReadCatalogue supplies the list that CloseMatches later scores, by edit distance
// on upper-cased names with a bonus for names that contain the key. Text stays wide in here and is
// turned into UTF-8 for output.
std::string Narrow(const std::wstring& w) { return platform::ToUtf8(w); }

std::vector<host::RecordView> ReadCatalogue() {
  // Declared first so that the library stays loaded while the records below are read; it goes away
  // when the function returns, and callers keep only the views.
  host::Plugin plugin;
  std::vector<host::RecordView> views;
  for (IKElementRecord* rec : factory::Records()) {
    views.push_back(host::ReadRecord(rec));
    views.back().available = host::IsAvailable(rec);
  }
  return views;
}

namespace {
std::wstring Upper(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// Counts the insertions, deletions and substitutions that turn a into b, keeping two rows of the
// usual table. "BAR" to "BER" gives 1; with an empty a the result is the length of b.
size_t EditDistance(const std::wstring& a, const std::wstring& b) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j)
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1,
                         prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    // The finished row becomes prev for the next letter, which is also why the result is read from
    // prev after the loop.
    std::swap(prev, cur);
  }
  return prev[b.size()];
}
}  // namespace

std::vector<std::wstring> CloseMatches(
    const std::wstring& name, const std::vector<host::RecordView>& all) {
  std::wstring key = Upper(name);
  std::vector<std::pair<size_t, std::wstring>> scored;
  for (const auto& r : all) {
    std::wstring n = Upper(r.name);
    size_t d = EditDistance(key, n);
    // A key of one letter would be contained in a great many names, so containment counts from two
    // letters on.
    bool contains = key.size() >= 2 && n.find(key) != std::wstring::npos;
    if (d <= 2 || contains)
      scored.emplace_back(contains ? std::min<size_t>(d, 1) : d, r.name);
  }
  // Containing names score 1 at most: "BE" is 4 edits from "BERXYZ" but ranks with the
  // single-letter typos. The stable sort keeps equal scores in catalogue order.
  std::stable_sort(
      scored.begin(), scored.end(),
      [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::wstring> out;
  for (auto& [d, n] : scored) out.push_back(n);
  return out;
}

}  // namespace zol::cli
