//===- PointSelection.h - Which sweep points a run computes -----*- C++ -*-===//
//
// Sweep points are numbered from 0 in sweep order (the last sweep varies
// fastest). A selection is a list of numbers and ranges, "0-9", "3,7,12-15",
// or a shard "I/K": shard I of K (I from 0 to K-1) takes every K-th point
// from point I, so that cheap and expensive points spread over the shards.
//
//   auto s = PointSelection::Parse("3/8", &error);   // nullopt on bad text
//   std::vector<int> pts = s->Resolve(20, &error);   // {3, 11, 19}
//
//===----------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zol::parallel {

class PointSelection {
 public:
  /// Every point.
  PointSelection() = default;
  static std::optional<PointSelection> Parse(const std::string& text,
                                             std::string* error);
  /// The selected points of a sweep of `points`, in order; empty with
  /// `error` set when a number lies outside the sweep.
  std::vector<int> Resolve(int points, std::string* error) const;
  const std::string& Text() const { return m_text; }
  bool All() const { return m_text.empty(); }

 private:
  std::string m_text;
  int m_shard = -1, m_shards = 0;
  std::vector<std::pair<int, int>> m_ranges;  // inclusive
};

/// "0-3, 7, 9-10": a sorted list of points as ranges.
std::string PointListText(const std::vector<int>& points);

}  // namespace zol::parallel
