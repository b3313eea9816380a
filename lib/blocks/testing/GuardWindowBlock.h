//===- GuardWindowBlock.h - Common ground of the guard testers --*- C++ -*-===//
//
// Both guard testers write one window of past + present + future samples
// per present block of input samples (one sample in FIFO mode, PRSNT < 1),
// so their output runs that many times faster than their input.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "model/KSystemModelBasic.h"

namespace zol::blocks {

class GuardWindowBlock : public KSystemModelBasic {
 public:
  enum Param : int32_t { kId, kPast, kPresent, kFuture, kTimeScale };
  enum Node : int32_t { kInput, kOutput };

 protected:
  /// Passes the input's properties on, with the time step divided and the
  /// samples per symbol multiplied by TSCL (by the window length when TSCL
  /// is empty).
  bool DoForward() override;
  /// PAST, PRSNT and FUTR of this sweep point.
  void ReadWindow();

  int32_t m_past = 0;
  int32_t m_present = 0;
  int32_t m_future = 0;
};

}  // namespace zol::blocks
