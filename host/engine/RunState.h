//===- RunState.h - One run of a diagram ------------------------*- C++ -*-===//
//
// Internal to the engine: the simulator object the blocks talk to, with
// the circuit description, the data queues and registers, the evaluation
// scope of the expressions and the run loop itself.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <chrono>
#include <deque>
#include <optional>

#include <map>
#include <set>

#include "engine/HostBlock.h"
#include "engine/HostCktDescription.h"
#include "engine/HostPipe.h"
#include "engine/HostSweepCollector.h"
#include "engine/Simulator.h"

namespace zol::engine {

/// Thrown inside the engine to end a run.
struct RunAbort {
  RunStatus status;
  std::string message;
};

/// A diagram error's text: "file:line:column: ID: text".
std::string DiagramMessage(const diagram::Diagram& d, diagram::SourcePos pos,
                           const std::string& block, const std::string& text);
/// Whether `name` is one of the system options.
bool IsKnownOption(const std::string& name);

/// A swept variable and its values.
struct SweepAxis {
  std::string variable;
  std::vector<Value> values;
  std::string source;  // "diagram" or the declaring block's id
};

class RunState final : public IKSysSimulator, RunOwned {
 public:
  RunState(const diagram::Diagram& d, const RunOptions& options);
  ~RunState();

  /// The whole run; `passes` false stops after the propagation that
  /// follows StartSimulation.
  RunResult Execute(bool passes);
  std::vector<RegisterData> TakeRegisters() { return std::move(m_registers); }
  std::vector<ConnectionProperties> TakeConnections() {
    return std::move(m_connections);
  }

