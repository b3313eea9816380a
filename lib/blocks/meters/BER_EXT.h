//===- BER_EXT.h - Bit error rate meter, external reference -----*- C++ -*-===//
//
// Compares input A (the received data) with input B (the reference) pair by
// pair. Unless IGNR is given, each input is first aligned by its own
// signal delay: _SDLY / _TSTEP samples are dropped from A and from B before
// counting starts.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <vector>

#include "blocks/meters/DigitalErrorCounterBase.h"
#include "model/KInputFIFO.h"

namespace zol::blocks {

class BER_EXT : public DigitalErrorCounterBase {
 public:
  BER_EXT();
  ~BER_EXT() override;

  bool CompareNext(bool ignoring, int32_t& errors, int32_t& count) override {
    if (m_next == m_ready) return false;
    double a = m_bufA[m_next];
    double b = m_bufB[m_next];
    ++m_next;
    if (!ignoring) CompareSample(a, b, errors, count);
    return true;
  }
  /// Drops every sample waiting on A and on B.
  void DiscardInput() override;

  int32_t DelayA() const { return m_delayA; }
  int32_t DelayB() const { return m_delayB; }

 protected:
  const int32_t* GetParamMap() const override;
  KBaseSysNode* GetPrimaryInput() override { return &m_inA; }
  /// The raw IGNR value (0x7FFFFFFF when empty).
  virtual int32_t GetIgnoreParam();
  bool OnForwardProperties(KPropertySet& set) override;
  void OnStartSimulation() override;
  void OnInitParameters() override;
  bool OnSimulationPass() override;

  /// Alignment, then every pair available this pass appended to the pair
  /// buffers (pairs not consumed stay buffered for the next pass). False
  /// when nothing can be counted this pass.
  bool PreparePass();
  size_t Buffered() const { return m_ready - m_next; }

  KInputFIFO<double> m_inA{0, m_firstNode};
  KInputFIFO<double> m_inB{1, m_firstNode};
  std::vector<double> m_bufA;
  std::vector<double> m_bufB;
  size_t m_next = 0;
  size_t m_ready = 0;

 private:
  int32_t m_delayA = 0;
  int32_t m_delayB = 0;
};

}  // namespace zol::blocks
