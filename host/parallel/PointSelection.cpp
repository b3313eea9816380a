//===- PointSelection.cpp - Which sweep points a run computes -------------===//
#include "parallel/PointSelection.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace zol::parallel {
namespace {

/// A non-negative decimal number filling all of `s`.
std::optional<int> Number(const std::string& s) {
  // Nine digits at most keep the value at or below 999999999, which fits an int, so std::stoi
  // cannot throw here.
  if (s.empty() || s.size() > 9) return std::nullopt;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return std::stoi(s);
}

// Strips spaces only, not tabs. Text of nothing but spaces gives "", which Number then refuses.
std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

std::optional<PointSelection> PointSelection::Parse(const std::string& text,
                                                    std::string* error) {
  PointSelection s;
  s.m_text = text;
  auto fail = [&](const std::string& why) {
    *error = "--points " + text + ": " + why;
    return std::nullopt;
  };
  if (size_t slash = text.find('/'); slash != std::string::npos) {
    auto i = Number(Trimmed(text.substr(0, slash)));
    auto k = Number(Trimmed(text.substr(slash + 1)));
    if (!i || !k) return fail("a shard is I/K, e.g. 3/8 (shard 3 of 8)");
    if (*k == 0) return fail("K, the number of shards, must be 1 or more");
    if (*i >= *k) return fail("shards are numbered from 0 to K-1");
    s.m_shard = *i;
    s.m_shards = *k;
    return s;
  }
  size_t at = 0;
  // The bound is inclusive so that empty text or a trailing comma still yields an empty item,
  // which is refused. For "0-3,7" (5 characters) the items start at 0 and 4; then at becomes 6 and
  // the loop ends.
  while (at <= text.size()) {
    size_t comma = std::min(text.find(',', at), text.size());
    std::string item = Trimmed(text.substr(at, comma - at));
    size_t dash = item.find('-');
    std::optional<int> lo, hi;
    // A single number becomes a range with equal ends. "-3" leaves nothing before the dash, so it
    // is refused as well.
    if (dash == std::string::npos) {
      lo = hi = Number(item);
    } else {
      lo = Number(Trimmed(item.substr(0, dash)));
      hi = Number(Trimmed(item.substr(dash + 1)));
    }
    if (!lo || !hi)
      return fail(
          "give point numbers from 0 and ranges, e.g. 0-9 or 0,4,8-11, or a "
          "shard I/K");
    if (*lo > *hi) return fail("the range " + item + " runs backwards");
    s.m_ranges.emplace_back(*lo, *hi);
    at = comma + 1;
  }
  return s;
}

std::vector<int> PointSelection::Resolve(int points, std::string* error) const {
  std::vector<int> out;
  if (All()) {
    for (int k = 0; k < points; ++k) out.push_back(k);
    return out;
  }
  if (m_shards > 0) {
    // A shard whose number is not below the sweep size, such as 5/8 of 4 points, selects nothing,
    // and that is no error.
    for (int k = m_shard; k < points; k += m_shards) out.push_back(k);
    return out;
  }
  for (const auto& [lo, hi] : m_ranges) {
    // Testing the upper end is enough, because Parse refuses ranges with lo above hi.
    if (hi >= points) {
      *error = "--points " + m_text + ": the sweep has " +
               std::to_string(points) + " point" + (points == 1 ? "" : "s") +
               " (0-" + std::to_string(points - 1) + ")";
      return {};
    }
    for (int k = lo; k <= hi; ++k) out.push_back(k);
  }
  // Ranges may overlap or come in any order: "4-6,5" collects 4, 5, 6, 5 and leaves 4, 5, 6.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string PointListText(const std::vector<int>& points) {
  std::string s;
  for (size_t i = 0; i < points.size();) {
    // j moves to the last of a run of consecutive points. For {0, 1, 2, 7} the first pass writes
    // "0-2" and the second starts at index 3 and adds ", 7".
    size_t j = i;
    while (j + 1 < points.size() && points[j + 1] == points[j] + 1) ++j;
    if (!s.empty()) s += ", ";
    s += std::to_string(points[i]);
    if (j > i) s += "-" + std::to_string(points[j]);
    i = j + 1;
  }
  return s;
}

}  // namespace zol::parallel
