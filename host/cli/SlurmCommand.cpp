//===- SlurmCommand.cpp - zolsim slurm: a sweep as a Slurm job array -----===//
//
// Writes two batch scripts into OUT/slurm: a job array of K tasks, task i
// running `zolsim run --points i/K` into OUT/shards/i, and a merge job that
// runs `zolsim merge` over the K shard folders into OUT/results once every
// task ended, however it ended: when a task failed, the merge's log names
// the points missing and the tasks to run again (a task run again into
// its folder continues its shard). --submit hands both to sbatch (the
// merge depending on the array); --dry-run prints them and writes nothing.
// Every path in the scripts is absolute: OUT must be a folder every node
// sees.
//
//===----------------------------------------------------------------------===//
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cli/Commands.h"
#include "cli/RunSupport.h"
#include "parallel/PointIndependence.h"
#include "report/AtomicFile.h"

extern char** environ;

namespace zol::cli {
namespace {

namespace fs = std::filesystem;

struct SlurmArgs {
  std::string diagram, out, project, partition, time, account, mem;
  std::string mergeTime = "30:00";
  std::vector<std::string> sets, sbatchOptions;
  int shards = 0, cpusPerTask = 0;
  bool submit = false, dryRun = false;
};

/// `s` as one word of a POSIX shell command.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

/// A path as an #SBATCH option's value: sbatch splits these lines at
/// spaces and takes quotes, so a path with spaces is put in double quotes
/// (a path holding a quote or a control character is refused before).
std::string DirectiveValue(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return (ec ? fs::path(path) : p.lexically_normal()).string();
}

/// This program's own path, for the nodes to run.
std::string SelfPath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? "zolsim" : p.string();
}

struct Scripts {
  std::string shards, merge;
  std::string shardsPath, mergePath, results;
};

Scripts MakeScripts(const SlurmArgs& a) {
  const std::string out = Absolute(a.out), zolsim = SelfPath();
  const std::string slurm = out + "/slurm", shardDir = out + "/shards";
  const std::string name = fs::path(a.diagram).stem().string();
  std::string common;
  if (!a.partition.empty())
    common += "#SBATCH --partition=" + a.partition + "\n";
  if (!a.account.empty()) common += "#SBATCH --account=" + a.account + "\n";
  if (!a.mem.empty()) common += "#SBATCH --mem=" + a.mem + "\n";
  for (const auto& o : a.sbatchOptions) common += "#SBATCH " + o + "\n";

  Scripts s;
  s.shardsPath = slurm + "/shards.sbatch";
  s.mergePath = slurm + "/merge.sbatch";
  s.results = out + "/results";
  std::string run = Quoted(zolsim) + " run " + Quoted(Absolute(a.diagram));
  for (const auto& set : a.sets) run += " --set " + Quoted(set);
  if (!a.project.empty()) run += " --project " + Quoted(Absolute(a.project));
  run += " --points \"$SLURM_ARRAY_TASK_ID/" + std::to_string(a.shards) +
         "\" --jobs \"${SLURM_CPUS_PER_TASK:-1}\" --out " + Quoted(shardDir) +
         "/\"$SLURM_ARRAY_TASK_ID\"";
  // %A: a task run again gets a log of its own, beside the failed one.
  s.shards =
      "#!/bin/sh\n# Shard $SLURM_ARRAY_TASK_ID of " + std::to_string(a.shards) +
      " of " + a.diagram +
      " (written by zolsim slurm; a task run again into its folder "
      "continues its shard)\n#SBATCH --job-name=zolsim-" +
      name + "\n#SBATCH --array=0-" + std::to_string(a.shards - 1) +
      "\n#SBATCH --output=" + DirectiveValue(slurm + "/shard-%a-%A.log") +
      "\n" +
      (a.cpusPerTask > 0
           ? "#SBATCH --cpus-per-task=" + std::to_string(a.cpusPerTask) + "\n"
           : "") +
      (a.time.empty() ? "" : "#SBATCH --time=" + a.time + "\n") + common +
      "exec " + run + "\n";
  std::string merge = Quoted(zolsim) + " merge";
  std::string tasks;
  for (int i = 0; i < a.shards; ++i) {
    merge += " " + Quoted(shardDir + "/" + std::to_string(i));
    tasks += (i ? " " : "") + std::to_string(i);
  }
  merge += " --out " + Quoted(s.results);
  // The merge runs once every task ended; when points are missing it names
  // the tasks whose shards did not end complete, to be run again.
  s.merge =
      "#!/bin/sh\n# The " + std::to_string(a.shards) + " shards of " +
      a.diagram +
      " merged into one results folder (written by zolsim slurm)\n"
      "#SBATCH --job-name=zolsim-" +
      name +
      "-merge\n#SBATCH --output=" + DirectiveValue(slurm + "/merge-%j.log") +
      "\n" +
      (a.mergeTime.empty() ? "" : "#SBATCH --time=" + a.mergeTime + "\n") +
      common + merge +
      "\nstatus=$?\n"
      "if [ \"$status\" -eq 2 ]; then\n"
      "  again=\n"
      "  for i in " +
      tasks +
      "; do\n"
      "    m=" +
      Quoted(shardDir) +
      "/$i/zolsim-shard.json\n"
      "    if ! grep -q '\"ended\": true' \"$m\" 2>/dev/null ||\n"
      "       ! grep -q '\"not_run\": \\[\\]' \"$m\" ||\n"
      "       ! grep -q '\"interrupted\": \\[\\]' \"$m\"; then\n"
      "      again=\"$again${again:+,}$i\"\n"
      "    fi\n"
      "  done\n"
      "  if [ -n \"$again\" ]; then\n"
      "    echo \"zolsim slurm: array tasks that did not complete their "
      "shards: $again; run them again (each continues where it stopped), "
      "then the merge:\"\n"
      "    echo \"  id=\\$(sbatch --parsable --array=$again " +
      Quoted(s.shardsPath) +
      ")\"\n"
      "    echo \"  sbatch --dependency=afterany:\\${id%%;*} " +
      Quoted(s.mergePath) +
      "\"\n"
      "  fi\n"
      "fi\n"
      "exit \"$status\"\n";
  return s;
}

/// Runs sbatch with `args`; its job id, or "" with `error` set.
std::string Sbatch(const std::vector<std::string>& args, std::string* error) {
  std::vector<std::string> all = {"sbatch", "--parsable"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : all) argv.push_back(s.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) {
    *error = std::strerror(errno);
    return "";
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "sbatch", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    *error = std::string("cannot run sbatch: ") + std::strerror(rc) +
             " (is Slurm installed here?)";
    return "";
  }
  std::string output;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    output.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::string id = output.substr(0, output.find_first_of(";\n"));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || id.empty()) {
    *error = "sbatch refused the job (its message is above)";
    return "";
  }
  return id;
}

