//===- RunState.cpp - The run loop ----------------------------------------===//
//
// A run, top-down. Each phase lives in a file of its own:
//   RunStateLoad.cpp        checks of the inputs, block creation, data types
//   RunStateParameters.cpp  parameter evaluation (before the run, per point)
//   RunStateSweeps.cpp      the sweep axes (diagram and declared sweeps)
//   RunStatePropagation.cpp property propagation and the lists it leaves
//   RunStatePasses.cpp      pass order, point reset, passes, progress
//   RunStateCleanup.cpp     Cleanup of every block that was set up
//   RunStateServices.cpp    what blocks ask of the simulator in any phase
//
//===----------------------------------------------------------------------===//
#include "engine/RunState.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "factory/common/AssertionLog.h"

namespace zol::engine {

std::string DiagramMessage(const diagram::Diagram& d, diagram::SourcePos pos,
                           const std::string& block, const std::string& text) {
  return diagram::DiagramError(d.file, pos, block, text).what();
}

bool IsKnownOption(const std::string& name) {
  const auto& k = diagram::KnownOptions();
  return std::find(k.begin(), k.end(), name) != k.end();
}

RunState::RunState(const diagram::Diagram& d, const RunOptions& options)
    : m_d(d), m_options(options) {
  for (const auto& [name, text] : options.overrides) m_overrides[name] = text;
}

void RunState::Fail(RunStatus status, const std::string& message) {
  throw RunAbort{status, message};
}

void RunState::Call(HostBlock& b, HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return;
  std::string why =
      b.lastError.empty() ? std::string(what) + " failed" : b.lastError;
  // The error points at the block in the diagram.
  Fail(RunStatus::Failed,
       DiagramMessage(m_d, m_d.blocks[b.diagramIndex].pos, b.id, why));
}

RunResult RunState::Execute(bool passes) {
  m_start = m_lastProgress = m_lastClock = std::chrono::steady_clock::now();
  common::TakeWrittenFiles();  // those of an earlier run
  try {
    CheckInputs();
    CreateBlocks();
    ResolveDataTypes();
    EvaluateParameters(-1, true);
    for (auto& b : m_blocks)
      Call(*b, b->model->Initialize(nullptr, &b->paramList, &b->element),
           "Initialize");
    BuildSweeps();
    FindSweepDependentNames();
    // Every sweep point's parameters must evaluate before anything runs.
    for (int k = 0; k < m_points; ++k) EvaluateParameters(k, false);
    m_result.sweepPoints = m_points;
    if (m_options.onSweepSize) m_options.onSweepSize(m_points);
    EvaluateParameters(0, false);
    ComputePassOrder();
    for (size_t i : m_order) {
      HostBlock& b = *m_blocks[i];
      b.setUp = true;
      Call(b, b.simModel->SetupSimulation(&b, this), "SetupSimulation");
    }
    ComputePassOrder();  // blocks may have declared themselves loop-free
    ClearPropertyLists();
    Propagate("set-up");
    AfterPropagation();
    if (passes) {
      for (size_t i : m_order) {
        HostBlock& b = *m_blocks[i];
        Call(b, b.simModel->StartSimulation(), "StartSimulation");
      }
      ClearPropertyLists();
      Propagate("start");
      bool cut = false;
      for (int k = 0; k < m_points; ++k) {
        if ((cut = InterruptRequested())) break;
        if (m_options.runPoint &&
            !m_options.runPoint(
                {k, m_points, &m_registers, &m_stopTimeOverride}))
          continue;
        bool more = RunSweepPoint(k);
        ReportProgress(true);
        m_doneSamples += PointSamples();
        if (m_result.interruptedPoint == k) break;
        m_result.finishedPoints = k + 1;
        if (m_options.onPointEnd)
          m_options.onPointEnd({k, more, m_pointPasses, PointSamples(),
                                &m_registers, m_stopTimeOverride});
        PointDone(k, false);
        if (!more) break;
      }
      if (cut || m_result.interruptedPoint >= 0)
        m_result.status = RunStatus::Interrupted;
    }
  } catch (const RunAbort& a) {
    if (a.status == RunStatus::Failed && m_inPasses && InterruptRequested()) {
      // The interrupt broke a block's wait (an Octave command; the block
      // has said so): the point ends as an interrupted one.
      m_result.status = RunStatus::Interrupted;
      m_result.interruptedPoint = m_point;
      m_result.interruptedPoints = {m_point};
    } else {
      m_result.status = a.status;
      m_result.error = a.message;
      m_result.failedSettingUp = a.status == RunStatus::Failed && m_settingUp;
      // The block's error names the block; this names the point.
      if (a.status == RunStatus::Failed && m_inPoint && !m_settingUp &&
          m_points > 1)
        AddMessage("", false, PointFailedText());
    }
  } catch (const std::exception& e) {
    m_result.status = RunStatus::Failed;
    m_result.error = std::string("the engine failed: ") + e.what();
  }
  m_connections = ConnectionLists();
  CleanupAll();
  MarkPassLimited();  // Cleanup may have written the last point's sets
  if (m_result.status == RunStatus::Interrupted) DropSetsOfPointsNotRun();
  if (m_result.interruptedPoint >= 0)
    MarkInterrupted(m_result.interruptedPoint);
  if (m_result.interruptedPoint >= 0 && m_result.status != RunStatus::Failed) {
    // Cleanup may have written the last counts of the interrupted point.
    try {
      PointDone(m_result.interruptedPoint, true);
    } catch (const RunAbort& a) {
      m_result.status = a.status;
      m_result.error = a.message;
    }
  }
  m_result.passes = m_passes;
  m_result.filesWritten = common::TakeWrittenFiles();
  return m_result;
}

bool RunState::RunSweepPoint(int point) {
  m_inPoint = true;
  m_settingUp = point == 0;
  EvaluateParameters(point, false);
  ResetPoint(point);
  for (size_t i : m_order) {
    HostBlock& b = *m_blocks[i];
    Call(b, b.simModel->InitParameters(), "InitParameters");
  }
  ClearPropertyLists();
  Propagate("parameter initialisation");
  AfterPropagation();
  SetPointStopTime();
  if (point == 0) CheckVectorsAreRead();
  m_settingUp = false;
  const bool more = RunPasses();
  m_inPoint = false;
  return more;
}

std::string RunState::PointFailedText() const {
  std::string values;
  for (const auto& [name, value] : SweepAt(m_point)) {
    if (value == DBL_MAX) continue;
    char number[32];
    std::snprintf(number, sizeof number, "%.6g", value);
    values += (values.empty() ? " (" : ", ") + name + " = " + number;
  }
  return "the run failed in sweep point " + std::to_string(m_point) + values +
         (values.empty() ? "" : ")");
}

}  // namespace zol::engine
