//===- Simulator.h - Running a diagram --------------------------*- C++ -*-===//
//
// The simulator engine: creates the blocks of a diagram through their
// element records and drives them through a run, answering every host
// interface the blocks call. The CLI, the tests and the benchmarks all run
// diagrams through this class.
//
// Calling order of a run: every block is created and Initialize'd; blocks
// that answer IKSimControlModel declare their sweeps; SetupSimulation;
// propagation; StartSimulation; propagation; then per sweep point the
// parameters are re-evaluated, InitParameters, propagation and passes;
// Cleanup runs for every block that was set up, also after an error.
// After each sweep point RunOptions::onPointDone receives the point's
// register data; an interrupt (RunOptions::interrupt) ends the run after
// the pass in progress.
//
// Propagation: rounds of PropagateProperties(0) over the blocks in pass
// order, then PropagateProperties(1) in the reverse order, until every call
// of a round answers 0 and no block asked for another round; at most
// RunOptions::maxPropagationRounds rounds.
//
// Pass order: topological over the connections. When the remaining blocks
// all wait on each other (a feedback loop), the first of them in diagram
// order that did not declare itself loop-free (IKSysSimulatorModel::SetFlag)
// runs next; its inputs from the loop then see the samples of the previous
// pass. Each pass calls SimulationPass once per block in that order.
//
// A sweep point ends after the pass in which every block that took control
// (SweepControl code 0) asked for the next sweep (code 3) or, when no block
// took control, once the sources' simulated time reaches the stop time
// (sources: blocks without connected inputs; time = samples handed on x
// the output's _TSTEP). Code 1 or a pass that returns 1 ends the run.
// SweepControl as the blocks send it:
//   0  at the start of a point: "I end this point (or the run) myself";
//      the stop time then no longer ends the point (a meter counting to
//      its error count, a capture window longer than the stop time, a
//      binary capture that counts down to the stop time itself)
//   1  stop the run after this pass
//   2  before the passes: the block sets no bound; during them: a block
//      that had taken control lets go (a capture window that ended). The
//      point then goes on to the stop time; with no stop time and nothing
//      else that ends it (no meter, no --max-passes) it ends at once
//   3  this block is done with the point
// Repeated requests within one point change nothing.
// SetStopTime replaces the stop time for the rest of the run. A run in
// which no sample moves for RunOptions::maxIdlePasses passes fails.
//
// Example (blocks whose records are attached to the element factory: the
// plug-in loaded, or test blocks registered by the test program):
//
//   zol::engine::DiagramBuilder b;
//   b.Option("_SMPFRQ", "1e3").Option("STOP_TIME", "1e-2");
//   b.Block("S", "SRC_R", {{"VAL", "{1, 2}"}});
//   b.Block("F", "FILE_SNK", {{"FILEN", "\"out.txt\""}});
//   b.Connect("S", "Output", "F", "Signal to Capture");
//   zol::engine::RunOptions o;
//   o.projectFolder = "results/run1";  // relative file names resolve here
//   zol::engine::Simulator sim(b.Build(), o);  // Build() throws DiagramError
//   zol::engine::RunResult r = sim.Run();
//   // r.status, r.error, r.messages, r.text, r.passes; sim.Registers(),
//   // sim.Connections(); RegisterCsv(sim.Registers()[0])
//
//===----------------------------------------------------------------------===//
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "diagram/Diagram.h"
#include "zol/IKSysRFBudget.h"
#include "zol/IKSysSimModel.h"

