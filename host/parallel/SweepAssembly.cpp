//===- SweepAssembly.cpp - Records put together in sweep order ------------===//
#include "parallel/SweepAssembly.h"

#include <algorithm>
#include <climits>
#include <map>

namespace zol::parallel {
namespace {

// Returns a pointer into `regs`, valid while that list is unchanged, or null when the register or
// its set for the point is absent.
const engine::RegisterData::DataSet* SetOf(
    const std::vector<engine::RegisterData>& regs, const std::string& id,
    int point) {
  for (const auto& r : regs)
    if (r.id == id)
      for (const auto& s : r.sets)
        if (s.index == point) return &s;
  return nullptr;
}

/// A point's record: finished or, when an interrupt ended it, as far as
/// it ran.
const PointRecord& RecordOf(const SweepRecords& records, int point) {
  // A finished record wins over an interrupted one. With neither, at() throws, so Assemble must
  // skip the point a worker failed in.
  auto it = records.done.find(point);
  return it != records.done.end() ? it->second : records.interrupted.at(point);
}

}  // namespace

Assembly Assemble(const SweepRecords& records,
                  const std::vector<int>& selected) {
  Assembly a;
  std::map<int, const WorkerEnd*> endAt;  // by the last point begun
  // Workers that began no point are left out; of two ends with the same last point, the later in
  // the list counts.
  for (const auto& e : records.ends)
    if (e.lastPoint >= 0) endAt[e.lastPoint] = &e;
  bool partial = false;
  // Say 0 to 4 are selected and 0, 1 and 3 finished. If all three have `more` set, they are
  // included and 2 and 4 are missing; if point 1 has it false, the loop stops there and nothing is
  // missing. An interrupted point does not stop it, as other workers may have gone further.
  for (int k : selected) {
    if (auto it = records.done.find(k); it != records.done.end()) {
      a.included.push_back(k);
      if (!it->second.more) break;
    } else if (records.interrupted.count(k)) {
      a.included.push_back(k);
      a.interrupted.push_back(k);
    } else if (auto e = endAt.find(k);
               e != endAt.end() && e->second->endedInPoint) {
      a.included.push_back(k);
      partial = true;
      break;
    } else {
      a.missing.push_back(k);
    }
  }
  const int last = a.included.empty() ? -1 : a.included.back();
  // The worker end that gives the run its outcome: the one that began the last included point or,
  // with nothing included, the first that began none. It may stay null.
  const WorkerEnd* tail = nullptr;
  if (last >= 0) {
    if (auto e = endAt.find(last); e != endAt.end()) tail = e->second;
  } else {
    for (const auto& e : records.ends)
      if (e.lastPoint < 0 && !tail) tail = &e;
  }

  if (records.prologue)
    a.events.insert(a.events.end(), records.prologue->begin(),
                    records.prologue->end());
  uint64_t passes = 0;
  for (int k : a.included) {
    if (partial && k == last) continue;
    const PointRecord& p = RecordOf(records, k);
    a.events.insert(a.events.end(), p.events.begin(), p.events.end());
    passes += p.passes;
  }

  engine::RunResult& result = a.run.result;
  result.sweepPoints = records.points;
  if (tail) {
    a.events.insert(a.events.end(), tail->events.begin(), tail->events.end());
    result.status = tail->status;
    result.error = tail->error;
    result.failedSettingUp = tail->failedSettingUp;
    a.run.connections = tail->connections;
    if (partial) {
      // A worker's pass count covers all its points. If it finished points of 100 and 50 passes
      // and failed at a total of 170, the failed point adds 20. The test below keeps the unsigned
      // difference from wrapping.
      uint64_t before = 0;
      for (int k : tail->pointsRun)
        if (auto it = records.done.find(k); it != records.done.end())
          before += it->second.passes;
      passes += tail->passes >= before ? tail->passes - before : 0;
    }
  } else if (!records.ends.empty()) {
    a.run.connections = records.ends.front().connections;
  }
  result.passes = passes;
  result.finishedPoints = static_cast<int>(a.included.size()) -
                          (partial ? 1 : 0) -
                          static_cast<int>(a.interrupted.size());
  result.interruptedPoints = a.interrupted;
  if (!a.interrupted.empty()) result.interruptedPoint = a.interrupted.front();
  // Files the blocks wrote: the workers' lists, by the first point each ran.
  std::vector<const WorkerEnd*> byPoint;
  for (const auto& e : records.ends) byPoint.push_back(&e);
  // INT_MAX sorts workers that ran nothing to the end.
  auto firstPoint = [](const WorkerEnd* e) {
    return e->pointsRun.empty() ? INT_MAX : e->pointsRun.front();
  };
  std::stable_sort(byPoint.begin(), byPoint.end(),
                   [&](const WorkerEnd* x, const WorkerEnd* y) {
                     return firstPoint(x) < firstPoint(y);
                   });
  for (const WorkerEnd* e : byPoint)
    for (const auto& f : e->filesWritten)
      if (std::find(result.filesWritten.begin(), result.filesWritten.end(),
                    f) == result.filesWritten.end())
        result.filesWritten.push_back(f);

  // Registers: in the order the last worker opened them, then any that
  // only other points opened; one data set per point.
  std::vector<engine::RegisterData>& regs = a.run.registers;
  // Copies a register's description without its data sets, which are added below in point order.
  // The first description with a given id is kept.
  auto addHeader = [&](const engine::RegisterData& r) {
    for (const auto& have : regs)
      if (have.id == r.id) return;
    engine::RegisterData h;
    h.id = r.id;
    h.format = r.format;
    h.unitKind = r.unitKind;
    regs.push_back(std::move(h));
  };
  if (tail)
    for (const auto& r : tail->registers) addHeader(r);
  for (int k : a.included)
    if (!(partial && k == last))
      for (const auto& r : RecordOf(records, k).registers) addHeader(r);
  for (auto& reg : regs)
    for (int k : a.included) {
      // For the last point the worker's final registers are used, since they were taken after the
      // run was over. A point that failed has no other source.
      const engine::RegisterData::DataSet* s = nullptr;
      if (tail && k == last)
        s = SetOf(tail->registers, reg.id, k);
      else
        s = SetOf(RecordOf(records, k).registers, reg.id, k);
      if (s) reg.sets.push_back(*s);
    }

  for (const auto& e : records.ends)
    if (a.problem.empty()) a.problem = e.problem;
  return a;
}

void Replay(const std::vector<OutputEvent>& events,
            const engine::RunOptions& options, engine::RunResult& result) {
  // Events go out in list order, so text and messages keep their interleaving. `result` is added
  // to, not cleared.
  for (const auto& e : events) {
    if (e.isMessage) {
      result.messages.push_back(e.message);
      if (options.onMessage) options.onMessage(e.message);
    } else if (options.onText) {
      options.onText(e.text);
    } else {
      result.text += e.text;
    }
  }
}

}  // namespace zol::parallel
