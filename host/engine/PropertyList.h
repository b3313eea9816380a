//===- PropertyList.h - One property list of a connection end ---*- C++ -*-===//
//
// Internal to the engine; owned by the run (see RunOwned.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zol::engine {

/// One property list of a connection end.
struct PropertyList {
  struct Entry {
    std::string name;
    std::vector<double> values;
  };
  std::vector<Entry> entries;
  bool complete = false;

  void Clear() {
    entries.clear();
    complete = false;
  }
  void Set(const char* name, const double* values, int32_t count);
  const Entry* Find(const char* name) const;
};

}  // namespace zol::engine