namespace zol::engine {

/// A warning or error a block reported, or one of the engine's own (block
/// empty).
struct Message {
  std::string block;
  bool warning = false;
  std::string text;
  /// "ID: text", or the text alone for the engine's messages.
  std::string Line() const {
    return block.empty() ? text : block + ": " + text;
  }
};

struct Progress {
  int sweepPoint = 0;  // from 1
  int sweepPoints = 0;
  uint64_t passes = 0;
  uint64_t samples = 0;        // samples handed on by the sources, this point
  uint64_t runSamples = 0;     // the same over the whole run so far
  double simulatedTime = 0.0;  // seconds, 0 when unknown
  double elapsed = 0.0;        // wall-clock seconds since the run began
  /// Worker processes of a run spread over several processes (0: this
  /// process runs every point) and the sweep points they finished.
  int workers = 0;
  int pointsDone = 0;
};

struct RegisterData;
/// A sweep point about to be run or skipped.
struct PointStart {
  int point = 0;
  int points = 0;                                        // of the whole sweep
  const std::vector<RegisterData>* registers = nullptr;  // as they stand
  /// The stop time a block set (SetStopTime) for the rest of the run, as
  /// it stands (none: no block set one); the hook may set it for a point
  /// it runs.
  std::optional<double>* stopTime = nullptr;
};
/// How a sweep point this process ran ended.
struct PointEnd {
  int point = 0;
  bool more = true;  // false: the run ends with this point
  uint64_t passes = 0;
  uint64_t samples = 0;
  const std::vector<RegisterData>* registers = nullptr;  // as they stand
  std::optional<double> stopTime;  // as PointStart::stopTime, at the end
};

struct DistributedRun;
struct PointRecord;

/// One block as an RF analysis sees it after propagation: its model (for
/// IKElectModel and IKSysRFBlock), its IKSysSimModel (which names the block
/// in RF port identifiers) and its nodes with the connection each is on.
struct RfBlockView {
  std::string id;
  IUnknown* model = nullptr;
  IKSysSimModel* simModel = nullptr;
  struct Node {
    int32_t index = 0;    // among the block's nodes
    int32_t ioIndex = 0;  // among its inputs or its outputs
    bool input = false;
    int32_t dataType = 0;
    /// The connection (the alias id its data nodes answer); -1 when the
    /// node is not connected.
    int32_t connection = -1;
    std::string name;
  };
  std::vector<Node> nodes;
};

struct RunOptions {
  /// NAME=EXPR replacements: a diagram variable or system option.
  std::vector<std::pair<std::string, std::string>> overrides;
  /// Text window output; collected into RunResult::text when empty.
  std::function<void(const std::string&)> onText;
  /// Each message as it arrives (it is also kept in RunResult::messages).
  std::function<void(const Message&)> onMessage;
  /// Called about every progressInterval seconds of wall-clock time.
  std::function<void(const Progress&)> onProgress;
  double progressInterval = 0.25;
  int maxPropagationRounds = 50;
  /// Passes after which a sweep point ends anyway (0: no limit).
  uint64_t maxPassesPerPoint = 0;
  /// Consecutive passes in which no sample moves (no output hands one on,
  /// no input is read or emptied, no data queue is written or read) after
  /// which the run fails: such a run would never reach its stop time.
  /// 0: no limit.
  uint64_t maxIdlePasses = 1000;
  /// Samples an input holds at most; more are dropped with a warning.
  size_t fifoLimit = 1 << 20;
  /// Folder of "$PRJ" and of relative data-file names ("" = the current
  /// folder).
  std::string projectFolder;
  /// Set to non-zero from outside the run (a signal handler, another
  /// thread): the run ends after the pass in progress, the point it was in
  /// is marked interrupted, Cleanup runs as after any ending, and the
  /// result's status is Interrupted.
  const std::atomic<int>* interrupt = nullptr;
  /// Called after each sweep point that finished with what the point left
  /// in the registers; for the interrupted point once more after Cleanup.
  /// An exception thrown here fails the run with its message.
  std::function<void(const PointRecord&)> onPointDone;
  /// The RF analysis mode blocks are told (IKSysSimulator::GetRFMode): 0
  /// time-domain simulation, 1 RF budget.
  int32_t rfMode = 0;
  /// The RF budget results the simulator answers (IKSysRFBudgetService);
  /// null: none.
  IKSysRFBudgetService* rfBudget = nullptr;
  /// Called after the propagation of set-up and of each sweep point, with
  /// every block; an exception thrown here fails the run with its message.
  std::function<void(const std::vector<RfBlockView>&)> onPropagated;

