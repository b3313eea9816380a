//===- KMergeResolver.h - The merge policy of property sets -----*- C++ -*-===//
#pragma once

#include <cstdint>

/// Decides what a merge does when a property already exists in a set.
class KMergeResolver {
 public:
  /// out/nOut receive the value to store; false keeps the set's value.
  virtual bool ResolveValues(const char* name, const double* orig,
                             int32_t nOrig, const double* merged,
                             int32_t nMerged, const double** out,
                             int32_t* nOut) = 0;
  /// out receives the text to store; false keeps the set's text.
  virtual bool ResolveString(const char* name, const char* orig,
                             const char* merged, const char** out) = 0;
  virtual ~KMergeResolver() = default;
};
