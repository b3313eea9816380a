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
// Meters call RunPass(*this) from OnSimulationPass so that the per-sample
// CompareNext and the counting are bound statically (no virtual call per
// sample); the virtual CompareNext is the same operation for other callers.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>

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
  /// The stop sample value that means "no stop time".
  static constexpr uint32_t kNoStopSample = 0xFFFFFFFFu;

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
  int32_t SweepErrors() const { return m_sweepErrors; }
  int32_t SweepSamples() const { return m_sweepSamples; }
  int32_t CompletedBlocks() const { return m_completedBlocks; }
  double SweepValue() const { return m_sweepValue; }
  int32_t SweepTypeValue() const { return m_sweepType; }
  uint32_t StopSample() const { return m_stopSample; }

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
      if (!meter.Meter::CompareNext(m_ignoreRemaining > 0, errors, count))
        break;
      if (CountUnit(errors, count)) return EndSweep();
    }
    FlushPublish();
    return true;
  }

  /// Role parameter index, 0 when the block has no such parameter.
  int32_t Param(Role r) const { return GetParamMap()[r]; }
  bool HasParam(Role r) const { return GetParamMap()[r] != 0; }
  bool RegisterOpen() const { return m_register.IsOpen(); }
  KDataPipeHolder& Register() { return m_register; }

  /// Samples still to be ignored; the external-reference meters replace
  /// the IGNR rule with their own alignment.
  int32_t m_ignoreRemaining = 0;
  /// DLY in samples, used by the meter.
  int32_t m_delay = 0;
  /// M of the input set, -1 when the set has none.
  int32_t m_alphabetSize = -1;
  bool m_done = false;

 private:
  /// Counts one compared unit (pass steps 2.2 - 2.8); true at sweep end.
  bool CountUnit(int32_t errors, int32_t count) {
    ++m_sampleIndex;
    if (m_ignoreRemaining > 0) {
      m_ignoreRemaining -= count;
      if (m_sampleIndex < m_stopSample) return false;
    }
    if (m_sweepSamples == 0 && count > 0) m_counted = true;
    m_sweepErrors += errors;
    m_blockSamples += count;
    m_sweepSamples += count;
    // The report threshold is tested first: once it is met, no division.
    if (m_sweepErrors > 0 && (count > 0 || errors > 0) &&
        ((m_rptErr > 0 && m_sweepErrors >= m_rptErr) ||
         static_cast<double>(m_sweepErrors) / m_sweepSamples >=
             m_publishThreshold))
      DeferPublish();
    if (m_detAct == kDetNextSweep && m_sweepErrors >= m_mnErr &&
        m_completedBlocks > 0) {
      PublishPoint();
      WriteStatistics(true);
      return true;
    }
    if (m_blockSamples < m_tBlkSz && m_sampleIndex < m_stopSample) return false;
    return EndBlock();
  }
  /// Block end (pass step 2.8); true at sweep end.
  bool EndBlock();
  /// Sweep end (pass step 3); the pass result.
  bool EndSweep();
  /// The running triple is published at the end of the pass (or before
  /// the next immediate publication) with the values it had now, so the
  /// register reads the same as after an immediate write.
  void DeferPublish() {
    m_pendingPublish = true;
    m_pendingErrors = m_sweepErrors;
    m_pendingSamples = m_sweepSamples;
  }
  void FlushPublish();
  void PublishPoint();
  void WriteTriple(int32_t errors, int32_t samples);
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

  KDataPipeHolder m_register;
  std::unique_ptr<KSysDataFileWriter> m_writer;
  int32_t m_sweepErrors = 0;
  int32_t m_blockSamples = 0;
  int32_t m_sweepSamples = 0;
  int32_t m_completedBlocks = 0;
  int32_t m_registerIndex = -3;
  bool m_blockEnded = false;
  double m_publishThreshold = 0.0;
  int32_t m_rptErr = 10;
  double m_errFlr = 0.0;
  uint32_t m_stopSample = kNoStopSample;
  uint32_t m_sampleIndex = 0;
  int32_t m_sweepCount = 0;
  double m_computedSweepValue = DBL_MAX;
  double m_sweepValue = DBL_MAX;
  int32_t m_sweepType = kEsN0;
  int32_t m_mnErr = 10;
  int32_t m_tBlkSz = 1000;
  int32_t m_mxTrl = 100;
  int32_t m_nErrAct = kNErrStop;
  int32_t m_detAct = kDetCompleteBlock;
  int32_t m_timeAct = kTimeIgnore;
  int32_t m_txtOut = kTxtNone;
  bool m_perTrialRows = false;
  bool m_rateRows = false;
  bool m_fileOpen = false;
  bool m_headerWritten = false;
  bool m_counted = false;
  /// Set by the first simulation start (TIMEACT read).
  bool m_started = false;
  bool m_pendingPublish = false;
  int32_t m_pendingErrors = 0;
  int32_t m_pendingSamples = 0;
};

}  // namespace zol::blocks