  /// Called once the sweep's number of points is known, before any block
  /// is set up (a run spread over processes starts its other workers then).
  std::function<void(int points)> onSweepSize;
  /// Whether to run sweep point `point` of `points` (unset: every one);
  /// a point left out gets no InitParameters and no passes.
  std::function<bool(const PointStart&)> runPoint;
  /// After each sweep point this process ran, before onPointDone.
  std::function<void(const PointEnd&)> onPointEnd;
  /// When set, Run() hands the whole run to it (worker processes, shard
  /// folders) and keeps the registers and connection lists it returns.
  std::function<DistributedRun(const diagram::Diagram&, const RunOptions&)>
      distribute;
};

enum class RunStatus {
  Ok,            // the run ended normally
  Failed,        // a block or the engine failed during the run
  DiagramError,  // refused before the run started
  Interrupted,   // RunOptions::interrupt was set
};

struct RunResult {
  RunStatus status = RunStatus::Ok;
  /// Why the run failed (one line; "" when it did not).
  std::string error;
  std::vector<Message> messages;
  std::string text;  // text window, when RunOptions::onText is empty
  uint64_t passes = 0;
  int sweepPoints = 0;
  /// Failed while setting up or propagating, before the first pass: the
  /// error points at the block in the diagram, and the command line treats
  /// it as a diagram error.
  bool failedSettingUp = false;
  /// Sweep points run to their end, from the first.
  int finishedPoints = 0;
  /// The point the interrupt ended (-1: none, or it came between points).
  int interruptedPoint = -1;
  /// Every point the interrupt ended, in sweep order: at most one in one
  /// process (interruptedPoint), one per busy worker with --jobs.
  std::vector<int> interruptedPoints;
  /// The block that asked to end the run before its last sweep point (""
  /// when none did, or when the points ran in other processes).
  std::string stoppedBy;
  /// Files the blocks wrote and put in place, in the order first written.
  std::vector<std::string> filesWritten;
};

/// The named value (1) in every data set of the sweep point an interrupt
/// cut short.
inline constexpr const char kInterruptedName[] = "_INTERRUPTED";
/// The named value (1) in every data set of a sweep point that
/// RunOptions::maxPassesPerPoint ended.
inline constexpr const char kPassLimitName[] = "_PASSLIMIT";

/// A data register: its values per data set (sweep point).
struct RegisterData {
  std::string id;
  int32_t format = 0, unitKind = 15;
  struct DataSet {
    int index = 0;
    /// Swept variables and their values at this point.
    std::vector<std::pair<std::string, double>> sweep;
    std::vector<double> values;  // appended with Write
    std::vector<double> row;     // positions set with SetValue
    std::vector<std::pair<std::string, std::vector<double>>> named;
  };
  std::vector<DataSet> sets;
};

/// The property lists of one connection after propagation.
struct ConnectionProperties {
  std::string from, fromNode, to, toNode;
  int32_t dataType = 0;
  /// name, values; a text property shows as its text with no values.
  struct Property {
    std::string name;
    std::vector<double> values;
    bool isText = false;
    std::string text;
  };
  std::vector<Property> forward, backward;
  bool forwardComplete = false, backwardComplete = false;
};

/// What a run spread over other processes gave, as if this one ran it.
struct DistributedRun {
  RunResult result;
  std::vector<RegisterData> registers;
  std::vector<ConnectionProperties> connections;
};

/// What one sweep point left in the data registers: every register the
/// run has opened, each holding only this point's data set (none when the
/// point wrote nothing into it). Records merge with MergePointRecord, in
/// any order, into the registers a whole run would have left, so that the
/// points of one diagram may be run apart and brought together.
struct PointRecord {
  int point = 0;
  bool interrupted = false;
  std::vector<RegisterData> registers;
  /// The property lists as the point's propagation left them.
  std::vector<ConnectionProperties> connections;
  /// A record of several points (workers' points that arrived together):
  /// the lists of each, by point; `connections` are those of `point`.
  std::map<int, std::vector<ConnectionProperties>> pointConnections;
};

/// Adds the data sets of `record` to `registers`: registers by ID (a new
/// one appended), data sets in point order, a set already there replaced.
void MergePointRecord(std::vector<RegisterData>& registers,
                      const PointRecord& record);

class RunState;

class Simulator {
 public:
  explicit Simulator(diagram::Diagram d, RunOptions options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  /// Runs the diagram once.
  RunResult Run();
  /// Set-up and propagation only (no passes); then Cleanup.
  RunResult Check();

  /// Data registers of the last run, in the order they were opened.
  const std::vector<RegisterData>& Registers() const { return m_registers; }
  /// Property lists of every connection as the last propagation left them.
  const std::vector<ConnectionProperties>& Connections() const {
    return m_connections;
  }
  const diagram::Diagram& GetDiagram() const { return m_diagram; }

 private:
  RunResult Execute(bool passes);

  diagram::Diagram m_diagram;
  RunOptions m_options;
  std::vector<RegisterData> m_registers;
  std::vector<ConnectionProperties> m_connections;
};

/// Builds a diagram in code. Parameters left out take the record's default;
/// Build() resolves node names and checks the diagram against the records
/// (throws diagram::DiagramError).
class DiagramBuilder {
 public:
  DiagramBuilder& Option(const std::string& name, const std::string& text);
  DiagramBuilder& Variable(const std::string& name, const std::string& text);
  DiagramBuilder& Sweep(const std::string& variable, const std::string& values);
  DiagramBuilder& Block(
      const std::string& id, const std::string& type,
      const std::vector<std::pair<std::string, std::string>>& params = {});
  /// A parameter that names a data file.
  DiagramBuilder& DataFile(const std::string& block, const std::string& param,
                           const std::string& path);
  /// Nodes by name or by their number in the node table (from 0).
  DiagramBuilder& Connect(const std::string& from, const std::string& output,
                          const std::string& to, const std::string& input,
                          int32_t dataType = 0);
  diagram::Diagram Build();

 private:
  diagram::Diagram m_d;
};

/// The file name of register `id` in an output folder: "<id>.register.csv"
/// with every byte other than letters, digits, '_', '-' and '.' made '_'
/// (and a leading '.' prefixed), so no id names a file elsewhere.
std::string RegisterFileName(const std::string& id);

/// A register as CSV: a header "set,<swept variables>,<named values>,
/// row[i]...,data[i]...", then one line per data set.
std::string RegisterCsv(const RegisterData& r);

/// Renders a property value list as text ("1e-06", "{1, 2}", "\"A\"").
std::string PropertyText(const ConnectionProperties::Property& p);

}  // namespace zol::engine
