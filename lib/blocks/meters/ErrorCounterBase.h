//===- ErrorCounterBase.h - Error counting engine of the meters -*- C++ -*-===//
//
// The shared engine of the error-rate meters. A meter only says how to
// obtain and compare the next unit of input (CompareNext) and which of its
// parameters plays which role (GetParamMap). The base turns the stream of
// (errors, count) results into trial blocks and sweeps, applies the stop
// rules (MNERR, MXTRL, DETACT, NERRACT, TIMEACT and the stop time), asks
// the simulator for the next sweep or the end of the run, publishes
// (swept value, errors, samples) triples into the block's data register,
// prints statistics to the text window and writes the optional output
// file.
//
// Host calls and hooks:
//   forward propagation  OnForwardProperties: swept value or Es/N0 / Eb/N0
//                        estimate, IGNR, DLY, stop criteria, stop sample
//   StartSimulation      OnStartSimulation: options, register, output file
//   InitParameters       OnInitParameters: sweep start (counters reset,
//                        SweepControl code 0)
//   SimulationPass       OnSimulationPass: counting (RunPass)
//   Cleanup              OnCleanup: incomplete block flushed, file closed
//
// The counters and the block and sweep end rules live in an ErrorTally.
// Meters that buffer a pass's input compare it with a kernel of their own
// and hand it to CountUnits, which counts whole stretches up to the next
// block end at a time; others call RunPass(*this) from OnSimulationPass so
// that the per-unit CompareNext and the counting are bound statically (no
// virtual call per unit). The virtual CompareNext is the same operation
// for other callers.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>

#include "blocks/meters/ErrorTally.h"
#include "datafile/KSysDataFileWriter.h"
#include "model/KDataPipeHolder.h"
#include "model/KSystemModelBasic.h"
#include "zol/IKSimControlModel.h"

namespace zol::blocks {

class ErrorCounterBase : public KSystemModelBasic, public IKSimControlModel {
 public:
  /// Roles of the parameter map, in table order.
  enum Role : int {
    kSwpVar,
    kTBlkSz,
    kMnErr,
    kMxTrl,
    kIgnr,
    kDly,
    kSwpTyp,
    kNErrAct,
    kDetAct,
    kTimeAct,
    kErrFlr,
    kOutFl,
    kOflFmt,
    kExists,
    kRptErr,
    kTxtOut,
    kVarName,
    kValues,
    kRoleCount
  };
  /// Option values (the parameters' choice indexes).
  enum NErrAct : int32_t {
    kNErrStop,
    kNErrNextSweep,
    kNErrStopQuiet,
    kNErrNextSweepQuiet
  };
  enum DetAct : int32_t { kDetCompleteBlock, kDetNextSweep, kDetDoNotSweep };
  enum TimeAct : int32_t { kTimeIgnore, kTimeNextSweep, kTimeStop };
  enum TxtOut : int32_t { kTxtNone, kTxtSweep, kTxtTrial };
  /// Internal sweep type: labels, register and estimate.
  enum SweepType : int32_t { kEsN0, kEbN0, kSnr };
  /// Why counting ended at a sweep point: the named register value
  /// kStopReasonName of that point's data set (absent when the host ended
  /// the point first).
  static constexpr const char kStopReasonName[] = "_BER.STOPRSN";
  enum StopReason : int32_t {
    kStopEnoughErrors = 1,  // MNERR errors counted
    kStopTrialLimit = 2,    // MXTRL trial blocks without MNERR errors
    kStopTime = 3,          // the simulation stop time was reached
  };
  /// The stop sample value that means "no stop time"; no sample index
  /// reaches it.
  static constexpr uint64_t kNoStopSample = ErrorTally::kNoStop;

  ErrorCounterBase();
  ~ErrorCounterBase() override;

  // --- IUnknown (shared with the model's interfaces) ---
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return KSystemModelBasic::AddRef(); }
  ULONG Release() override { return KSystemModelBasic::Release(); }

  // --- IKSimControlModel ---
  /// Declares the VARNAME / VALUES sweep: BeginSweep(VARNAME, 3, 0, ID,
  /// "<element>.<ID>"), AddValue for each value, EndSweep. Always 0.
  HRESULT DeclareSweeps(IKSysSweepCollector* collector) override;
  using KSystemModelBasic::Reserved4;
  HRESULT Reserved4(void* a, void* b) override;

  // --- read-only views for hosts and tests ---
  int64_t SweepErrors() const { return m_tally.sweepErrors; }
  int64_t SweepSamples() const { return m_tally.sweepSamples; }
  int64_t CompletedBlocks() const { return m_tally.completedBlocks; }
  double SweepValue() const { return m_sweepValue; }
  int32_t SweepTypeValue() const { return m_sweepType; }
  uint64_t StopSample() const { return m_tally.stopSample; }

  /// Label of an internal sweep type: "Es/N0", "Eb/N0" or "SNR".
  static const char* SweepTypeLabel(int32_t type);

 protected:
  // --- operations a meter supplies ---
  /// The block's parameter map: kRoleCount parameter indexes, 0 = none.
  virtual const int32_t* GetParamMap() const = 0;
  /// The input whose property set gives the signal power.
  virtual KBaseSysNode* GetPrimaryInput() = 0;
  /// Obtains and compares the next unit of input; false when not enough
  /// is waiting. On entry errors = 0 and count = 1; when `ignoring` the
  /// unit is consumed without comparing.
  virtual bool CompareNext(bool ignoring, int32_t& errors, int32_t& count) = 0;
  /// Consumes and drops whatever input is waiting.
  virtual void DiscardInput() = 0;

