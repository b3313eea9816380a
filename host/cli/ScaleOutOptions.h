//===- ScaleOutOptions.h - run --jobs and --points --------------*- C++ -*-===//
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/Simulator.h"
#include "parallel/ScaleOut.h"

namespace zol::cli {

/// Adds --jobs, --points and the hidden --merge-shards (used by `zolsim
/// merge`) to `zolsim run`.
void AddScaleOutOptions(CLI::App& app, parallel::ScaleOutRequest& request);

/// Plans the run's spread over processes; 0, or the exit status of a
/// refused run (the reason printed).
int ApplyScaleOut(parallel::ScaleOutRequest request, const std::string& diagram,
                  const std::vector<std::string>& sets, const std::string& out,
                  const diagram::Diagram& d, engine::RunOptions& options);

/// The number of sweep points a --points run selects of the run's sweep;
/// 0 for a run of every point.
int ShardPointCount(const parallel::ScaleOutRequest& request,
                    const engine::RunResult& r);

}  // namespace zol::cli
