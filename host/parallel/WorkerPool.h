//===- WorkerPool.h - Sweep points in worker processes ----------*- C++ -*-===//
//
// Runs the selected sweep points of a diagram in forked worker processes.
// Each worker sets the run up as one process would, then takes the next
// point not yet taken (a counter shared by every worker), so fast workers
// take more points; it skips the points it did not take and reports each
// point it finished over a pipe. The first worker starts alone and tells
// how many points the sweep has as soon as it knows, before any block is
// set up; the others start then, up to `jobs` and no more than there are
// points, and every worker sets the run up at the same time.
//
// The pool stops handing out points after a point that ends the run or
// fails (workers already past it are stopped), after a worker died, and
// when RunOptions::interrupt is set (Ctrl-C). On an interrupt each worker
// ends the point it runs after the pass in progress, runs Cleanup and
// reports that point as interrupted, as one process would. Finished points
// are kept in every case. Workers die with the parent.
//
// Each point records the stop time blocks had set (SetStopTime) as it
// began and ended. When the pool runs consecutive points (every point, or
// a tail with a known start), the points from the first that began with
// another stop time than one process would give it run again in a new
// round of workers, and are shown only once they are right.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagram/Diagram.h"
#include "engine/Simulator.h"
#include "parallel/PointRecords.h"
#include "parallel/PointSelection.h"

namespace zol::parallel {

struct PoolOutcome {
  SweepRecords records;
  std::vector<int> selected;  // resolved against the sweep
  /// The selection does not fit the sweep ("--points 0-9: the sweep has
  /// 5 points (0-4)").
  std::string selectionError;
  /// "worker 1234 running sweep point 7 died: killed by signal 9", ...
  std::vector<std::string> deadWorkers;
  bool interrupted = false;
};

class WorkerPool {
 public:
  WorkerPool(const diagram::Diagram& d, const engine::RunOptions& options,
             int jobs, PointSelection selection);
  /// The selection is the sweep's points from one to the last, and the
  /// first of them begins with stop time `t` as set by blocks (SetStopTime)
  /// in the points before it.
  void StartWithStopTime(std::optional<double> t) { m_startStopTime = t; }
  /// Runs the points. `onEvents` gets the output of the prologue and of
  /// each point as soon as every point before it has arrived; `onPoints`
  /// gets the finished points as they arrive, in any order (those that
  /// arrived together at once), with every record so far.
  PoolOutcome Run(
      const std::function<void(const std::vector<OutputEvent>&)>& onEvents,
      const std::function<void(const std::vector<const PointRecord*>&,
                               const SweepRecords&)>& onPoints);

 private:
  const diagram::Diagram& m_diagram;
  const engine::RunOptions& m_options;
  int m_jobs;
  PointSelection m_selection;
  std::optional<std::optional<double>> m_startStopTime;
};

/// The number of cores this process may run on (at least 1).
int UsableCores();

}  // namespace zol::parallel
