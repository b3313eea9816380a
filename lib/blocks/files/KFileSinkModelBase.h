//===- KFileSinkModelBase.h - The capture engine of FILE_SNK(4) -*- C++ -*-===//
//
// Writes a window of the signal at the block's inputs into a data file,
// one row per sample, through the data file writer. The blocks supply
// their input nodes (GetInputNodes) and a table of parameter indices by
// role (GetParamMap: one entry per Role, 0 or less for a role the block
// lacks, which then takes its default).
//
// Host calls and hooks:
//   StartSimulation  OnStartSimulation: options (WRTOPT, FILEN, EXISTS,
//                    FORMAT, STOPSIM), the writer opens (on disk its
//                    temporary file exists from now on)
//   propagation      DoForward: merges the connected inputs, then the
//                    capture window (SetupCaptureWindow) and the header
//                    tags (SetupHeaderTags); writes no outputs
//   InitParameters   OnInitParameters: columns, counters, SweepControl 0
//                    (the window has an end) or 2 (it has none)
//   SimulationPass   OnSimulationPass: drops samples before the window,
//                    writes one row per sample inside it, at its end
//                    finishes the capture and closes the file (STOPSIM No)
//                    or asks the simulator to stop (STOPSIM Yes)
//   Cleanup          OnCleanup: closes the file (a text capture still
//                    running is closed with the rows it has; a signal
//                    file gets the spectrum of the samples captured)
//
// Window: rows are written for the samples whose 1-based count n satisfies
// start sample < n <= end sample (0-based indices start ... end - 1).
//
// Sweep points: the file holds the captures of every sweep point of a
// run, one block (with its header) per point. A point whose capture starts
// after the file was closed (an earlier window ended with STOPSIM No)
// opens it again at its first row: on disk the earlier content is carried
// into the new file, which replaces the old one only once it is complete;
// in the project tree the text is appended. A capture that never got a row
// leaves no file (and a file of that name from before untouched).
//
// Sweep control: a window with an end takes control of the point
// (SweepControl 0), so the point runs until the window is complete even
// past the stop time; when the window ends the block lets go (2) with
// STOPSIM No, or asks to stop the run (1) with STOPSIM Yes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/KDataColInfo.h"
#include "datafile/KSysDataFileWriter.h"
#include "model/KBaseInputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"

namespace zol::blocks {

class KFileSinkModelBase : public KSystemModelBasic {
 public:
  /// Roles of the parameter map, in table order.
  enum Role : int32_t {
    kFilen,
    kExists,
    kFormat,
    kStart,
    kDur,
    kTimeTyp,
    kSigDly,
    kColTyp,
    kColName,
    kColNode,
    kColUnits,
    kColFmt,
    kColDig,
    kSmpFrqT,
    kCtrFrqT,
    kSmpSymT,
    kZ0T,
    kTimeT,
    kStopSim,
    kWrtOpt,
    kRoleCount
  };
  /// COLTYP values.
  enum ColumnType : int32_t {
    kColNone,
    kColTime,
    kColSamples0,
    kColSamples1,
    kColReal,
    kColImag,
    kColMagnitude,
    kColPhase,
    kColPowerDb,
    kColPowerW,
  };

  struct NodeEntry {
    KBaseInputFIFO* node = nullptr;  // not owned
    bool used = false;               // some column reads this node
    bool connected = false;          // the host reports it connected
  };
  struct ColumnInfo {
    int32_t type = kColNone;
    int32_t srcIndex = 0;  // node index of the input it reads
    KDataColInfo column;   // the writer's description of the column
    int32_t style = 0, digits = -1;
    double powerFactor = 0.0;  // W per squared volt (0.5 / |Z0|)
  };

  KFileSinkModelBase();
  ~KFileSinkModelBase() override;

  KSysDataFileWriter& Writer() { return m_writer; }

