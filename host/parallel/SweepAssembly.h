//===- SweepAssembly.h - Records put together in sweep order ----*- C++ -*-===//
//
// Builds, from the records of the workers or shards that ran the points of
// a sweep, what one process running the same points would have given: the
// text and messages in order, the registers with one data set per point,
// the connection lists and the outcome of the run. The run ends where one
// process would have ended it: after a point that ends the run, in a point
// that failed, or after the last selected point. Points an interrupt ended
// (one per worker) are kept in their place, as far as they ran.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>

#include "engine/Simulator.h"
#include "parallel/PointRecords.h"

namespace zol::parallel {

struct Assembly {
  std::vector<OutputEvent> events;
  engine::DistributedRun run;
  std::vector<int> included;  // points whose results it holds, in order
  /// Those of `included` an interrupt ended (one per worker at most).
  std::vector<int> interrupted;
  /// Selected points up to the end of the run that no record holds.
  std::vector<int> missing;
  /// Set when a worker holds data for a point it did not run: a block
  /// writes across sweep points, and the parts do not add up.
  std::string problem;
};

Assembly Assemble(const SweepRecords& records,
                  const std::vector<int>& selected);

/// Hands events to the run's callbacks; without onText the text is kept in
/// `result.text`, and every message goes into `result.messages`.
void Replay(const std::vector<OutputEvent>& events,
            const engine::RunOptions& options, engine::RunResult& result);

}  // namespace zol::parallel
