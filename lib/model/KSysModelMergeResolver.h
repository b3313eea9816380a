//===- KSysModelMergeResolver.h - The model's merge policy ------*- C++ -*-===//
//
// Option bits:
//   1  do not check that `_TSTEP` values agree
//   2  do not check that `_BSFRQ` values agree
//   4  check neither, and accept differing texts
//   8  accept differing texts, the later one wins (default)
//   16 keep the value already in the set instead of the later one
// A disagreement throws the model error naming the two nodes involved.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>

#include "model/KMergeResolver.h"

class KBaseSysNode;

class KSysModelMergeResolver : public KMergeResolver {
 public:
  static constexpr uint32_t kNoTimeStepCheck = 1;
  static constexpr uint32_t kNoCenterFrequencyCheck = 2;
  static constexpr uint32_t kNoChecks = 4;
  static constexpr uint32_t kAcceptTexts = 8;
  static constexpr uint32_t kKeepFirst = 16;

  bool ResolveValues(const char* name, const double* orig, int32_t nOrig,
                     const double* merged, int32_t nMerged, const double** out,
                     int32_t* nOut) override;
  bool ResolveString(const char* name, const char* orig, const char* merged,
                     const char** out) override;
  ~KSysModelMergeResolver() override;
  virtual void Reset();
  /// The node whose properties are being merged; the first one given
  /// after Reset is remembered as the first node.
  virtual void SetCurrentNode(KBaseSysNode* node);
  /// ReportMismatch with a and b written by "%lg"; throws `message` when an
  /// override of ReportMismatch returns.
  virtual void ReportValueMismatch(const char* message, double a, double b);
  /// Throws `message` (or "Propagated property mismatch") with the node
  /// part ": node <current>=<merged>, node <first>=<orig>" when two
  /// different nodes are involved. The merge ends with an error even when
  /// an override returns.
  virtual void ReportMismatch(const char* message, const char* origText,
                              const char* mergedText);

  uint32_t Options() const { return m_options; }
  void SetOptions(uint32_t options) { m_options = options; }
  KBaseSysNode* CurrentNode() const { return m_currentNode; }
  KBaseSysNode* FirstNode() const { return m_firstNode; }

 private:
  uint32_t m_options = kAcceptTexts;
  KBaseSysNode* m_currentNode = nullptr;
  KBaseSysNode* m_firstNode = nullptr;
};
