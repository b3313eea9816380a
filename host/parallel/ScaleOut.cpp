//===- ScaleOut.cpp - A run spread over processes or shards ---------------===//
#include "parallel/ScaleOut.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "engine/HostCktDescription.h"
#include "parallel/PointIndependence.h"
#include "parallel/ShardStore.h"
#include "parallel/SweepAssembly.h"
#include "parallel/WorkerPool.h"

namespace zol::parallel {
namespace {

namespace fs = std::filesystem;
using engine::DistributedRun;
using engine::RunStatus;

DistributedRun Refused(RunStatus status, const std::string& error) {
  DistributedRun r;
  r.result.status = status;
  r.result.error = error;
  return r;
}

// Compares what the paths lead to, not their spelling, so "out" and "./out" match. A folder that
// does not exist matches nothing, and errors count as no match rather than being thrown.
bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

std::string Join(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : "; ") + i;
  return s;
}

// What PlanScaleOut settles before the run. The distribute callback holds its own copy, so RunPool
// takes it as const. The manifest, diagramText and out are filled only for a shard, and selected
// is read only when earlier is set.
struct PoolPlan {
  int jobs = 1;
  PointSelection selection;
  bool shard = false;
  ShardManifest manifest;
  std::string diagramText, out;
  /// A shard run again into its folder: the points an earlier attempt
  /// finished (not run again) and every point the shard selects.
  std::optional<SweepRecords> earlier;
  std::vector<int> selected;
};

/// `records` with the points an earlier attempt of the shard finished.
SweepRecords WithEarlier(const PoolPlan& plan, const SweepRecords& records) {
  if (!plan.earlier) return records;
  SweepRecords all = records;
  const SweepRecords& e = *plan.earlier;
  all.points = e.points;
  // The new workers' prologue wins. The earlier one serves when no pool ran, and its stop time
  // comes along so that the two belong to the same attempt.
  if (!all.prologue) {
    all.prologue = e.prologue;
    all.stopAtStart = e.stopAtStart;
  }
  // Emplace leaves a new record in place if both attempts have the point.
  for (const auto& [k, p] : e.done) all.done.emplace(k, p);
  all.ends.insert(all.ends.begin(), e.ends.begin(), e.ends.end());
  return all;
}

/// Hands finished points to RunOptions::onPointDone as one record: the
/// data sets of every point, the property lists of the last.
void HandOver(const std::vector<const PointRecord*>& batch,
              const engine::RunOptions& o) {
  if (!o.onPointDone || batch.empty()) return;
  engine::PointRecord r;
  r.point = -1;
  // The points may come in any order. Registers are merged one point at a time through a record
  // that holds nothing else, each point's property lists are kept under its number, and the
  // highest point so far supplies r.connections: for a batch of 5 then 3 those stay the lists of
  // 5.
  for (const PointRecord* p : batch) {
    engine::PointRecord one;
    one.registers = p->registers;
    engine::MergePointRecord(r.registers, one);
    r.pointConnections[p->point] = p->connections;
    if (p->point > r.point) {
      r.point = p->point;
      r.connections = p->connections;
    }
  }
  o.onPointDone(r);
}

/// What a shard folder keeps of `records`: the prologue, the finished
/// points and the workers' ends, but not those of workers an interrupt
/// stopped in a point (another shard is to run that point again).
SweepRecords ShardKeeps(const SweepRecords& records) {
  SweepRecords keep;
  keep.points = records.points;
  keep.prologue = records.prologue;
  keep.stopAtStart = records.stopAtStart;
  keep.done = records.done;
  // The interrupted records themselves are not copied either, so the folder holds finished points
  // only.
  for (const auto& e : records.ends)
    if (!records.interrupted.count(e.lastPoint)) keep.ends.push_back(e);
  return keep;
}

/// Records the shard's finished points so far (`ended` once the run is
/// over) in its folder.
void KeepShard(const PoolPlan& plan, const SweepRecords& records,
               const std::vector<int>& interrupted,
               const std::vector<int>& notRun, bool ended) {
  // Works on a copy, since the plan's manifest serves as the template for each write of this run.
  ShardManifest m = plan.manifest;
  m.points = records.points;
  // The map runs in ascending order, so finished is sorted. MergedDiagramFile relies on that when
  // it takes front() as the shard's lowest point.
  for (const auto& [k, p] : records.done) m.finished.push_back(k);
  m.interrupted = interrupted;
  m.notRun = notRun;
  m.ended = ended;
  WriteShard(plan.out, m, ShardKeeps(records));
}

// Hands over the points of an earlier attempt, runs the rest in the pool, assembles both in sweep
// order, shows the output not shown yet, and only then settles the status. For a shard the folder
// is written after each batch and once more at the end.
DistributedRun RunPool(const PoolPlan& plan, const diagram::Diagram& d,
                       const engine::RunOptions& o) {
  // Collects the text and messages as they are replayed, during the run and after it; they replace
  // those of the assembled result further down. shownEvents counts the events already replayed, so
  // that none is shown twice.
  engine::RunResult shown;
  size_t shownEvents = 0;
  bool diagramKept = false;
  // A shard run again shows its output once every point is there, in order.
  const bool streamed = !plan.earlier;
  if (plan.earlier) {
    std::vector<const PointRecord*> kept;
    for (const auto& [k, p] : plan.earlier->done) kept.push_back(&p);
    HandOver(kept, o);
  }
  PoolOutcome po;
  // An empty selection normally means every point, but beside an earlier attempt it means none is
  // left (see ContinueEarlierAttempt). Starting the pool here would run the whole sweep again.
  if (plan.earlier && plan.selection.Text().empty()) {
    po.records.points = plan.earlier->points;  // every point is there
  } else {
    WorkerPool pool(d, o, plan.jobs, plan.selection);
    po = pool.Run(
        [&](const std::vector<OutputEvent>& events) {
          // When nothing is streamed, shownEvents stays 0 and the replay after the assembly begins
          // with the first event.
          if (!streamed) return;
          Replay(events, o, shown);
          shownEvents += events.size();
        },
        [&](const std::vector<const PointRecord*>& batch,
            const SweepRecords& sofar) {
          // Runs for each batch of finished points. A shard is stored at once, so a run that is
          // killed later leaves its finished points for the next attempt to continue from.
          HandOver(batch, o);
          if (!plan.shard) return;
          // The diagram text does not change during the run, so it is written once, before the
          // first records.
          if (!diagramKept) WriteShardDiagram(plan.out, plan.diagramText);
          diagramKept = true;
          // The earlier points are added to each write too; otherwise the folder would lose them
          // while the rest is still running. The false marks a shard that has not reached its end,
          // which MissingText words differently.
          KeepShard(plan, WithEarlier(plan, sofar), {}, {}, false);
        });
  }
  if (!po.selectionError.empty())
    return Refused(RunStatus::DiagramError, po.selectionError);

  const SweepRecords records = WithEarlier(plan, po.records);
  // In a continued shard the pool's own selection covers only the points that were left, so the
  // assembly is given the shard's full list instead.
  Assembly a = Assemble(records, plan.earlier ? plan.selected : po.selected);
  // A run that ended while setting up (every worker sets up at once) ran
  // no point, as in one process.
  if (!records.prologue) a.missing.clear();
  // The events streamed so far are taken to be the start of the assembled list: with 5 shown of 8,
  // the last 3 are replayed. The min keeps the iterator within the list when the assembly has
  // fewer events than were shown.
  Replay(std::vector<OutputEvent>(
             a.events.begin() +
                 static_cast<long>(std::min(shownEvents, a.events.size())),
             a.events.end()),
         o, shown);
  DistributedRun out = std::move(a.run);
  // Messages and text come from what was replayed, so this has to follow the last Replay into
  // shown, which is left moved-from.
  out.result.messages = std::move(shown.messages);
  out.result.text = std::move(shown.text);
  // Returns before the closing KeepShard, so a shard with such a problem is not marked as ended.
  if (!a.problem.empty()) {
    out.registers.clear();
    out.result.status = RunStatus::Failed;
    out.result.error = a.problem + "; run this diagram with --jobs 1";
    return out;
  }
  std::string notRun =
      a.missing.empty() ? ""
                        : "; sweep points not run: " + PointListText(a.missing);
  // The order sets which cause is reported: a dead worker comes before an interrupt, and an
  // interrupt before points that merely have no result.
  if (!po.deadWorkers.empty()) {
    out.result.status = RunStatus::Failed;
    out.result.error = Join(po.deadWorkers) + notRun;
  } else if (po.interrupted) {
    out.result.status = RunStatus::Interrupted;
    if (!a.missing.empty()) {
      // After an interrupt the missing points are told as a message and not as an error. It is
      // replayed into out.result, because shown has already given up its contents.
      engine::Message m{"", true,
                        "sweep points not run: " + PointListText(a.missing)};
      Replay({{true, "", m}}, o, out.result);
    }
  } else if (!a.missing.empty()) {
    out.result.status = RunStatus::Failed;
    // Dropping the first character removes the semicolon of notRun and keeps the space after it.
    out.result.error = "no result for" + notRun.substr(1);
  }
  // Failed and interrupted runs are stored as well, with their missing points and marked as ended.
  // The diagram is still to be written if no batch came in.
  if (plan.shard && out.result.status != RunStatus::DiagramError) {
    if (!diagramKept) WriteShardDiagram(plan.out, plan.diagramText);
    KeepShard(plan, records, a.interrupted, a.missing, true);
  }
  return out;
}

/// Which points no shard holds, why, and how to complete the run.
std::string MissingText(const std::vector<Shard>& shards,
                        const std::vector<int>& missing, int points) {
  // The map groups points by reason, while order remembers which reason came up first, so the text
  // follows the sweep and not the alphabet.
  std::map<std::string, std::vector<int>> why;  // reason -> points
  std::vector<std::string> order;
  std::vector<std::set<int>> chosen, cut;  // by shard
  for (const Shard& s : shards) {
    std::string ignored;
    // A selection that cannot be parsed or resolved counts as choosing no points; this text only
    // explains a refusal and must not fail itself.
    auto selection = PointSelection::Parse(s.manifest.selection, &ignored);
    std::vector<int> c =
        selection ? selection->Resolve(points, &ignored) : std::vector<int>();
    chosen.emplace_back(c.begin(), c.end());
    cut.emplace_back(s.manifest.interrupted.begin(),
                     s.manifest.interrupted.end());
  }
  std::vector<std::string> again;  // shards to run again, in order given
  auto runAgain = [&](const std::string& folder) {
    if (std::find(again.begin(), again.end(), folder) == again.end())
      again.push_back(folder);
  };
  // The first shard, in the order given, that was interrupted in the point or had selected it
  // supplies the reason and is the one suggested for running again. The interrupt is tested first
  // because such a point is usually selected too, and the interrupt tells more.
  for (int k : missing) {
    std::string reason = "in no shard's --points";
    for (size_t i = 0; i < shards.size(); ++i) {
      const Shard& s = shards[i];
      const ShardManifest& m = s.manifest;
      if (cut[i].count(k) || chosen[i].count(k)) runAgain(s.folder);
      if (cut[i].count(k)) {
        reason = "interrupted in " + s.folder;
        break;
      }
      if (chosen[i].count(k)) {
        reason = m.ended ? "not run by " + s.folder
                         : "not finished in " + s.folder +
                               ", which was stopped before its end";
        break;
      }
    }
    if (!why.count(reason)) order.push_back(reason);
    why[reason].push_back(k);
  }
  // With points 3, 4 and 9 missing of 10 this gives, for example, "no shard holds sweep points
  // 3-4, 9 (of 0-9): 3-4 interrupted in a; 9 in no shard's --points".
  std::string text = "no shard holds sweep point" +
                     std::string(missing.size() > 1 ? "s " : " ") +
                     PointListText(missing) + " (of 0-" +
                     std::to_string(points - 1) + "): ";
  for (size_t i = 0; i < order.size(); ++i)
    text += (i ? "; " : "") + PointListText(why[order[i]]) + " " + order[i];
  // Without its spaces the list can be typed as one command-line argument: "3-4, 9" becomes
  // "3-4,9".
  std::string spec = PointListText(missing);
  spec.erase(std::remove(spec.begin(), spec.end(), ' '), spec.end());
  std::string rerun;
  for (const auto& f : again) rerun += (rerun.empty() ? "" : ", ") + f;
  return text + "; run " + (missing.size() > 1 ? "them" : "it") +
         " with --points " + spec +
         " into another folder and merge that folder with these" +
         (again.empty()
              ? ""
              : ", or run " + rerun + " again as before, into the same folder" +
                    (again.size() > 1 ? "s" : "") +
                    " (a shard run again continues where it "
                    "stopped)");
}

/// Runs again, here, the points from the first that began with another
/// stop time than one process would give it (a block set the stop time in
/// a point another shard ran): their records replace the shards'. Returns
/// why that failed, or "".
std::string RunAgainWhereTheStopTimeDiffers(SweepRecords& all,
                                            const diagram::Diagram& d,
                                            const engine::RunOptions& o) {
  std::vector<int> every;
  for (int k = 0; k < all.points; ++k) every.push_back(k);
  const int f = FirstPointWithOtherStopTime(all, every, all.stopAtStart);
  if (f < 0) return "";
  // Ends as the stop time that point f - 1 left behind, or the one at the start when f is 0. The
  // lookups find their records, because the search for f stops at a point that has none.
  std::optional<double> at = all.stopAtStart;
  for (int k = 0; k < f; ++k) at = all.done.at(k).stopAfter;
  std::string ignored;
  // Runs f and all later points, not just f: a changed stop time in f can carry on into the points
  // after it.
  WorkerPool pool(
      d, o, UsableCores(),
      *PointSelection::Parse(
          std::to_string(f) + "-" + std::to_string(all.points - 1), &ignored));
  pool.StartWithStopTime(at);
  // Nothing is shown or handed over while these points run; MergeShards replays the whole output
  // after assembling again.
  PoolOutcome po = pool.Run(
      [](const std::vector<OutputEvent>&) {},
      [](const std::vector<const PointRecord*>&, const SweepRecords&) {});
  const std::string what =
      "sweep points " + std::to_string(f) + "-" +
      std::to_string(all.points - 1) +
      " began with another stop time in their shards than in one run, and "
      "running them again here ";
  if (!po.deadWorkers.empty()) return what + "failed: " + Join(po.deadWorkers);
  if (po.interrupted) return what + "was interrupted";
  // Both the points and the worker ends from f on are removed before the new ones go in. If the
  // new run ends sooner than the shards did, no old record stays behind it.
  all.done.erase(all.done.lower_bound(f), all.done.end());
  all.ends.erase(
      std::remove_if(all.ends.begin(), all.ends.end(),
                     [&](const WorkerEnd& e) { return e.lastPoint >= f; }),
      all.ends.end());
  for (auto& [k, p] : po.records.done) all.done[k] = std::move(p);
  for (auto& e : po.records.ends) all.ends.push_back(std::move(e));
  return "";
}

// Reads and checks every shard before combining any, then joins their records and assembles them
// as if one run had made them. Wrong or incomplete input gives DiagramError; a failed rerun or a
// problem found in the assembly gives Failed.
DistributedRun MergeShards(const std::vector<std::string>& folders,
                           const diagram::Diagram& d,
                           const engine::RunOptions& o) {
  std::vector<Shard> shards;
  try {
    for (const auto& f : folders) shards.push_back(ReadShard(f));
  } catch (const std::exception& e) {
    return Refused(RunStatus::DiagramError, e.what());
  }
  // Needs at least one folder, which PlanScaleOut ensures. The reference stays valid because
  // shards no longer grows, and the loops below move out the records but leave the manifests for
  // MissingText.
  const ShardManifest& first = shards.front().manifest;
  for (size_t i = 0; i < shards.size(); ++i) {
    const Shard& s = shards[i];
    // Each folder is compared with those before it. Without this, a folder given twice would be
    // reported as sweep points held by more than one shard.
    for (size_t j = 0; j < i; ++j)
      if (SameFolder(s.folder, shards[j].folder))
        return Refused(RunStatus::DiagramError,
                       s.folder + " is given twice" +
                           (s.folder == shards[j].folder
                                ? std::string()
                                : " (as " + shards[j].folder + ")"));
    const ShardManifest& m = s.manifest;
    // The comparison is with the running program, so shards that agree among themselves but come
    // from another build are refused too.
    if (m.version != ZolsimVersion() || m.build != BuildIdentity())
      return Refused(RunStatus::DiagramError,
                     s.folder + " was run by another zolsim (" + m.version +
                         ", build " + m.build + "); this is zolsim " +
                         ZolsimVersion() + ", build " + BuildIdentity() +
                         ": run the shards and the merge with one build");
    std::string why = ManifestDifference(m, first);
    if (!why.empty())
      return Refused(RunStatus::DiagramError,
                     "cannot merge " + s.folder + " with " +
                         shards.front().folder + ": " + why);
  }

  SweepRecords all;
  all.points = first.points;
  std::map<int, std::vector<std::string>> holders;
  for (Shard& s : shards) {
    // The first shard that has a prologue supplies it, together with the stop time that belongs to
    // it.
    if (!all.prologue && s.records.prologue) {
      all.prologue = std::move(s.records.prologue);
      all.stopAtStart = s.records.stopAtStart;
    }
    for (auto& [k, p] : s.records.done) {
      // Every holder of a point is noted, though emplace keeps only the first record. The merge is
      // refused below if any point has two, so the choice never reaches the results.
      holders[k].push_back(s.folder);
      all.done.emplace(k, std::move(p));
    }
    for (auto& e : s.records.ends) all.ends.push_back(std::move(e));
  }
  std::vector<std::string> twice;
  for (const auto& [k, who] : holders)
    if (who.size() > 1) {
      std::string names;
      for (const auto& w : who) names += (names.empty() ? "" : ", ") + w;
      twice.push_back(std::to_string(k) + " (" + names + ")");
    }
  if (!twice.empty())
    return Refused(RunStatus::DiagramError,
                   "sweep points in more than one shard: " + Join(twice));
  std::vector<int> every;
  for (int k = 0; k < all.points; ++k) every.push_back(k);
  // This first assembly shows which points are missing. They must all be there before the stop
  // times can be followed from point to point.
  Assembly a = Assemble(all, every);
  if (!all.prologue) a.missing.clear();  // the run ended setting up
  if (!a.missing.empty())
    return Refused(RunStatus::DiagramError,
                   MissingText(shards, a.missing, all.points));
  // Without a prologue the run ended while setting up, so there are no stop times to follow.
  if (all.prologue) {
    std::string e = RunAgainWhereTheStopTimeDiffers(all, d, o);
    if (!e.empty()) return Refused(RunStatus::Failed, e);
    // Assembled once more, since the rerun may have replaced records from some point on.
    a = Assemble(all, every);
  }
  if (!a.problem.empty()) return Refused(RunStatus::Failed, a.problem);
  DistributedRun out = std::move(a.run);
  Replay(a.events, o, out.result);
  return out;
}

// Returns the error, or nullopt on success, so a true result means failure. The file is read in
// binary mode so that digests are taken over its exact bytes.
std::optional<std::string> ReadFileText(const std::string& path,
                                        std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return std::nullopt;
}

/// What a shard run of `r` records as having run.
ShardManifest RunManifest(const ScaleOutRequest& r, const diagram::Diagram& d,
                          const engine::RunOptions& o,
                          const std::string& diagramText) {
  // Leaves out what only the run can tell: KeepShard adds the sweep size, the finished,
  // interrupted and missing points, and whether the run ended.
  ShardManifest m;
  m.version = ZolsimVersion();
  m.build = BuildIdentity();
  m.diagramFile = r.diagramPath;
  m.digest = DiagramDigest(diagramText);
  m.sets = r.sets;
  m.selection = r.points;
  m.maxPasses = o.maxPassesPerPoint;
  std::error_code ec;
  if (!o.projectFolder.empty())
    m.project =
        fs::weakly_canonical(fs::absolute(o.projectFolder, ec), ec).string();
  for (const auto& b : d.blocks)
    for (const auto& p : b.params) {
      if (!p.dataFile) continue;
      std::string text;
      const std::string path =
          engine::ResolveDataFilePath(o.projectFolder, p.text);
      // An unreadable file is the run's error to report, naming the block.
      if (ReadFileText(path, &text)) continue;
      // Each data file is recorded under its block id and parameter name, by digest and not by
      // content.
      m.dataFiles.emplace_back(b.id + " " + p.name, DiagramDigest(text));
    }
  return m;
}

/// A shard run into a folder that holds an earlier attempt of the same
/// shard (a requeued batch task, a rerun after a kill) keeps the points it
/// finished and runs only the others; a folder holding another run's
/// shard is refused.
std::optional<std::string> ContinueEarlierAttempt(PoolPlan& plan,
                                                  std::string* note) {
  std::error_code ec;
  // No manifest means there is no earlier attempt; the plan stays as it is and the shard runs
  // whole.
  if (!fs::exists(fs::path(plan.out) / kShardManifest, ec)) return std::nullopt;
  const std::string clear =
      "; remove its zolsim-shard.* files or give "
      "another --out";
  Shard earlier;
  try {
    earlier = ReadShard(plan.out);
  } catch (const std::exception& e) {
    return std::string("--out ") + plan.out +
           " holds a shard that cannot be "
           "continued: " +
           e.what() + clear;
  }
  const ShardManifest& m = earlier.manifest;
  // The sweep's size is known once the run is set up; the same diagram
  // and values give the same.
  ShardManifest now = plan.manifest;
  now.points = m.points;
  std::string why = ManifestDifference(now, m);
  // Selections are compared as text, so "0-2" and "0,1,2" count as different even though they
  // choose the same points.
  if (why.empty() && m.selection != plan.manifest.selection)
    why = "the --points differ (" + plan.manifest.selection + " against " +
          m.selection + ")";
  if (!why.empty())
    return "--out " + plan.out + " holds a shard of another run: " + why +
           clear;
  std::string error;
  // Resolved before the selection is narrowed below, so selected keeps the whole shard for the
  // final assembly.
  plan.selected = plan.selection.Resolve(m.points, &error);
  if (!error.empty()) return error;
  SweepRecords& kept = earlier.records;
  // Only workers that finished their last point are kept: the others'
  // points run again.
  kept.ends.erase(std::remove_if(kept.ends.begin(), kept.ends.end(),
                                 [&](const WorkerEnd& e) {
                                   return !kept.done.count(e.lastPoint);
                                 }),
                  kept.ends.end());
  std::vector<int> rest;
  // Walks the shard in sweep order and stops at a finished point that ended the run, as nothing
  // after it is to run. With 1, 4, 7, 10 selected, 1 and 7 finished and the run ended by 7, only 4
  // is left.
  for (int k : plan.selected) {
    auto it = kept.done.find(k);
    if (it == kept.done.end())
      rest.push_back(k);
    else if (!it->second.more)
      break;  // the run ended there
  }
  // Finished points without the output that precedes them cannot be put together, so they are
  // dropped and the shard starts over with its selection unchanged.
  if (!kept.prologue) kept.done.clear();
  if (kept.done.empty()) return std::nullopt;  // nothing to keep
  std::string text = PointListText(rest);
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  if (rest.empty()) {
    // The empty selection stands for "none left" here; RunPool recognizes it by earlier being set.
    plan.selection = PointSelection();
  } else {
    plan.selection = *PointSelection::Parse(text, &error);
  }
  *note = plan.out + " holds " + std::to_string(kept.done.size()) +
          " finished sweep point" + (kept.done.size() == 1 ? "" : "s") +
          " of this shard from an earlier attempt; " +
          (rest.empty() ? std::string("none is left to run")
                        : "running the other " + std::to_string(rest.size()));
  // Moved last, because kept is still needed for the counts in the note.
  plan.earlier = std::move(kept);
  return std::nullopt;
}

}  // namespace