int Slurm(const SlurmArgs& a) {
  if (a.shards < 1) {
    std::fprintf(stderr,
                 "zolsim: --shards takes a number of shards, 1 or more\n");
    return kExitUsage;
  }
  if (a.submit && a.dryRun) {
    std::fprintf(stderr, "zolsim: --submit and --dry-run exclude each other\n");
    return kExitUsage;
  }
  std::vector<std::string> texts = {a.partition, a.time, a.account, a.mem,
                                    a.mergeTime};
  texts.insert(texts.end(), a.sbatchOptions.begin(), a.sbatchOptions.end());
  for (const auto& t : texts)
    for (char c : t)
      if (static_cast<unsigned char>(c) < 0x20) {
        std::fprintf(stderr,
                     "zolsim: a Slurm option holds a control character: "
                     "\"%s\"\n",
                     t.c_str());
        return kExitUsage;
      }
  // zolsim sets these lines itself; another would change what runs.
  for (const auto& o : a.sbatchOptions) {
    static const char* const own[] = {"--array",    "-a", "--output",     "-o",
                                      "--job-name", "-J", "--dependency", "-d",
                                      "--error",    "-e", "--time",       "-t"};
    const std::string flag = o.substr(0, o.find_first_of("= "));
    for (const char* f : own)
      if (flag == f) {
        std::fprintf(stderr,
                     "zolsim: --sbatch-option %s: zolsim sets %s itself%s\n",
                     o.c_str(), f,
                     flag == "--time" || flag == "-t"
                         ? " (use --time for the tasks, --merge-time for the "
                           "merge)"
                         : "");
        return kExitUsage;
      }
  }
  // Paths go into #SBATCH lines, which carry no quote or control character.
  const std::string outPath = Absolute(a.out);
  if (outPath.find_first_of("\"'\\%") != std::string::npos ||
      std::any_of(outPath.begin(), outPath.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20;
      })) {
    std::fprintf(stderr,
                 "zolsim: --out %s: the folder's name holds a quote, a "
                 "backslash, a %% or a control character, which the #SBATCH "
                 "lines cannot carry; choose another folder\n",
                 outPath.c_str());
    return kExitUsage;
  }
  // The diagram must load here, and split by point, before it is queued.
  LoadedDiagram l = LoadForRun(a.diagram, a.project);
  if (l.exitCode) return l.exitCode;
  // Each task runs in its own shard folder, where a relative name of a file
  // a source reads resolves.
  if (auto what = parallel::SourceReadingARelativeFile(*l.diagram)) {
    std::fprintf(stderr,
                 "zolsim: %s under a relative name, which each task would "
                 "look for in its own shard folder (%s/shards/I), where it "
                 "is not; give the file's absolute name in the diagram\n",
                 what->c_str(), Absolute(a.out).c_str());
    return kExitUsage;
  }
  engine::RunOptions check;
  if (!ParseOverrides(a.sets, check.overrides)) return kExitUsage;
  check.projectFolder = l.projectFolder;
  check.onMessage = [](const engine::Message&) {};
  engine::RunResult checked = engine::Simulator(*l.diagram, check).Check();
  if (checked.status != engine::RunStatus::Ok) {
    std::fprintf(stderr, "zolsim: %s\n", checked.error.c_str());
    return ExitCodeOf(checked);
  }
  // More shards than points is allowed (a shard may be empty), but said.
  if (checked.sweepPoints > 0 && a.shards > checked.sweepPoints) {
    const int idle = a.shards - checked.sweepPoints;
    std::fprintf(stderr,
                 "zolsim: warning: --shards %d: the sweep has %d point%s, so "
                 "%d task%s will have nothing to run\n",
                 a.shards, checked.sweepPoints,
                 checked.sweepPoints == 1 ? "" : "s", idle,
                 idle == 1 ? "" : "s");
  }
  if (auto why = parallel::BlockKeepingDataAcrossPoints(*l.diagram)) {
    std::fprintf(stderr,
                 "zolsim: %s, so its sweep cannot be split into shards; run "
                 "it whole\n",
                 why->c_str());
    return kExitUsage;
  }
  Scripts s = MakeScripts(a);
  if (a.dryRun) {
    std::printf("# %s\n%s\n# %s (once every shard ended)\n%s",
                s.shardsPath.c_str(), s.shards.c_str(), s.mergePath.c_str(),
                s.merge.c_str());
    return kExitOk;
  }
  try {
    std::error_code ec;
    fs::create_directories(fs::path(s.shardsPath).parent_path(), ec);
    report::WriteFileAtomically(s.shardsPath, s.shards);
    report::WriteFileAtomically(s.mergePath, s.merge);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zolsim: %s\n", e.what());
    return kExitFailed;
  }
  std::fprintf(stderr, "wrote %s\nwrote %s\n", s.shardsPath.c_str(),
               s.mergePath.c_str());
  if (!a.submit) {
    std::printf(
        "submit with:\n  id=$(sbatch --parsable %s)\n  sbatch "
        "--dependency=afterany:${id%%%%;*} %s\n",
        Quoted(s.shardsPath).c_str(), Quoted(s.mergePath).c_str());
    return kExitOk;
  }
  std::string error;
  std::string array = Sbatch({s.shardsPath}, &error);
  if (array.empty()) {
    std::fprintf(stderr, "zolsim: %s\n", error.c_str());
    return kExitFailed;
  }
  std::string merge =
      Sbatch({"--dependency=afterany:" + array, s.mergePath}, &error);
  if (merge.empty()) {
    std::fprintf(stderr, "zolsim: %s (the shards are queued as job %s)\n",
                 error.c_str(), array.c_str());
    return kExitFailed;
  }
  std::printf("shards: job %s (%d task%s)\nmerge: job %s\nresults: %s\n",
              array.c_str(), a.shards, a.shards == 1 ? "" : "s", merge.c_str(),
              s.results.c_str());
  return kExitOk;
}

