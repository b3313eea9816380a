//===- RunCommand.cpp - zolsim run: one simulation ------------------------===//
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "cli/Commands.h"
#include "cli/InterruptSignals.h"
#include "cli/MeterSummaries.h"
#include "cli/RunMessages.h"
#include "cli/RunSupport.h"
#include "cli/ScaleOutOptions.h"
#include "factory/common/AssertionLog.h"
#include "parallel/ShardStore.h"
#include "report/ErrorRateReport.h"
#include "report/ResultsFolder.h"
#include "report/ResultsFolderPacer.h"
#include "rf/RfBudget.h"
#include "rf/RfBudgetTable.h"

namespace zol::cli {
namespace {

struct RunArgs : DiagramArgs {
  uint64_t maxPasses = 0;
  int32_t rfMode = 0;
  parallel::ScaleOutRequest scaleOut;
};

/// "7.16 Gsamples": three significant digits and an SI prefix.
std::string Engineering(double v, const char* unit) {
  static const char* const prefixes[] = {"", "k", "M", "G", "T", "P"};
  int p = 0;
  char number[32];
  for (;;) {
    std::snprintf(number, sizeof number, "%.3g", v);
    // 999.7 shows as 1e+03: the next prefix then.
    if (std::strtod(number, nullptr) < 1000.0 || p == 5) break;
    v /= 1000.0;
    ++p;
  }
  return std::string(number) + " " + prefixes[p] + unit;
}

double Rate(const engine::Progress& p) {
  return p.elapsed > 0 ? static_cast<double>(p.runSamples) / p.elapsed : 0;
}

void PrintProgress(const engine::Progress& p) {
  if (p.workers > 0) {
    std::fprintf(
        stderr, "\r\033[K%d of %d sweep points done  %d worker%s  %s  %s",
        p.pointsDone, p.sweepPoints, p.workers, p.workers == 1 ? "" : "s",
        Engineering(static_cast<double>(p.runSamples), "samples").c_str(),
        Engineering(Rate(p), "samples/s").c_str());
    std::fflush(stderr);
    return;
  }
  char time[32] = "";
  if (p.simulatedTime > 0)
    std::snprintf(time, sizeof time, "  t=%.4gs", p.simulatedTime);
  // Points are named from 0, as --points and the registers' sets name
  // them.
  std::fprintf(stderr, "\r\033[Ksweep point %d (of 0-%d)  pass %llu  %s%s  %s",
               p.sweepPoint - 1, p.sweepPoints - 1,
               static_cast<unsigned long long>(p.passes),
               Engineering(static_cast<double>(p.samples), "samples").c_str(),
               time, Engineering(Rate(p), "samples/s").c_str());
  std::fflush(stderr);
}

/// "interrupted by SIGINT after 2 of 5 sweep points; sweep point 2 is kept
/// as far as it ran, marked "interrupted"" (with workers: "sweep points 2
/// and 4 are kept as far as they ran"); points named from 0. A shard
/// counts its own points (`shardPoints` > 0): "after 6 of the shard's 12".
std::string InterruptText(int signal, const engine::RunResult& r,
                          int shardPoints) {
  const int of = shardPoints > 0 ? shardPoints : r.sweepPoints;
  std::string text = std::string("interrupted by ") + SignalName(signal) +
                     " after " + std::to_string(r.finishedPoints) + " of " +
                     (shardPoints > 0 ? "the shard's " : "") +
                     std::to_string(of) + " sweep point" + (of == 1 ? "" : "s");
  const std::vector<int>& cut = r.interruptedPoints;
  if (cut.empty()) return text;
  std::string which;
  for (size_t i = 0; i < cut.size(); ++i)
    which += (i == 0                ? ""
              : i + 1 == cut.size() ? " and "
                                    : ", ") +
             std::to_string(cut[i]);
  return text +
         (cut.size() == 1 ? "; sweep point " + which + " is"
                          : "; sweep points " + which + " are") +
         " kept as far as " + (cut.size() == 1 ? "it" : "they") +
         " ran, marked \"" + kInterruptedReason + "\"";
}

/// "stopped by BER1 after 2 of 3 sweep points; sweep point 2 was not run"
/// (points named from 0), for a
/// run a block ended before its last point. The block is the one that
/// asked, else a meter whose last point reached its trial limit.
std::string StoppedText(const engine::RunResult& r, const diagram::Diagram& d,
                        const std::vector<report::ErrorRateSummary>& meters) {
  std::string by = r.stoppedBy;
  for (const auto& s : meters)
    if (by.empty() && !s.points.empty() &&
        s.points.back().stopReason == "trial limit")
      by = s.meterId;
  std::string text = "the run was stopped by " + (by.empty() ? "a block" : by) +
                     " after " + std::to_string(r.finishedPoints) + " of " +
                     std::to_string(r.sweepPoints) + " sweep points; ";
  const int first = r.finishedPoints, last = r.sweepPoints - 1;
  text += first == last
              ? "sweep point " + std::to_string(first) + " was not run"
              : "sweep points " + std::to_string(first) + "-" +
                    std::to_string(last) + " were not run";
  int b = by.empty() ? -1 : d.FindBlock(by);
  if (b >= 0 && report::MeterKindOfBlockType(d.blocks[b].type))
    text += "\n(" + by +
            "'s NERRACT chooses whether a point that reaches the trial "
            "limit stops the run or goes on with the next point)";
  return text;
}

/// The property lists of the points the shards to merge hold, and of the
/// points that ended their runs; none when a shard cannot be read (the
/// merge says why).
PointPropertyLists ShardLists(const parallel::ScaleOutRequest& r) {
  PointPropertyLists lists;
  try {
    for (const auto& folder : r.mergeShards) {
      parallel::Shard shard = parallel::ReadShard(folder);
      for (auto& [k, p] : shard.records.done)
        lists[k] = std::move(p.connections);
      for (auto& e : shard.records.ends)
        if (e.lastPoint >= 0 && !e.connections.empty())
          lists.try_emplace(e.lastPoint, std::move(e.connections));
    }
  } catch (const std::exception&) {
    return {};
  }
  return lists;
}

/// A digest of the diagram file's bytes, as the shard files carry it.
std::string DigestOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return parallel::DiagramDigest(bytes.str());
}

int RunDiagram(const RunArgs& a) {
  engine::RunOptions o;
  if (!ParseOverrides(a.sets, o.overrides)) return kExitUsage;
  LoadedDiagram l = LoadForRun(a.diagram, a.project);
  if (l.exitCode) return l.exitCode;
  // The results folder is checked before anything runs.
  std::optional<report::ResultsFolder> out;
  if (!OpenResultsFolder(a.out, out)) return kExitUsage;
  o.projectFolder = l.projectFolder;
  // Files the blocks write under relative names go with the results.
  common::SetOutputFolder(a.out);
  o.maxPassesPerPoint = a.maxPasses;
  // A run refused before it starts leaves no folder it made.
  auto refuse = [&](int rc) {
    if (out) out->RemoveIfUnused();
    return rc;
  };
  if (int rc =
          ApplyScaleOut(a.scaleOut, a.diagram, a.sets, a.out, *l.diagram, o))
    return refuse(rc);
  // RF budget mode: the analysis runs after each propagation and answers
  // the blocks' signal power questions; it lives in this process.
  rf::RfBudget budget;
  if (a.rfMode != 0) {
    const parallel::ScaleOutRequest& so = a.scaleOut;
    if (so.jobs > 1 || !so.points.empty() || !so.mergeShards.empty()) {
      std::fprintf(stderr,
                   "zolsim: --rf-mode runs in one process; it cannot be "
                   "combined with --jobs, --points or merged shards\n");
      return refuse(kExitUsage);
    }
    o.distribute = nullptr;
    o.rfMode = a.rfMode;
    o.rfBudget = &budget;
    o.onPropagated = [&](const std::vector<engine::RfBlockView>& blocks) {
      budget.Analyse(blocks);
    };
  }
  // The folder is rewritten as points finish, paced; what the run shows
  // waits until the points it speaks of are written.
  std::function<void()> writeSoFar;
  report::ResultsFolderPacer pacer([&] { writeSoFar(); });
  bool progress = isatty(STDERR_FILENO);
  bool progressShown = false;
  auto clearProgress = [&] {
    if (progressShown) std::fputs("\r\033[K", stderr);
    progressShown = false;
  };
  // The progress line is cleared before the text window or a message
  // prints, and waits while the text window is in the middle of a line.
  bool textAtLineStart = true;
  o.onText = [&](const std::string& t) {
    pacer.Show([&, t] {
      clearProgress();
      std::fflush(stderr);
      std::fputs(t.c_str(), stdout);
      std::fflush(stdout);
      if (!t.empty()) textAtLineStart = t.back() == '\n';
    });
  };
  RunMessages messages;
  o.onMessage = [&](const engine::Message& m) {
    pacer.Show([&, m] {
      clearProgress();
      messages.Print(m);
    });
  };
  if (progress || out)
    o.onProgress = [&](const engine::Progress& p) {
      pacer.Tick();
      if (!progress || !textAtLineStart || pacer.Behind()) return;
      PrintProgress(p);
      progressShown = true;
    };
  const diagram::Diagram* diagram = nullptr;
  // A merge runs the shards' copy of the diagram: the summaries name the
  // file the shards were run from (the copy has the same bytes).
  std::string diagramFile = a.diagram;
  if (!a.scaleOut.mergeShards.empty())
    diagramFile = parallel::MergedDiagramFile(a.scaleOut.mergeShards);
  const std::string digest = DigestOfFile(a.diagram);
  auto summaries = [&](const std::vector<engine::RegisterData>& registers,
                       const PointPropertyLists& lists, int interruptedPoint) {
    std::vector<report::ErrorRateSummary> meters =
        MeterSummaries(*diagram, registers, lists, interruptedPoint);
    for (auto& s : meters) {
      s.diagramFile = diagramFile;
      s.diagramDigest = digest;
    }
    return meters;
  };
  std::vector<engine::RegisterData> soFar;
  // Each point's lists name the seeds it used (workers hand points back in
  // any order; a merge reads them from the shards).
  PointPropertyLists pointLists;
  if (!a.scaleOut.mergeShards.empty()) pointLists = ShardLists(a.scaleOut);
  int interruptedSoFar = -1;
  writeSoFar = [&] {
    out->Write(soFar, summaries(soFar, pointLists, interruptedSoFar), false);
  };
  o.onPointDone = [&](const engine::PointRecord& record) {
    if (!record.connections.empty())
      pointLists[record.point] = record.connections;
    for (const auto& [k, lists] : record.pointConnections)
      if (!lists.empty()) pointLists[k] = lists;
    if (!out) return;
    engine::MergePointRecord(soFar, record);
    interruptedSoFar = record.interrupted ? record.point : -1;
    pacer.PointDone();
  };
  InterruptSignals signals;
  o.interrupt = &signals.Flag();
  engine::Simulator sim(std::move(*l.diagram), o);
  diagram = &sim.GetDiagram();
  messages.SetDiagram(diagram, diagramFile);
  engine::RunResult r = sim.Run();
  pacer.CatchUp();
  clearProgress();
  messages.PrintFailure(r, "the simulation failed: ");
  if (r.status == engine::RunStatus::DiagramError || r.failedSettingUp) {
    if (out) out->RemoveIfUnused();
    return ExitCodeOf(r);
  }
  // The lists as the run ended: those of a point that failed or ended the
  // run too.
  if (!sim.Connections().empty())
    pointLists[std::max(r.sweepPoints, 0)] = sim.Connections();
  std::vector<report::ErrorRateSummary> meters =
      summaries(sim.Registers(), pointLists, r.interruptedPoint);
  for (const auto& s : meters)
    std::printf("\n%s", report::FormatTextTable(s).c_str());
  if (a.rfMode != 0)
    std::printf("\nRF budget\n%s", rf::BudgetTable(budget.Rows()).c_str());
  std::fflush(stdout);
  int status = ExitCodeOf(r);
  if (out && a.rfMode != 0) {
    try {
      out->Note(rf::WriteBudgetCsv(out->Path(), budget.Rows()));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zolsim: %s\n", e.what());
      status = kExitFailed;
    }
  }
  if (out) {
    // Each file written is named on stderr, after the tables on stdout.
    std::string error;
    try {
      out->Write(sim.Registers(), meters);
    } catch (const std::exception& e) {
      error = e.what();
    }
    for (const auto& path : r.filesWritten) out->Note(path);
    for (const auto& path : out->Files())
      std::fprintf(stderr, "wrote %s\n", path.c_str());
    if (!error.empty()) {
      std::fprintf(stderr, "zolsim: %s\n", error.c_str());
      status = kExitFailed;
    }
    std::set<std::string> meterIds;
    for (const auto& b : diagram->blocks)
      if (report::MeterKindOfBlockType(b.type)) meterIds.insert(b.id);
    const std::vector<std::string> foreign = out->ForeignSummaries(meterIds);
    if (!foreign.empty()) {
      std::string list;
      for (const auto& f : foreign) list += (list.empty() ? "" : ", ") + f;
      std::fprintf(stderr,
                   "zolsim: warning: %s also holds summaries of meters this "
                   "diagram does not have, left by an earlier run: %s\n",
                   out->Path().c_str(), list.c_str());
    }
    // A failed run that wrote nothing leaves no folder it made.
    if (r.status == engine::RunStatus::Failed) out->RemoveIfUnused();
  } else {
    for (const auto& path : r.filesWritten)
      std::fprintf(stderr, "wrote %s\n", path.c_str());
  }
  if (int signal = signals.Signal()) {
    std::fprintf(
        stderr, "zolsim: %s\n",
        InterruptText(signal, r, ShardPointCount(a.scaleOut, r)).c_str());
    return 128 + signal;
  }
  // A block may end the run early (a meter at its trial limit): that is
  // the diagram's choice, but the points left out are named.
  // (A shard runs only some of the points.)
  const bool wholeSweep = a.scaleOut.points.empty();
  if (r.status == engine::RunStatus::Ok && wholeSweep &&
      r.finishedPoints < r.sweepPoints)
    std::fprintf(stderr, "zolsim: %s\n",
                 StoppedText(r, *diagram, meters).c_str());
  return status;
}

CommandRegistrar s_run{
    {"run", 30, [](CLI::App& app) {
       app.description("Run a diagram and write its results");
       app.footer(
           "The text window goes to stdout, warnings to stderr as \"ID: "
           "message\" and errors as \"FILE:LINE:COL: block ID: message\", "
           "then each error-rate meter's summary table. With "
           "--out every data register is written as DIR/<ID>.register.csv and "
           "each meter's summary as DIR/<ID>.csv, .json and .svg, replaced "
           "with the points so far as they finish; stderr names each file "
           "written.\nCtrl-C (SIGINT), SIGTERM or SIGHUP end the "
           "run after the pass in progress and keep the results, the "
           "interrupted point marked \"interrupted\"; a second one ends at "
           "once. A closed stdout (| head) ends the run the same way.\nExit "
           "status: 0 done, 1 the simulation failed, 2 the "
           "diagram or the command line is wrong, 128 + the signal's number "
           "when interrupted (130 for Ctrl-C, 143 for SIGTERM).");
       auto a = std::make_shared<RunArgs>();
       AddDiagramOptions(app, *a, "Folder for the result files");
       app.add_option("--max-passes", a->maxPasses,
                      "End each sweep point after this many passes (a "
                      "positive count; default: no limit)")
           ->check(CLI::Validator(
               [](std::string& text) -> std::string {
                 bool digits =
                     !text.empty() && text.size() < 19 &&
                     text.find_first_not_of("0123456789") == std::string::npos;
                 if (digits && std::stoull(text) > 0) return "";
                 return "takes a positive whole number of passes (got " + text +
                        ")";
               },
               "PASSES"));
       app.add_option("--rf-mode", a->rfMode,
                      "RF budget mode: 0 time-domain only, 1 RF budget, 2 RF "
                      "budget with components; the budget table follows the "
                      "meters' and goes to DIR/rf-budget.csv")
           ->check(CLI::Range(0, 2));
       AddScaleOutOptions(app, a->scaleOut);
       return std::function<int()>([a] { return RunDiagram(*a); });
     }}};

}  // namespace
}  // namespace zol::cli
