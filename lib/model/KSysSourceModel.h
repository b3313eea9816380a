//===- KSysSourceModel.h - The base of every signal source ------*- C++ -*-===//
//
// A source creates its signal without needing one at its input. Before a
// run it settles its sampling frequency or data rate and publishes the
// matching time step on its output, reconciles that with what the blocks
// downstream asked for by backward propagation, publishes its centre
// frequency on complex outputs, stamps its name and identifier on the
// output and chooses how many samples it produces per pass.
//
// Per propagation: the model raises noBackwardInfo at set-up, start and
// parameter initialisation, so forward steps that run before any backward
// step ignore downstream values. The backward step (BackwardHook) stores
// the downstream time step and centre frequency; the next forward step
// calls SetSourceRate and SetSourceCenterFrequency again, which adopt the
// downstream values when the block's parameter gives none and check them
// against the parameter otherwise. So that this second forward step
// happens, the first SetSourceRate of a phase asks the host for one more
// propagation round.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <stdexcept>

#include "model/KSystemModelBasic.h"

class KSysSourceModel : public KSystemModelBasic {
 public:
  /// Thrown by SetSourceRate in the first forward step of a phase when
  /// nothing settles the rate yet: the blocks downstream may still name it
  /// in this phase's backward step. ForwardStep answers false (another
  /// round) for it; a block that overrides ForwardStep and settles its rate
  /// after the base step catches it the same way. Its text is the rate
  /// message a later round would throw.
  class RatePending : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  /// `sourceName`: the block's class name ("SRC_R", "DPULSE" ...), written
  /// as `_SRC`; may be null.
  explicit KSysSourceModel(const char* sourceName);
  ~KSysSourceModel() override;

  /// The model's forward step; false (another round) on RatePending.
  bool ForwardStep() override;
  /// Stores the downstream `_TSTEP` (else `_STSTEP`) and `_BSFRQ` of the
  /// set merged from the outputs, clears noBackwardInfo. Returns true.
  bool BackwardHook(KPropertySet& set) override;
  /// BackwardHook, unless the propagationMode flag already ran it.
  bool OnBackwardProperties(KPropertySet& set) override;

  /// Settles the rate of `node` and writes `_BPTSTP`, `_TSTEP`, `_SDLY`,
  /// `_PHSROT`, `_PSIGBW`, `_SRC` and `_SRCID` on it.
  ///   rate         Hz: a sampling frequency, or with `isDataRate` a symbol
  ///                rate in symbols/s; DBL_MAX when the parameter is empty
  ///   rateOut      receives the rate used (may be null)
  ///   defaultRate  used when neither rate nor downstream gives one
  ///                (DBL_MAX: the system option `_DRATE` or `_SMPFRQ`)
  /// A given rate that disagrees with the downstream time step throws the
  /// "Incompatible ..." message; a missing or non-positive system option
  /// throws. False (the caller reports its own message) when the given
  /// rate is not above zero.
  virtual bool SetSourceRate(KBaseSysNode& node, double rate, bool isDataRate,
                             double* rateOut, double defaultRate);
  /// Settles the centre frequency (Hz) of `node`: DBL_MAX adopts the
  /// downstream one on a complex node and 0.0 elsewhere. A non-zero value
  /// goes to `_BSFRQ` on a complex node; any other node warns "CTRFRQ is
  /// only used for complex signals, and will be ignored" and uses 0.0.
  /// `centerFrequencyOut` (may be null) receives the value. Returns true.
  virtual bool SetSourceCenterFrequency(KBaseSysNode& node,
                                        double centerFrequency,
                                        double* centerFrequencyOut);

  /// Samples per pass from the integer parameter `paramIndex`: a value
  /// below 1 falls back to the system option `_BLKSZ` (rounded), then to
  /// 100, times `multiplier` when it is positive; ClampBlockSize last.
  static int32_t GetBlockSize(KSystemModel& model, int32_t paramIndex,
                              int32_t multiplier);
  /// Below 1 gives 100; above 100000 gives 100000.
  static int32_t ClampBlockSize(int64_t n);
  /// The `_TSTEP` read at `node`, else its `_STSTEP`, else DBL_MAX (s).
  static double DownstreamTimeStep(const KBaseSysNode& node);
  using KSystemModel::DownstreamTimeStep;

  const char* SourceName() const { return m_sourceName; }

 private:
  const char* m_sourceName;
};
