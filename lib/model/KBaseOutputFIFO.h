//===- KBaseOutputFIFO.h - An output written one sample at a time -*- C++
//-*-===//
#pragma once

#include <vector>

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
  /// Room for `count` samples (ValuesPerSample doubles each, contents
  /// unspecified) that Commit then writes: inside the host where it writes
  /// in place (no copy), else in a buffer of this node. Valid until the
  /// next write; null when there is no port.
  double* Reserve(int32_t count);
  /// Writes the first `count` samples of the room Reserve gave, as Write.
  int32_t Commit(int32_t count) { return Write(m_reserved, count); }

 private:
  double* m_reserved = nullptr;
  std::vector<double> m_reserveBuffer;  // Reserve on a host without slot 9
};
