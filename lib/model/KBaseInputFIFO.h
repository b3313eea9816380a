//===- KBaseInputFIFO.h - An input read one sample at a time ----*- C++ -*-===//
#pragma once

#include <vector>

#include "model/KInputSysNode.h"

class KBaseInputFIFO : public KInputSysNode {
 public:
  using KInputSysNode::KInputSysNode;
  ~KBaseInputFIFO() override;

  /// Also requests FIFO buffering without guard samples.
  bool Attach(KSystemModel* model, IKSysDataNode* dataNode) override;

  /// Samples waiting.
  int32_t AvailableCount() const {
    int32_t n = 0;
    if (!m_port || m_port->GetAvailableCount(&n) < 0) return 0;
    return n;
  }
  /// Takes the oldest waiting sample (ValuesPerSample doubles into
  /// `sample`); false when none is waiting.
  bool Read(void* sample) {
    if (!m_port || m_port->Advance() != 0) return false;
    return m_port->GetSample(static_cast<double*>(sample), 0) == 0;
  }
  /// Takes up to `maxCount` waiting samples, oldest first, into `out`
  /// (ValuesPerSample doubles each); returns how many. One host call when
  /// the host reads in bulk, else one Read per sample.
  int32_t Read(double* out, int32_t maxCount);
  /// As Read, but `samples` points at the samples taken: in the host's
  /// storage when it reads in place, else in a buffer of this node. Valid
  /// until the next read or until new samples arrive.
  int32_t View(const double*& samples, int32_t maxCount);

 private:
  std::vector<double> m_viewBuffer;
};
