//===- RunStateResults.cpp - What each sweep point leaves -----------------===//
//
// After every finished sweep point, and after Cleanup for the point an
// interrupt ended, the point's data sets of every register go to
// RunOptions::onPointDone, so that results can be kept as the run goes.
// The data sets of the interrupted point are marked as such, and those of
// points the pass limit ended.
//
//===----------------------------------------------------------------------===//
#include <algorithm>

#include "engine/RunState.h"

namespace zol::engine {

bool RunState::InterruptRequested() const {
  return m_options.interrupt &&
         m_options.interrupt->load(std::memory_order_relaxed) != 0;
}

void RunState::PointDone(int point, bool interrupted) {
  MarkPassLimited();
  if (!m_options.onPointDone) return;
  PointRecord record;
  record.point = point;
  record.interrupted = interrupted;
  for (const RegisterData& r : m_registers) {
    // Everything but the data sets, which are not copied (they grow with
    // the points: copying them at every point made a long sweep O(n²)).
    RegisterData only;
    only.id = r.id;
    only.format = r.format;
    only.unitKind = r.unitKind;
    // A set beyond the run's points was selected by its block (BER_FL
    // publishes a stored curve, one set per stored point): it belongs to
    // no point and goes with each.
    for (const RegisterData::DataSet& set : r.sets)
      if (set.index == point || set.index >= m_points) only.sets.push_back(set);
    record.registers.push_back(std::move(only));
  }
  record.connections = ConnectionLists();
  try {
    m_options.onPointDone(record);
  } catch (const std::exception& e) {
    Fail(RunStatus::Failed, e.what());
  }
}

void RunState::MarkInterrupted(int point) {
  for (RegisterData& r : m_registers)
    for (RegisterData::DataSet& set : r.sets)
      if (set.index == point)
        set.named.emplace_back(kInterruptedName, std::vector<double>{1.0});
}

void RunState::DropSetsOfPointsNotRun() {
  // Blocks write a point's parameters into its set before its first pass
  // (point 0's while the run starts): a point an interrupt kept from
  // running leaves no set that would read as its result.
  auto ran = [&](int index) {
    return index < m_result.finishedPoints ||
           index == m_result.interruptedPoint || index >= m_points;
  };
  for (RegisterData& r : m_registers)
    r.sets.erase(std::remove_if(r.sets.begin(), r.sets.end(),
                                [&](const RegisterData::DataSet& set) {
                                  return !ran(set.index);
                                }),
                 r.sets.end());
}

void RunState::MarkPassLimited() {
  for (RegisterData& r : m_registers)
    for (RegisterData::DataSet& set : r.sets) {
      if (std::find(m_passLimited.begin(), m_passLimited.end(), set.index) ==
          m_passLimited.end())
        continue;
      bool marked = false;
      for (const auto& [name, values] : set.named)
        marked = marked || name == kPassLimitName;
      if (!marked)
        set.named.emplace_back(kPassLimitName, std::vector<double>{1.0});
    }
}

}  // namespace zol::engine