  // IKSysSimulator
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT PrintText(const wchar_t* text) override;
  HRESULT GetCktDescription(IKCktDescription** out) override;
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT ResetSweepPosition(int32_t* context, int32_t flags) override;
  HRESULT NotifyNextSweep() override { return S_OK; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT SweepControl(IKSysSimModel* block, int32_t code) override;
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT CheckRun(IKSysSimModel* block, const char** errorText) override;
  HRESULT OpenDataRegister(const char* id, int32_t kind,
                           IKSysDataPipe** pipe) override;
  HRESULT Reserved13() override { return E_NOTIMPL; }
  HRESULT GetStopTime(double* t) override;
  HRESULT Reserved15() override { return E_NOTIMPL; }
  HRESULT RequestPropagation(int32_t repeat) override;
  HRESULT GetPassNumber(int32_t* pass) override;
  HRESULT SetPropagationFinal(int32_t) override { return S_OK; }
  HRESULT CreateDataQueue(const char* name, IKSysDataPipe** pipe) override;
  HRESULT OpenDataQueue(const char* name, IKSysDataPipe** pipe) override;
  HRESULT GetSetupValue(double* value) override;
#define ZOL_SIM_RESERVED(n) \
  HRESULT Reserved##n() override { return E_NOTIMPL; }
  ZOL_SIM_RESERVED(22)
  ZOL_SIM_RESERVED(23)
  ZOL_SIM_RESERVED(24)
  ZOL_SIM_RESERVED(25)
  ZOL_SIM_RESERVED(26)
  ZOL_SIM_RESERVED(27)
  ZOL_SIM_RESERVED(28)
  ZOL_SIM_RESERVED(29)
  ZOL_SIM_RESERVED(30)
  ZOL_SIM_RESERVED(31) HRESULT GetPropagationMode(int32_t* mode) override;
  HRESULT GetRFMode(int32_t* mode) override;
  ZOL_SIM_RESERVED(34)
  HRESULT SetStopTime(double t) override;
  ZOL_SIM_RESERVED(36)
  ZOL_SIM_RESERVED(37)
#undef ZOL_SIM_RESERVED
  HRESULT GetAnalysisFrequency(void* handle, double* f) override;

  // Used by the host objects.
  void AddMessage(const std::string& block, bool warning,
                  const std::string& text);
  /// A numeric system option at the current sweep point.
  std::optional<double> OptionValue(const std::string& name);
  const std::string& ProjectFolder() const { return m_options.projectFolder; }
  size_t FifoLimit() const { return m_options.fifoLimit; }
  const diagram::Diagram& GetDiagram() const { return m_d; }
  /// The block whose IKSysSimModel is `m`, or null.
  HostBlock* BlockOf(IKSysSimModel* m);
  HostBlock& Block(size_t i) { return *m_blocks[i]; }
  /// Whether a path leads from output `from` of block `b` back to its
  /// input `to`.
  bool PathBack(const HostBlock& b, int from, int to) const;
  std::vector<QueueData>& Queues() { return m_queues; }
  std::vector<RegisterData>& Registers() { return m_registers; }
  int CurrentSweepPoint() const { return m_point; }
  bool LoopsRelaxed() const { return m_relaxLoops; }
  /// The swept variables and their (real) values at sweep point `point`.
  std::vector<std::pair<std::string, double>> SweepAt(int point) const;
  /// "the run failed in sweep point 3 (ebn0 = 3)", for the point running.
  std::string PointFailedText() const;

  // Sweep declarations (the collector).
  void BeginDeclaredSweep(const std::string& variable,
                          const std::string& block);
  void AddDeclaredValue(double v);
  void EndDeclaredSweep();

 private:
  [[noreturn]] void Fail(RunStatus status, const std::string& message);
  /// Runs `call` on a block; E_FAIL ends the run with the block's error
  /// (a diagram error at the block's place while setting up).
  void Call(HostBlock& b, HRESULT hr, const char* what);
  /// One sweep point; false when the run ends with it.
  bool RunSweepPoint(int point);

  // Loading (RunStateLoad.cpp).
  /// The --set replacements and the data files named by parameters.
  void CheckInputs();
  void CreateBlocks();
  void ResolveDataTypes();

  // Parameters (RunStateParameters.cpp).
  /// Evaluates every parameter at sweep point `point` (-1: before the
  /// sweeps are known, at the first value of each diagram sweep). Lenient
  /// evaluation leaves a failing parameter undefined instead of failing.
  void EvaluateParameters(int point, bool lenient);
  std::optional<Value> Lookup(const std::string& name);
  Value EvaluateNamed(const diagram::NamedText& n, const std::string& kind);
  /// The names whose value may differ between sweep points: the swept
  /// variables and what refers to them.
  void FindSweepDependentNames();
  bool DependsOnSweep(const std::string& text) const;
  /// Option checks at one point: STOP_TIME positive, _BLKSZ in range.
  void CheckOptions();
  /// After set-up: a numeric parameter given several values that its block
  /// reads as one value only is refused.
  void CheckVectorsAreRead();

  // Sweeps (RunStateSweeps.cpp).
  void BuildSweeps();
  /// A block's declared sweep must be of a diagram variable that a
  /// parameter uses.
  void CheckDeclaredVariable(const SweepAxis& axis);
  void AddDeclaredAxis(SweepAxis axis);

  // Propagation (RunStatePropagation.cpp).
  void ClearPropertyLists();
  void Propagate(const char* phase);
  /// Why propagation did not complete: an unconnected input, a loop
  /// without a delay, else the blocks that stayed incomplete.
  [[noreturn]] void FailPropagation(const char* phase,
                                    const std::vector<HostBlock*>& incomplete);
  std::vector<ConnectionProperties> ConnectionLists() const;
  /// Hands the blocks to RunOptions::onPropagated (an RF analysis).
  void AfterPropagation();

  // Passes (RunStatePasses.cpp).
  void ComputePassOrder();
  /// Clears what the previous point left: controllers, counts, queues.
  void ResetPoint(int point);
  /// The stop time of this point; fails when nothing would end it.
  void SetPointStopTime();
  /// The blocks in pass order and the nodes the idle check sums, looked
  /// up once per point instead of once per pass.
  void CollectPassLists();
  /// The passes of this point; false when the run ends with it.
  bool RunPasses();
  double SimulatedTime() const;
  /// The most samples any output handed on in this sweep point.
  uint64_t PointSamples() const;
  /// What changes whenever a sample moves: samples handed on, samples
  /// waiting at the inputs (only reading lowers it), data queue traffic.
  struct Activity {
    uint64_t delivered = 0, waiting = 0, queued = 0;
    bool operator==(const Activity&) const = default;
  };
  Activity CurrentActivity() const;
  [[noreturn]] void FailIdle();
  void ReportProgress(bool force);

  // Clean-up (RunStateCleanup.cpp).
  void CleanupAll();

  // Results (RunStateResults.cpp).
  /// Whether RunOptions::interrupt asks the run to end.
  bool InterruptRequested() const;
  /// Hands the point's record to RunOptions::onPointDone.
  void PointDone(int point, bool interrupted);
  /// Gives the data sets of `point` the named value kInterruptedName.
  void MarkInterrupted(int point);
  /// Marks the data sets of the points the pass limit ended (once each).
  void MarkPassLimited();
  /// After an interrupt: the sets of points that did not run go.
  void DropSetsOfPointsNotRun();

  HRESULT OpenQueue(const char* name, IKSysDataPipe** pipe, int role);

  const diagram::Diagram& m_d;
  RunOptions m_options;
  RunResult m_result;
  HostCktDescription m_ckt{*this};
  HostSweepCollector m_collector{*this};
  std::vector<std::unique_ptr<HostBlock>> m_blocks;
  std::vector<size_t> m_order;  // pass order (block indices)
  std::vector<QueueData> m_queues;
  std::vector<std::unique_ptr<HostPipe>> m_pipes;
  std::vector<RegisterData> m_registers;
  std::vector<ConnectionProperties> m_connections;

  // Scope of the expressions.
  std::map<std::string, std::string> m_overrides;
  std::map<std::string, Value> m_sweepValues;  // current sweep point
  std::map<std::string, Value> m_cache;
  std::set<std::string> m_evaluating;
  // Values that are the same at every sweep point are evaluated once, so
  // that a long VALUES list costs its length, not its length squared.
  bool m_pointScope = false;  // evaluating at a sweep point (not before)
  std::set<std::string> m_sweepDependent;
  std::map<std::string, Value> m_fixedCache;
  std::set<std::pair<size_t, size_t>> m_fixedParams;  // (block, parameter)
  bool m_blockSizeWarned = false;
  /// Setting up: before the first pass of the first sweep point.
  bool m_settingUp = true;

  std::vector<SweepAxis> m_axes;
  std::optional<SweepAxis> m_declaring;
  std::optional<RunAbort> m_declareFailure;
  int m_point = 0;
  int m_points = 1;
  int32_t m_connectionCount = 0;

  // Pass state.
  bool m_inPasses = false;
  bool m_inPoint = false;      // from a point's parameters to its last pass
  uint64_t m_passes = 0;       // passes of the whole run
  uint64_t m_pointPasses = 0;  // passes of this sweep point
  uint64_t m_doneSamples = 0;  // source samples of the finished points
  bool m_repeatRequested = false;
  bool m_relaxLoops = false;
  bool m_stopRequested = false;
  std::vector<int> m_passLimited;  // points the pass limit ended
  // A block that had taken control let go of it during the passes
  // (code 2), and nothing but the controllers bounds the point.
  bool m_controlReleased = false;
  bool m_boundOnlyByControllers = false;
  bool m_nextRequested = false;  // a block that took no control asked for
                                 // the next sweep point
  std::set<HostBlock*> m_controllers;
  std::set<HostBlock*> m_doneControllers;
  std::optional<double> m_stopTimeOverride;
  double m_stopTime = 0.0;
  std::chrono::steady_clock::time_point m_start, m_lastProgress, m_lastClock;
  static constexpr uint64_t kMaxClockStride = 1024;
  uint64_t m_clockStride = 1;            // passes between clock reads
  uint64_t m_passesToClock = 1;          // passes until the next clock read
  std::vector<HostBlock*> m_passBlocks;  // blocks in pass order
  std::vector<const HostNode*> m_inputNodes, m_outputNodes;
};

}  // namespace zol::engine
