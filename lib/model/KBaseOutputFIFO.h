//===- KBaseOutputFIFO.h - An output written one sample at a time -*- C++
//-*-===//
#pragma once

#include "model/KOutputSysNode.h"

class KBaseOutputFIFO : public KOutputSysNode {
 public:
  using KOutputSysNode::KOutputSysNode;
  ~KBaseOutputFIFO() override;

  /// Also requests FIFO buffering.
  bool Attach(KSystemModel* model, IKSysDataNode* dataNode) override;

  /// Writes one sample (ValuesPerSample doubles); false when the output is
  /// full (the sample is dropped).
  bool Write(const void* sample) {
    if (!m_port || m_port->IsFull() != 0) return false;
    return m_port->Put(static_cast<const double*>(sample), 0) == 0;
  }
  /// Writes `count` samples (ValuesPerSample doubles each) in order;
  /// returns how many the output took (the rest is dropped). One host call
  /// when the host writes in bulk, else one Write per sample.
  int32_t Write(const double* samples, int32_t count);
};
