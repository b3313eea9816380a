//===- ScaleOut.cpp - A run spread over processes or shards ---------------===//
#include "parallel/ScaleOut.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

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

std::string Join(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : "; ") + i;
  return s;
}

struct PoolPlan {
  int jobs = 1;
  PointSelection selection;
  bool shard = false;
  ShardManifest manifest;
  std::string diagramText, out;
};

/// What a shard folder keeps of `records`: the prologue, the finished
/// points and the workers' ends, but not those of workers an interrupt
/// stopped in a point (another shard is to run that point again).
SweepRecords ShardKeeps(const SweepRecords& records) {
  SweepRecords keep;
  keep.points = records.points;
  keep.prologue = records.prologue;
  keep.stopAtStart = records.stopAtStart;
  keep.done = records.done;
  for (const auto& e : records.ends)
    if (!records.interrupted.count(e.lastPoint)) keep.ends.push_back(e);
  return keep;
}

/// Records the shard's finished points so far (`ended` once the run is
/// over) in its folder.
void KeepShard(const PoolPlan& plan, const SweepRecords& records,
               const std::vector<int>& interrupted,
               const std::vector<int>& notRun, bool ended) {
  ShardManifest m = plan.manifest;
  m.points = records.points;
  for (const auto& [k, p] : records.done) m.finished.push_back(k);
  m.interrupted = interrupted;
  m.notRun = notRun;
  m.ended = ended;
  WriteShard(plan.out, m, ShardKeeps(records));
}

