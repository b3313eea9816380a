//===- PointRecord.cpp - Merging the results of sweep points --------------===//
#include <algorithm>

#include "engine/Simulator.h"

namespace zol::engine {

// Merges one sweep point's registers into the collected ones, matching registers by id and data
// sets by index. Sets stay sorted by index, so records may arrive in any order.
void MergePointRecord(std::vector<RegisterData>& registers,
                      const PointRecord& record) {
  for (const RegisterData& from : record.registers) {
    auto into =
        std::find_if(registers.begin(), registers.end(),
                     [&](const RegisterData& r) { return r.id == from.id; });
    if (into == registers.end()) {
      RegisterData r = from;
      // Only the header fields are copied here; the loop below inserts the sets.
      r.sets.clear();
      registers.push_back(std::move(r));
      into = registers.end() - 1;
    }
    into->format = from.format;
    into->unitKind = from.unitKind;
    for (const RegisterData::DataSet& set : from.sets) {
      auto at = std::lower_bound(
          into->sets.begin(), into->sets.end(), set.index,
          [](const RegisterData::DataSet& s, int i) { return s.index < i; });
      // An equal index replaces the whole set, so merging a record twice adds no duplicates.
      if (at != into->sets.end() && at->index == set.index)
        *at = set;
      else
        into->sets.insert(at, set);
    }
  }
}

}  // namespace zol::engine