  // --- model hooks ---
  /// Setup from the merged input set; false while `_TSTEP` is missing.
  bool OnForwardProperties(KPropertySet& set) override;
  void OnStartSimulation() override;
  /// Sweep start.
  void OnInitParameters() override;
  /// Counting through the virtual CompareNext; meters override it with
  /// RunPass(*this).
  bool OnSimulationPass() override;
  void OnCleanup() override;

  /// One pass of counting with `Meter`'s own CompareNext and DiscardInput
  /// bound statically. Returns false to end the run.
  template <class Meter>
  bool RunPass(Meter& meter) {
    if (m_done) {
      meter.Meter::DiscardInput();
      return true;
    }
    for (;;) {
      int32_t errors = 0, count = 1;
      if (!meter.Meter::CompareNext(m_tally.ignoreRemaining > 0, errors, count))
        break;
      if (CountUnit(errors, count)) return EndSweep();
    }
    FlushPublish();
    return true;
  }

  /// Counts units 0 .. n-1 of `kernel` (units of kernel.Count() > 0
  /// samples: Sum(begin, end) the errors of a range, ErrorsAt(i) those of
  /// one unit) in order, a whole stretch up to the next block end at a
  /// time; ignored units are consumed one by one. `used` receives the
  /// units consumed. Returns true when the sweep ended; `result` then
  /// holds the pass result. Does not end the pass (EndPass).
  template <class Kernel>
  bool CountUnits(const Kernel& kernel, size_t n, size_t& used, bool& result) {
    used = 0;
    const int32_t count = kernel.Count();
    while (used < n) {
      if (m_tally.ignoreRemaining > 0) {
        ++used;
        if (CountUnit(0, 1)) {
          result = EndSweep();
          return true;
        }
        continue;
      }
      const int64_t length = std::min(static_cast<int64_t>(n - used),
                                      m_tally.UnitsToBlockEnd(count));
      const size_t begin = used;
      int64_t taken = 0;
      ErrorTally::Event event = m_tally.Run(
          length, count, kernel.Sum(begin, begin + length),
          [&](int64_t i) { return kernel.ErrorsAt(begin + i); }, taken);
      used += static_cast<size_t>(taken);
      if (event != ErrorTally::kNone && OnEvent(event)) {
        result = EndSweep();
        return true;
      }
    }
    return false;
  }
  /// Counts one unit; true when the sweep ended (EndSweep follows).
  bool CountUnit(int32_t errors, int32_t count) {
    ErrorTally::Event event = m_tally.Unit(errors, count);
    return event != ErrorTally::kNone && OnEvent(event);
  }
  /// Sweep end (pass step 3); the pass result.
  bool EndSweep();
  /// Ends a pass that did not end the sweep: publishes the running triple
  /// deferred during the pass.
  void EndPass() { FlushPublish(); }
  /// Samples still to be ignored; the external-reference meters replace
  /// the IGNR rule with their own alignment.
  int32_t IgnoreRemaining() const { return m_tally.ignoreRemaining; }
  void SetIgnoreRemaining(int32_t n) { m_tally.ignoreRemaining = n; }

  /// Role parameter index, 0 when the block has no such parameter.
  int32_t Param(Role r) const { return GetParamMap()[r]; }
  bool HasParam(Role r) const { return GetParamMap()[r] != 0; }
  bool RegisterOpen() const { return m_register.IsOpen(); }
  KDataPipeHolder& Register() { return m_register; }

  /// DLY in samples, used by the meter.
  int32_t m_delay = 0;
  /// M of the input set, -1 when the set has none.
  int32_t m_alphabetSize = -1;
  bool m_done = false;

 private:
  /// Acts on a block end or a detected MNERR; true at sweep end.
  bool OnEvent(ErrorTally::Event event) {
    if (event == ErrorTally::kDetected) {
      PublishPoint();
      WriteStatistics(true);
      return true;
    }
    return EndBlock();
  }
  /// Block end (pass step 2.8); true at sweep end.
  bool EndBlock();
  void FlushPublish();
  void PublishPoint();
  void WriteTriple(int64_t errors, int64_t samples);
  void WriteStatistics(bool final);
  void FlushIncompleteBlock();
  /// Swept value from SWPVAR, VALUES or the estimate (algorithm 1 step 2-3).
  double ComputeSweepValue(const KPropertySet& set);
  double EstimateSnrDb(const KPropertySet& set);
  void SetupStopSample(const KPropertySet& set, double timeStep);
  void OpenOutputFile();
  int32_t ReadOption(Role r, int32_t count, const char* message);
  /// A printf-style warning with its own code (once per set-up per code).
  void ReportWarningCoded(int32_t code, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  ErrorTally m_tally;
  KDataPipeHolder m_register;
  std::unique_ptr<KSysDataFileWriter> m_writer;
  /// Grows by 3 per completed block: 64-bit, and writes past the host
  /// pipe's 32-bit index range are dropped (WriteTriple).
  int64_t m_registerIndex = -3;
  /// The register's pipe takes a triple in one SetValues call.
  bool m_setValuesSlot = true;
  bool m_blockEnded = false;
  double m_errFlr = 0.0;
  int32_t m_sweepCount = 0;
  double m_computedSweepValue = DBL_MAX;
  double m_sweepValue = DBL_MAX;
  int32_t m_sweepType = kEsN0;
  int32_t m_mxTrl = 100;
  int32_t m_nErrAct = kNErrStop;
  int32_t m_detAct = kDetCompleteBlock;
  int32_t m_timeAct = kTimeIgnore;
  int32_t m_txtOut = kTxtNone;
  bool m_perTrialRows = false;
  bool m_rateRows = false;
  bool m_fileOpen = false;
  bool m_headerWritten = false;
  /// Set by the first simulation start (TIMEACT read).
  bool m_started = false;
};

}  // namespace zol::blocks
