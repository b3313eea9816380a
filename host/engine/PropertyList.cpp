//===- PropertyList.cpp - One property list of a connection end -----------===//
#include "engine/PropertyList.h"

namespace zol::engine {

// Stores named value lists, one entry per name, for Find to look up; setting a name again replaces
// its values.
void PropertyList::Set(const char* name, const double* values, int32_t count) {
  // A null name ends the list: it sets complete and stores nothing.
  if (!name) {
    complete = true;
    return;
  }
  std::vector<double> v;
  if (values && count > 0) v.assign(values, values + count);
  for (Entry& e : entries)
    if (e.name == name) {
      e.values = std::move(v);
      return;
    }
  entries.push_back({name, std::move(v)});
}

const PropertyList::Entry* PropertyList::Find(const char* name) const {
  for (const Entry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

}  // namespace zol::engine