DistributedRun RunPool(const PoolPlan& plan, const diagram::Diagram& d,
                       const engine::RunOptions& o) {
  WorkerPool pool(d, o, plan.jobs, plan.selection);
  engine::RunResult shown;
  size_t shownEvents = 0;
  bool diagramKept = false;
  PoolOutcome po = pool.Run(
      [&](const std::vector<OutputEvent>& events) {
        Replay(events, o, shown);
        shownEvents += events.size();
      },
      [&](const std::vector<const PointRecord*>& batch,
          const SweepRecords& sofar) {
        if (o.onPointDone) {
          // One record with the data sets of every point in the batch, the
          // property lists of the last.
          engine::PointRecord r;
          r.point = -1;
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
        if (!plan.shard) return;
        if (!diagramKept) WriteShardDiagram(plan.out, plan.diagramText);
        diagramKept = true;
        KeepShard(plan, sofar, {}, {}, false);
      });
  if (!po.selectionError.empty())
    return Refused(RunStatus::DiagramError, po.selectionError);

  Assembly a = Assemble(po.records, po.selected);
  // A run that ended while setting up (every worker sets up at once) ran
  // no point, as in one process.
  if (!po.records.prologue) a.missing.clear();
  Replay(std::vector<OutputEvent>(
             a.events.begin() +
                 static_cast<long>(std::min(shownEvents, a.events.size())),
             a.events.end()),
         o, shown);
  DistributedRun out = std::move(a.run);
  out.result.messages = std::move(shown.messages);
  out.result.text = std::move(shown.text);
  if (!a.problem.empty()) {
    out.registers.clear();
    out.result.status = RunStatus::Failed;
    out.result.error = a.problem + "; run this diagram with --jobs 1";
    return out;
  }
  std::string notRun =
      a.missing.empty() ? ""
                        : "; sweep points not run: " + PointListText(a.missing);
  if (!po.deadWorkers.empty()) {
    out.result.status = RunStatus::Failed;
    out.result.error = Join(po.deadWorkers) + notRun;
  } else if (po.interrupted) {
    out.result.status = RunStatus::Interrupted;
    if (!a.missing.empty()) {
      engine::Message m{"", true,
                        "sweep points not run: " + PointListText(a.missing)};
      Replay({{true, "", m}}, o, out.result);
    }
  } else if (!a.missing.empty()) {
    out.result.status = RunStatus::Failed;
    out.result.error = "no result for" + notRun.substr(1);
  }
  if (plan.shard && out.result.status != RunStatus::DiagramError) {
    if (!diagramKept) WriteShardDiagram(plan.out, plan.diagramText);
    KeepShard(plan, po.records, a.interrupted, a.missing, true);
  }
  return out;
}

/// Which points no shard holds, why, and how to complete the run.
std::string MissingText(const std::vector<Shard>& shards,
                        const std::vector<int>& missing, int points) {
  std::map<std::string, std::vector<int>> why;  // reason -> points
  std::vector<std::string> order;
  std::vector<std::set<int>> chosen, cut;  // by shard
  for (const Shard& s : shards) {
    std::string ignored;
    auto selection = PointSelection::Parse(s.manifest.selection, &ignored);
    std::vector<int> c =
        selection ? selection->Resolve(points, &ignored) : std::vector<int>();
    chosen.emplace_back(c.begin(), c.end());
    cut.emplace_back(s.manifest.interrupted.begin(),
                     s.manifest.interrupted.end());
  }
  for (int k : missing) {
    std::string reason = "in no shard's --points";
    for (size_t i = 0; i < shards.size(); ++i) {
      const Shard& s = shards[i];
      const ShardManifest& m = s.manifest;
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
  std::string text = "no shard holds sweep point" +
                     std::string(missing.size() > 1 ? "s " : " ") +
                     PointListText(missing) + " (of 0-" +
                     std::to_string(points - 1) + "): ";
  for (size_t i = 0; i < order.size(); ++i)
    text += (i ? "; " : "") + PointListText(why[order[i]]) + " " + order[i];
  std::string spec = PointListText(missing);
  spec.erase(std::remove(spec.begin(), spec.end(), ' '), spec.end());
  return text + "; run " + (missing.size() > 1 ? "them" : "it") +
         " with --points " + spec +
         " into another folder and merge that folder with these";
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
  std::optional<double> at = all.stopAtStart;
  for (int k = 0; k < f; ++k) at = all.done.at(k).stopAfter;
  std::string ignored;
  WorkerPool pool(
      d, o, UsableCores(),
      *PointSelection::Parse(
          std::to_string(f) + "-" + std::to_string(all.points - 1), &ignored));
  pool.StartWithStopTime(at);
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
  all.done.erase(all.done.lower_bound(f), all.done.end());
  all.ends.erase(
      std::remove_if(all.ends.begin(), all.ends.end(),
                     [&](const WorkerEnd& e) { return e.lastPoint >= f; }),
      all.ends.end());
  for (auto& [k, p] : po.records.done) all.done[k] = std::move(p);
  for (auto& e : po.records.ends) all.ends.push_back(std::move(e));
  return "";
}

DistributedRun MergeShards(const std::vector<std::string>& folders,
                           const diagram::Diagram& d,
                           const engine::RunOptions& o) {
  std::vector<Shard> shards;
  try {
    for (const auto& f : folders) shards.push_back(ReadShard(f));
  } catch (const std::exception& e) {
    return Refused(RunStatus::DiagramError, e.what());
  }
  const ShardManifest& first = shards.front().manifest;
  for (const Shard& s : shards) {
    const ShardManifest& m = s.manifest;
    auto differs = [&](const std::string& what, const std::string& a,
                       const std::string& b) {
      return Refused(RunStatus::DiagramError,
                     "cannot merge " + s.folder + " with " +
                         shards.front().folder + ": " + what + " differ (" + a +
                         " against " + b + ")");
    };
    if (m.version != ZolsimVersion())
      return Refused(RunStatus::DiagramError,
                     s.folder + " was run by zolsim " + m.version +
                         "; this is zolsim " + ZolsimVersion());
    if (m.digest != first.digest)
      return differs("the diagrams", m.diagramFile + " " + m.digest,
                     first.diagramFile + " " + first.digest);
    auto setsText = [](const std::vector<std::string>& sets) {
      std::string t;
      for (const auto& x : sets) t += (t.empty() ? "--set " : " --set ") + x;
      return t.empty() ? std::string("no --set") : t;
    };
    if (m.sets != first.sets)
      return differs("the --set values", setsText(m.sets),
                     setsText(first.sets));
    if (m.points != first.points)
      return differs("the numbers of sweep points", std::to_string(m.points),
                     std::to_string(first.points));
  }

  SweepRecords all;
  all.points = first.points;
  std::map<int, std::vector<std::string>> holders;
  for (Shard& s : shards) {
    if (!all.prologue && s.records.prologue) {
      all.prologue = std::move(s.records.prologue);
      all.stopAtStart = s.records.stopAtStart;
    }
    for (auto& [k, p] : s.records.done) {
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
  Assembly a = Assemble(all, every);
  if (!all.prologue) a.missing.clear();  // the run ended setting up
  if (!a.missing.empty())
    return Refused(RunStatus::DiagramError,
                   MissingText(shards, a.missing, all.points));
  if (all.prologue) {
    std::string e = RunAgainWhereTheStopTimeDiffers(all, d, o);
    if (!e.empty()) return Refused(RunStatus::Failed, e);
    a = Assemble(all, every);
  }
  if (!a.problem.empty()) return Refused(RunStatus::Failed, a.problem);
  DistributedRun out = std::move(a.run);
  Replay(a.events, o, out.result);
  return out;
}

std::optional<std::string> ReadFileText(const std::string& path,
                                        std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return std::nullopt;
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

}  // namespace

std::optional<std::string> PlanScaleOut(const ScaleOutRequest& r,
                                        const diagram::Diagram& d,
                                        engine::RunOptions& o,
                                        std::string* note) {
  if (r.jobs < 0) return "--jobs takes a number of processes, 1 or more";
  if (!r.mergeShards.empty()) {
    for (const auto& f : r.mergeShards)
      if (!r.out.empty() && SameFolder(f, r.out))
        return "merge into a folder of its own, not into the shard " + f;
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
  if (plan.jobs == 1 && !plan.shard) return std::nullopt;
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
    plan.manifest.version = ZolsimVersion();
    plan.manifest.diagramFile = r.diagramPath;
    plan.manifest.digest = DiagramDigest(plan.diagramText);
    plan.manifest.sets = r.sets;
    plan.manifest.selection = r.points;
  }
  o.distribute = [plan](const diagram::Diagram& dg,
                        const engine::RunOptions& opts) {
    return RunPool(plan, dg, opts);
  };
  return std::nullopt;
}

}  // namespace zol::parallel