CommandRegistrar s_slurm{
    {"slurm", 36, [](CLI::App& app) {
       app.description("Run a sweep as a Slurm job array and merge it");
       app.footer(
           "Writes OUT/slurm/shards.sbatch (a job array: task i runs zolsim "
           "run --points i/K into OUT/shards/i) and OUT/slurm/merge.sbatch "
           "(zolsim merge of the K shards into OUT/results). OUT must be a "
           "folder every node sees, and zolsim installed at the same path on "
           "every node. --submit queues both (the merge once every task ended; "
           "when one failed, the merge log names the tasks to run again) and "
           "prints the job ids; --dry-run prints the scripts "
           "and writes nothing.\nExit status: 0 done, 1 writing or "
           "submitting failed, 2 the diagram or the command line is wrong.");
       auto a = std::make_shared<SlurmArgs>();
       app.add_option("DIAGRAM", a->diagram, "Diagram file (YAML)")->required();
       app.add_option("--shards", a->shards, "Number of shards (array tasks)")
           ->required();
       app.add_option("--out", a->out, "Folder for scripts, shards, results")
           ->required();
       app.add_option("--set", a->sets,
                      "NAME=EXPR: replace a variable or system option "
                      "(repeatable)")
           ->take_all()
           ->allow_extra_args(false);
       app.add_option("--project", a->project,
                      "Project folder (default: the diagram's folder)");
       app.add_option("--partition", a->partition, "Slurm partition");
       app.add_option("--time", a->time, "Time limit per task (e.g. 2:00:00)");
       app.add_option("--merge-time", a->mergeTime,
                      "Time limit of the merge job (default 30:00)");
       app.add_option("--account", a->account, "Slurm account");
       app.add_option("--mem", a->mem, "Memory per task (e.g. 2G)");
       app.add_option("--cpus-per-task", a->cpusPerTask,
                      "Cores per task; each shard runs that many workers");
       app.add_option("--sbatch-option", a->sbatchOptions,
                      "Another #SBATCH line, e.g. --sbatch-option=--qos=long "
                      "(repeatable)");
       app.add_flag("--submit", a->submit, "Queue the jobs with sbatch");
       app.add_flag("--dry-run", a->dryRun, "Print the scripts only");
       return std::function<int()>([a] { return Slurm(*a); });
     }}};

}  // namespace
}  // namespace zol::cli
