//===- KBaseOutputBlock.h - An output written a block per pass --*- C++ -*-===//
#pragma once

#include "model/KOutputSysNode.h"

class KBaseOutputBlock : public KOutputSysNode {
 public:
  using KOutputSysNode::KOutputSysNode;
  ~KBaseOutputBlock() override;

  /// Block buffering of `samplesPerPass` samples with guards; a refusal
  /// throws "Could not setup block buffering for output node".
  void SetupBlockBuffering(int32_t samplesPerPass, int32_t pastGuard = 0,
                           int32_t futureGuard = 0);
  /// This pass's buffer (samplesPerPass x ValuesPerSample doubles), null
  /// on failure. Valid until AdvanceBlockOutputs.
  double* BlockBuffer() {
    double* block = nullptr;
    if (!m_port || m_port->GetBlock(&block) != 0) return nullptr;
    return block;
  }
};
