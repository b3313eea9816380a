//===- MergeCommand.cpp - zolsim merge: shard folders into one run -------===//
//
// Runs `zolsim run` on the diagram the shards recorded, with the shards'
// --set values, taking every sweep point from the shard records instead of
// simulating it: the results folder, text window and tables are those of
// `zolsim run` itself.
//
//===----------------------------------------------------------------------===//
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cli/Commands.h"
#include "parallel/ShardStore.h"

namespace zol::cli {
namespace {

struct MergeArgs {
  std::vector<std::string> shards;
  std::string out;
};

int Merge(const MergeArgs& a) {
  parallel::ShardManifest m;
  try {
    m = parallel::ReadShardManifest(a.shards.front());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zolsim: %s\n", e.what());
    return kExitUsage;
  }
  std::string diagram =
      (std::filesystem::path(a.shards.front()) / parallel::kShardDiagram)
          .string();
  std::vector<std::string> args = {"zolsim", "run", diagram, "--jobs", "1"};
  for (const auto& s : m.sets) args.insert(args.end(), {"--set", s});
  // Points the merge runs again (see zolsim run) run as the shards did.
  const std::string passes = std::to_string(m.maxPasses);
  if (m.maxPasses) args.insert(args.end(), {"--max-passes", passes});
  std::error_code ec;
  if (std::filesystem::is_directory(m.project, ec))
    args.insert(args.end(), {"--project", m.project});
  args.insert(args.end(), {"--out", a.out, "--merge-shards"});
  args.insert(args.end(), a.shards.begin(), a.shards.end());
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  execv("/proc/self/exe", argv.data());
  std::fprintf(stderr, "zolsim: cannot run zolsim again: %s\n",
               std::strerror(errno));
  return kExitFailed;
}

CommandRegistrar s_merge{
    {"merge", 35, [](CLI::App& app) {
       app.description("Merge shard folders into the results of one run");
       app.footer(
           "Each shard folder is the --out of `zolsim run --points SPEC`. The "
           "shards must come from the same diagram, --set values, "
           "--max-passes, "
           "project folder, data files and zolsim build, and hold every sweep "
           "point once; the merged folder, text "
           "window and tables are those of one `zolsim run` over every "
           "point.\nExit status: 0 done, 1 the run failed, 2 the shards do "
           "not fit together.");
       auto a = std::make_shared<MergeArgs>();
       app.add_option("DIR", a->shards, "Shard folders")->required();
       app.add_option("--out", a->out, "Folder for the merged results")
           ->required();
       return std::function<int()>([a] { return Merge(*a); });
     }}};

}  // namespace
}  // namespace zol::cli
