//===- ScaleOutOptions.cpp - run --jobs and --points ----------------------===//
#include "cli/ScaleOutOptions.h"

#include <cstdio>

#include "cli/Commands.h"
#include "parallel/PointSelection.h"

namespace zol::cli {

// Connects the sweep-splitting options of the command line to the planner in parallel. The options
// fill a ScaleOutRequest during the parse, ApplyScaleOut then completes it with the diagram,
// overrides and output folder and has PlanScaleOut adjust the run options, and ShardPointCount
// works out the shard's size from the finished result.
void AddScaleOutOptions(CLI::App& app, parallel::ScaleOutRequest& r) {
  app.add_option("--jobs,-j", r.jobs,
                 "Worker processes for the sweep points (default, or 0: "
                 "every core this process may use; 1: run in this process)");
  app.add_option("--points", r.points,
                 "Run only these sweep points (from 0: 0-9, 3,7,12-15) or "
                 "shard I of K (I/K, I from 0), into the --out folder for "
                 "zolsim merge")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // CLI11 reads an empty return as valid. A blank selection is refused here because an
            // empty `points` means the whole sweep further on.
            return text.find_first_not_of(" \t") == std::string::npos
                       ? "empty selection: give sweep points (0-9, 3,7) or "
                         "a shard I/K"
                       : "";
          },
          "SPEC"));
  app.add_option("--merge-shards", r.mergeShards)
      ->group("")  // zolsim merge runs through this
      ->take_all();
}

int ApplyScaleOut(parallel::ScaleOutRequest r, const std::string& diagram,
                  const std::vector<std::string>& sets, const std::string& out,
                  const diagram::Diagram& d, engine::RunOptions& options) {
  // `r` is a copy, so the caller's request stays as parsed.
  r.diagramPath = diagram;
  r.sets = sets;
  r.out = out;
  std::string note;
  if (auto error = parallel::PlanScaleOut(r, d, options, &note)) {
    std::fprintf(stderr, "zolsim: %s\n", error->c_str());
    return kExitUsage;
  }
  // A note, unlike an error, is printed and the run goes on.
  if (!note.empty()) std::fprintf(stderr, "zolsim: %s\n", note.c_str());
  return 0;
}

int ShardPointCount(const parallel::ScaleOutRequest& r,
                    const engine::RunResult& result) {
  if (r.points.empty()) return 0;
  std::string error;
  auto s = parallel::PointSelection::Parse(r.points, &error);
  // A selection is resolved against the sweep's size, known from the result; one that does not
  // parse counts as 0, the same as no selection.
  return s ? static_cast<int>(s->Resolve(result.sweepPoints, &error).size())
           : 0;
}

}  // namespace zol::cli