// Checks the request first and prepares the run only afterwards. Leaving o.distribute unset is a
// valid outcome and means the usual run in one process.
std::optional<std::string> PlanScaleOut(const ScaleOutRequest& r,
                                        const diagram::Diagram& d,
                                        engine::RunOptions& o,
                                        std::string* note) {
  if (r.jobs < 0) return "--jobs takes a number of processes, 1 or more";
  // Has to come before the removal below, which would otherwise delete shard files that the merge
  // is about to read.
  for (const auto& f : r.mergeShards)
    if (!r.out.empty() && SameFolder(f, r.out))
      return "merge into a folder of its own, not into the shard " + f;
  // A run of every point (or a merge) into a folder that held a shard leaves no
  // shard files that no longer match its results.
  if (r.points.empty() && !r.out.empty())
    for (const char* f : {kShardManifest, kShardRecords, kShardDiagram}) {
      // The error code is ignored, so a file that is not there is no failure.
      std::error_code ec;
      fs::remove(fs::path(r.out) / f, ec);
    }

  if (!r.mergeShards.empty()) {
    // The callback runs after this function has returned, so it takes its own copy of the folders
    // and holds no reference to the request.
    std::vector<std::string> folders = r.mergeShards;
    o.distribute = [folders](const diagram::Diagram& dg,
                             const engine::RunOptions& opts) {
      return MergeShards(folders, dg, opts);
    };
    return std::nullopt;
  }

  PoolPlan plan;
  plan.jobs = r.jobs == 0 ? UsableCores() : r.jobs;
  if (!r.points.empty()) {
    std::string error;
    auto s = PointSelection::Parse(r.points, &error);
    if (!s) return error;
    plan.selection = *s;
    if (r.out.empty())
      return "--points runs a shard into a folder of its own: give --out DIR";
    plan.shard = true;
  }
  // A shard goes through the pool even with one job, because the pool delivers the records its
  // folder stores.
  if (plan.jobs == 1 && !plan.shard) return std::nullopt;
  // Such a sweep cannot be divided. A shard is refused, while a plain run falls back to one
  // process; the note appears only when more than one job was asked for explicitly, not when the
  // number was left at 0.
  if (auto why = BlockKeepingDataAcrossPoints(d)) {
    if (plan.shard)
      return "--points: " + *why +
             ", so its sweep cannot be split into shards; run it whole";
    if (r.jobs > 1) *note = *why + ", so its sweep runs in one process";
    return std::nullopt;
  }
  if (plan.shard) {
    if (auto e = ReadFileText(r.diagramPath, &plan.diagramText)) return e;
    plan.out = r.out;
    plan.manifest = RunManifest(r, d, o, plan.diagramText);
    // Comes last, as it compares the finished manifest with the folder's and may narrow the
    // selection that is copied into the callback below.
    if (auto e = ContinueEarlierAttempt(plan, note)) return e;
  }
  o.distribute = [plan](const diagram::Diagram& dg,
                        const engine::RunOptions& opts) {
    return RunPool(plan, dg, opts);
  };
  return std::nullopt;
}

// If no shard has a finished point, the name comes from the first readable one. Otherwise the
// lowest finished point decides: with fronts 4, 0 and 2 the second shard's name is returned.
std::string MergedDiagramFile(const std::vector<std::string>& shards) {
  std::string file;
  int first = -1;
  for (const auto& f : shards) {
    try {
      // Only the manifest is read, since the records are not needed for the name.
      ShardManifest m = ReadShardManifest(f);
      if (file.empty()) file = m.diagramFile;
      if (!m.finished.empty() && (first < 0 || m.finished.front() < first)) {
        first = m.finished.front();
        file = m.diagramFile;
      }
    } catch (const std::exception&) {
      // The merge itself reports unreadable shards.
    }
  }
  return file;
}

}  // namespace zol::parallel
