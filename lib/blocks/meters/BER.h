//===- BER.h - Bit error rate meter, internal reference ---------*- C++ -*-===//
//
// Compares its single input with the symbols that the digital source
// upstream hands over through its data queue ("_QUE.DSRC"). A positive
// DLY drops that many received samples first (the received signal lags
// the reference); a negative DLY drops reference values instead.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>

#include "blocks/meters/DigitalErrorCounterBase.h"
#include "model/KInputFIFO.h"
#include "model/KSysQueueSubscriber.h"

namespace zol::blocks {

class BER : public DigitalErrorCounterBase {
 public:
  BER();
  ~BER() override;

  bool CompareNext(bool ignoring, int32_t& errors, int32_t& count) override {
    if (m_next == m_ready) return false;
    double a = m_receivedData[m_next];
    double b = m_sentData[m_next];
    ++m_next;
    if (!ignoring) CompareSample(a, b, errors, count);
    return true;
  }
  /// Drops the waiting input and, to keep both streams in step, the
  /// waiting reference values.
  void DiscardInput() override;

 protected:
  const int32_t* GetParamMap() const override;
  KBaseSysNode* GetPrimaryInput() override { return &m_input; }
  bool OnForwardProperties(KPropertySet& set) override;
  bool OnBackwardProperties(KPropertySet& set) override;
  void OnStartSimulation() override;
  void OnInitParameters() override;
  bool OnSimulationPass() override;

 private:
  /// Applies DLY and takes every pair of received sample and reference
  /// value available this pass, each stream in one transfer.
  void Prefetch();

  KInputFIFO<double> m_input{0, m_firstNode};
  KSysQueueSubscriber m_reference{"_QUE.DSRC"};
  /// The received samples and the reference values of this pass, both
  /// read in place (real or digital: one value each).
  const double* m_receivedData = nullptr;
  const double* m_sentData = nullptr;
  size_t m_next = 0;
  size_t m_ready = 0;
};

}  // namespace zol::blocks
