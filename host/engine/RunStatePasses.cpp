//===- RunStatePasses.cpp - The passes of a sweep point -------------------===//
//
// The pass order, the state reset at the start of each point, what ends a
// point (controllers, the stop time, the pass limit, an idle run) and the
// progress reports made between passes.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cfloat>
#include <queue>

#include "engine/RunState.h"

namespace zol::engine {

void RunState::ComputePassOrder() {
  size_t n = m_blocks.size();
  std::vector<std::set<size_t>> upstream(n);
  for (const auto& c : m_d.connections)
    if (c.fromBlock != c.toBlock) upstream[c.toBlock].insert(c.fromBlock);
  std::vector<bool> placed(n, false);
  m_order.clear();
  while (m_order.size() < n) {
    size_t pick = n;
    for (size_t i = 0; i < n && pick == n; ++i) {
      if (placed[i]) continue;
      bool ready = true;
      for (size_t u : upstream[i])
        if (!placed[u]) ready = false;
      if (ready) pick = i;
    }
    if (pick == n) {
      // A feedback loop: its first block in diagram order that may prime
      // the loop runs first.
      for (size_t i = 0; i < n && pick == n; ++i)
        if (!placed[i] && !m_blocks[i]->noFeedbackLoop) pick = i;
      for (size_t i = 0; i < n && pick == n; ++i)
        if (!placed[i]) pick = i;
    }
    placed[pick] = true;
    m_order.push_back(pick);
  }
  std::vector<size_t> position(n);
  for (size_t k = 0; k < n; ++k) position[m_order[k]] = k;
  for (const auto& c : m_d.connections)
    m_blocks[c.toBlock]->nodes[c.toIndex]->loopClosing =
        position[c.fromBlock] >= position[c.toBlock];
}

bool RunState::PathBack(const HostBlock& b, int from, int to) const {
  const HostNode& start = *b.nodes[from];
  if (start.IsInput() || !b.nodes[to]->IsInput()) return false;
  std::queue<const HostNode*> q;
  for (const HostNode* s : start.sinks) q.push(s);
  std::set<const HostBlock*> expanded;
  while (!q.empty()) {
    const HostNode* in = q.front();
    q.pop();
    if (&in->block == &b) {
      if (in->index == to) return true;
      continue;
    }
    if (!expanded.insert(&in->block).second) continue;
    for (const auto& n : in->block.nodes)
      if (!n->IsInput())
        for (const HostNode* s : n->sinks) q.push(s);
  }
  return false;
}

double RunState::SimulatedTime() const {
  double t = -1.0;
  for (const auto& b : m_blocks) {
    bool fed = false;
    for (const auto& n : b->nodes)
      if (n->IsInput() && n->Connected()) fed = true;
    if (fed) continue;
    for (const auto& n : b->nodes) {
      if (n->IsInput() || !n->Connected()) continue;
      const PropertyList::Entry* e = n->own.Find("_TSTEP");
      if (!e || e->values.empty() || !(e->values[0] > 0.0) ||
          e->values[0] == DBL_MAX)
        continue;
      double bt = static_cast<double>(n->delivered) * e->values[0];
      t = t < 0 ? bt : std::min(t, bt);
    }
  }
  return t;
}

void RunState::ResetPoint(int point) {
  m_point = point;
  m_controllers.clear();
  m_doneControllers.clear();
  m_nextRequested = false;
  m_controlReleased = false;
  m_pointPasses = 0;
  for (auto& b : m_blocks)
    for (auto& n : b->nodes) {
      n->delivered = 0;
      if (n->IsInput()) n->fifo.Reset();
    }
  for (auto& q : m_queues) q.values.clear();
}

void RunState::SetPointStopTime() {
  m_stopTime = m_stopTimeOverride ? *m_stopTimeOverride
                                  : OptionValue("STOP_TIME").value_or(0.0);
  // A block that answers IKSimControlModel may end the run on its own
  // (a meter that does not sweep stops the run once it has counted).
  bool selfEnding = std::any_of(m_blocks.begin(), m_blocks.end(),
                                [](const auto& b) { return b->controlModel; });
  m_boundOnlyByControllers =
      !selfEnding && m_options.maxPassesPerPoint == 0 && !(m_stopTime > 0.0);
  bool unbounded =
      m_controllers.empty() && !selfEnding && m_options.maxPassesPerPoint == 0;
  if (unbounded && !(m_stopTime > 0.0))
    Fail(RunStatus::DiagramError,
         "nothing ends this run: no block ends its sweep (SweepControl) and "
         "STOP_TIME is not set");
  if (unbounded && SimulatedTime() < 0.0)
    Fail(RunStatus::DiagramError,
         "STOP_TIME is set, but no source publishes its time step (_TSTEP), "
         "so the simulated time cannot be measured");
}

void RunState::CollectPassLists() {
  m_passBlocks.clear();
  for (size_t i : m_order) m_passBlocks.push_back(m_blocks[i].get());
  m_outputNodes.clear();
  m_inputNodes.clear();
  for (const auto& b : m_blocks)
    for (const auto& n : b->nodes)
      (n->IsInput() ? m_inputNodes : m_outputNodes).push_back(n.get());
  // The pass length may differ from the last point's.
  m_clockStride = m_passesToClock = 1;
}

bool RunState::RunPasses() {
  m_inPasses = true;
  CollectPassLists();
  bool endRun = false;
  Activity last = CurrentActivity();
  uint64_t idlePasses = 0;
  for (;;) {
    for (HostBlock* b : m_passBlocks) {
      HRESULT hr = b->simModel->SimulationPass();
      if (hr == S_FALSE) endRun = true;
      if (hr != S_OK) Call(*b, hr, "SimulationPass");
    }
    ++m_passes;
    ++m_pointPasses;
    ReportProgress(false);
    if (endRun || m_stopRequested) {
      endRun = true;
      break;
    }
    if (m_nextRequested) break;
    if (!m_controllers.empty()) {
      if (m_doneControllers.size() == m_controllers.size()) break;
    } else if (m_controlReleased && m_boundOnlyByControllers) {
      break;  // the last bound let go and nothing else would end the point
    } else if (m_stopTime > 0.0 && SimulatedTime() >= m_stopTime) {
      break;
    }
    if (m_options.maxPassesPerPoint &&
        m_pointPasses >= m_options.maxPassesPerPoint) {
      m_passLimited.push_back(m_point);
      break;
    }
    if (InterruptRequested()) {
      // Only a point that would have gone on counts as interrupted.
      m_result.interruptedPoint = m_point;
      m_result.interruptedPoints = {m_point};
      endRun = true;
      break;
    }
    if (m_options.maxIdlePasses) {
      Activity now = CurrentActivity();
      idlePasses = now == last ? idlePasses + 1 : 0;
      last = now;
      if (idlePasses >= m_options.maxIdlePasses) FailIdle();
    }
  }
  m_inPasses = false;
  return !endRun;
}

void RunState::ReportProgress(bool force) {
  if (!m_options.onProgress) return;
  // Between reports the clock is read every m_clockStride passes: the
  // stride doubles while passes are short against the interval and halves
  // when they grow, so a report comes at most a sixteenth of the interval
  // late (an interval of 0 reads it, and reports, after every pass).
  if (!force && --m_passesToClock > 0) return;
  auto now = std::chrono::steady_clock::now();
  const double interval = m_options.progressInterval;
  const double sinceRead =
      std::chrono::duration<double>(now - m_lastClock).count();
  m_lastClock = now;
  if (sinceRead < interval / 64 && m_clockStride < kMaxClockStride)
    m_clockStride *= 2;
  else if (sinceRead > interval / 16 && m_clockStride > 1)
    m_clockStride /= 2;
  m_passesToClock = m_clockStride;
  if (!force &&
      std::chrono::duration<double>(now - m_lastProgress).count() < interval)
    return;
  m_lastProgress = now;
  Progress p;
  p.sweepPoint = m_point + 1;
  p.sweepPoints = m_points;
  p.passes = m_passes;
  p.samples = PointSamples();
  p.runSamples = m_doneSamples + p.samples;
  p.simulatedTime = std::max(0.0, SimulatedTime());
  p.elapsed = std::chrono::duration<double>(now - m_start).count();
  m_options.onProgress(p);
}

uint64_t RunState::PointSamples() const {
  uint64_t most = 0;
  for (const auto& b : m_blocks)
    for (const auto& n : b->nodes)
      if (!n->IsInput()) most = std::max<uint64_t>(most, n->delivered);
  return most;
}

RunState::Activity RunState::CurrentActivity() const {
  Activity a;
  for (const HostNode* n : m_inputNodes) a.waiting += n->fifo.Waiting();
  for (const HostNode* n : m_outputNodes) a.delivered += n->delivered;
  for (const auto& q : m_queues) a.queued += q.traffic;
  return a;
}

void RunState::FailIdle() {
  // The blocks whose connected outputs have handed on nothing in this
  // sweep point, upstream first: where the samples should have come from.
  std::string silent;
  for (size_t i : m_order) {
    const HostBlock& b = *m_blocks[i];
    bool connected = false, moved = false;
    for (const auto& n : b.nodes)
      if (!n->IsInput() && n->Connected()) {
        connected = true;
        moved = moved || n->delivered > 0;
      }
    if (connected && !moved) silent += (silent.empty() ? "" : ", ") + b.id;
  }
  Fail(RunStatus::Failed,
       "no samples moved in " + std::to_string(m_options.maxIdlePasses) +
           " passes; " +
           (silent.empty() ? std::string("no block hands on samples")
                           : "blocks that handed on no sample: " + silent) +
           " (the run would never end)");
}

}  // namespace zol::engine