 protected:
  // --- hooks of the family ---
  /// Every input node drops the samples waiting on it.
  virtual void DiscardInput();
  virtual bool OpenWriter(const std::string& fileName, int32_t exists,
                          int32_t format, int32_t writeOption);
  /// Start time, duration, start and end sample from START, DUR, TIMETYP,
  /// SIGDLY and the stop time.
  virtual void SetupCaptureWindow(const KPropertySet& set);
  /// The writer's header values from the tag parameters.
  virtual void SetupHeaderTags(const KPropertySet& set);
  /// m_colInfos from the column parameters, handed to the writer.
  virtual void SetupColumns();
  virtual void ParseColumns(std::vector<ColumnInfo>& list);
  virtual void AddColumn(int32_t type, const std::string& name,
                         int32_t srcIndex, int32_t nodeUnitKind,
                         int32_t multiplier, int32_t style, int32_t digits,
                         std::vector<ColumnInfo>& list);
  virtual void BuildRow(const std::vector<std::complex<double>>& inputValues,
                        std::vector<double>& rowValues);
  virtual bool WriteRow(const std::vector<double>& rowValues);
  /// The row value of column `c` for sample `v` with power factor `k`,
  /// 0-based sample index `n` and time step `T` (s), in base units.
  virtual double ComputeColumnValue(const ColumnInfo& c, std::complex<double> v,
                                    double k, int32_t n, double T);
  /// kRoleCount parameter indices.
  virtual const int32_t* GetParamMap() = 0;
  /// The block's input nodes in input order.
  virtual void GetInputNodes(std::vector<KBaseInputFIFO*>& nodes) = 0;
  virtual bool FinishCapture();
  virtual bool CloseWriter();

  // --- KSystemModel ---
  void OnStartSimulation() override;
  void OnInitParameters() override;
  bool OnSimulationPass() override;
  void OnCleanup() override;
  bool DoForward() override;

  /// FORMAT as read at the start of the run.
  int32_t Format() const { return m_format; }
  /// The parameter index of `role`, or 0 or less when the block lacks it.
  int32_t ParamOf(Role role);

 private:
  /// The integer (enumeration) parameter of `role`, `def` when the role
  /// is absent or the parameter empty.
  int32_t ReadInt(Role role, int32_t def);
  std::vector<int32_t> ReadIntVector(Role role);
  bool MergeConnectedInputs(KPropertySet& set);
  /// Opens the writer again for a sweep point after the file was closed.
  void ReopenForSweepPoint();
  /// Reads `n` samples of every connected input into m_passSamples.
  void ReadPassSamples(int32_t n);
  /// m_colInfos' columns and formatting to the writer.
  void SendColumnsToWriter();
  /// `prefix` followed by the writer's error text.
  [[noreturn]] void ThrowWriterError(const char* prefix);
  /// Warns about what the project tree makes of FILEN and EXISTS.
  void NoteProjectTreeTarget();

  std::vector<NodeEntry> m_nodes;
  std::vector<std::complex<double>> m_inputValues;
  std::vector<ColumnInfo> m_colInfos;
  std::vector<double> m_rowValues;
  KSysDataFileWriter m_writer;
  double m_timeStep = 1.0;           // s
  double m_startTime = 0.0;          // s
  int32_t m_startSample = 0;         // rows for counts above this
  int32_t m_endSample = 2147483647;  // capture ends at this count
  int32_t m_sampleCount = 0;         // samples consumed this sweep point
  bool m_stopSimulation = false;

  // Options of the run, for reopening at a later sweep point.
  std::string m_fileName;
  int32_t m_exists = 1, m_format = 0, m_writeOption = 1;
  std::string m_lastFileName;  // the disk file last closed
  int64_t m_rowsWritten = 0;   // since the writer opened
  bool m_passesRun = false;    // this run got to its passes
  bool m_finished = false;     // FinishCapture ran since the writer opened
  KPropertySet m_lastSet;      // the inputs' properties of the last round
  // A pass's samples, one vector of ValuesPerSample doubles per input.
  std::vector<std::vector<double>> m_passSamples;
};

}  // namespace zol::blocks
