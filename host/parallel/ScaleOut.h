//===- ScaleOut.h - A run spread over processes or shards -------*- C++ -*-===//
//
// What `zolsim run --jobs N`, `--points SPEC` and `zolsim merge` ask of a
// run, turned into RunOptions::distribute: the sweep points run in worker
// processes (WorkerPool) or come from shard folders (ShardStore), and the
// records are put together in sweep order (SweepAssembly), so that the
// results, the text window and the tables are those of one process.
//
//   zol::parallel::ScaleOutRequest r;
//   r.jobs = 4; r.diagramPath = "ber.yaml"; r.out = "results";
//   std::string note;
//   if (auto error = zol::parallel::PlanScaleOut(r, diagram, options, &note))
//     ...;  // refused: print *error, exit status 2
//   zol::engine::Simulator sim(std::move(diagram), options);
//   sim.Run();  // as if one process ran every point
//
//===----------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagram/Diagram.h"
#include "engine/Simulator.h"

namespace zol::parallel {

struct ScaleOutRequest {
  /// Worker processes; 0: one per core this process may use.
  int jobs = 0;
  std::string points;  // --points text; "" every point
  /// Shard folders to merge instead of running.
  std::vector<std::string> mergeShards;
  std::string diagramPath;
  std::vector<std::string> sets;  // NAME=EXPR as given
  std::string out;                // results folder
};

/// Sets `options.distribute` when the request needs it (leaves it unset
/// for one process and every point). Returns why the request is refused,
/// or nullopt; `note` gets a remark worth printing (e.g. that a block makes
/// the sweep run in one process).
std::optional<std::string> PlanScaleOut(const ScaleOutRequest& request,
                                        const diagram::Diagram& d,
                                        engine::RunOptions& options,
                                        std::string* note);

/// The diagram file name a merge of `shards` names: as the shard holding
/// the first point recorded it, whatever order the shards are given in.
std::string MergedDiagramFile(const std::vector<std::string>& shards);

}  // namespace zol::parallel
