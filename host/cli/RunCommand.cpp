//===- RunCommand.cpp - zolsim run: one simulation ------------------------===//
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <memory>
#include <set>

#include "cli/Commands.h"
#include "cli/RunSupport.h"
#include "report/ErrorRateReport.h"

namespace zol::cli {
namespace {

struct RunArgs {
  std::string diagram, out, project;
  std::vector<std::string> sets;
  uint64_t maxPasses = 0;
};

std::string Engineering(double v, const char* unit) {
  static const char* const prefixes[] = {"", "k", "M", "G", "T"};
  int p = 0;
  while (v >= 1000.0 && p < 4) {
    v /= 1000.0;
    ++p;
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.3g %s%s", v, prefixes[p], unit);
  return buf;
}

void PrintProgress(const engine::Progress& p) {
  double rate =
      p.elapsed > 0 ? static_cast<double>(p.runSamples) / p.elapsed : 0;
  char time[32] = "";
  if (p.simulatedTime > 0)
    std::snprintf(time, sizeof time, "  t=%.4gs", p.simulatedTime);
  std::fprintf(
      stderr, "\r\033[Ksweep point %d of %d  pass %llu  %llu samples%s  %s",
      p.sweepPoint, p.sweepPoints, static_cast<unsigned long long>(p.passes),
      static_cast<unsigned long long>(p.samples), time,
      Engineering(rate, "samples/s").c_str());
  std::fflush(stderr);
}

/// The named register value in which a meter says why counting ended at a
/// sweep point: 1 enough errors (MNERR), 2 trial limit (MXTRL blocks),
/// 3 stop time. Absent when the host ended the point first.
constexpr const char kStopReasonName[] = "_BER.STOPRSN";

std::string StopReasonPhrase(const std::vector<double>& values) {
  if (values.size() != 1) return "";
  if (values[0] == 1.0) return "enough errors";
  if (values[0] == 2.0) return "trial limit";
  if (values[0] == 3.0) return "stop time";
  return "";
}

bool IsSeedProperty(const std::string& name) {
  const std::string seed = "_RNDSD";
  return name == seed || (name.size() > seed.size() + 1 &&
                          name.compare(name.size() - seed.size() - 1,
                                       seed.size() + 1, "." + seed) == 0);
}

/// The seeds of the random sources upstream of block `meter`, by block ID
/// in diagram order. A random source writes its seeds into its output's
/// forward list ("_RNDSD", or "<type>._RNDSD" on a digital output) and the
/// blocks downstream pass them on; the block that wrote them is the one
/// whose inputs do not carry the same values.
std::vector<report::SeedUse> UpstreamSeeds(const engine::Simulator& sim,
                                           const std::string& meter) {
  const auto& connections = sim.Connections();
  std::set<std::string> upstream;
  std::vector<std::string> open = {meter};
  while (!open.empty()) {
    std::string b = open.back();
    open.pop_back();
    for (const auto& c : connections)
      if (c.to == b && upstream.insert(c.from).second) open.push_back(c.from);
  }
  auto received = [&](const std::string& block,
                      const engine::ConnectionProperties::Property& p) {
    for (const auto& c : connections)
      if (c.to == block)
        for (const auto& q : c.forward)
          if (q.name == p.name && q.values == p.values) return true;
    return false;
  };
  std::vector<report::SeedUse> seeds;
  for (const auto& block : sim.GetDiagram().blocks) {
    if (!upstream.count(block.id)) continue;
    const engine::ConnectionProperties::Property* own = nullptr;
    for (const auto& c : connections) {
      if (c.from != block.id) continue;
      for (const auto& p : c.forward)
        if (!own && !p.isText && !p.values.empty() && IsSeedProperty(p.name) &&
            !received(block.id, p))
          own = &p;
    }
    if (!own) continue;
    report::SeedUse use{block.id, {}};
    for (double v : own->values) use.seeds.push_back(static_cast<int64_t>(v));
    seeds.push_back(std::move(use));
  }
  return seeds;
}

/// The error-rate meters' results, read from their registers: each data
/// set's row holds (swept value, errors, samples) triples, one per trial
/// block, the last complete one being the point's result.
std::vector<report::ErrorRateSummary> MeterSummaries(
    const engine::Simulator& sim) {
  std::vector<report::ErrorRateSummary> out;
  const diagram::Diagram& d = sim.GetDiagram();
  for (const auto& reg : sim.Registers()) {
    int b = d.FindBlock(reg.id);
    if (b < 0) continue;
    std::optional<report::MeterKind> kind =
        report::MeterKindOfBlockType(d.blocks[b].type);
    if (!kind) continue;
    report::ErrorRateSummary s;
    s.meterId = reg.id;
    s.kind = *kind;
    s.seeds = UpstreamSeeds(sim, reg.id);
    for (const auto& set : reg.sets) {
      // The meter's own sweep is the innermost one; the others are the
      // point's outer values.
      if (s.sweptVariable.empty() && !set.sweep.empty())
        s.sweptVariable = set.sweep.back().first;
      report::OuterValues outer;
      for (const auto& [name, value] : set.sweep)
        if (name != s.sweptVariable) outer.emplace_back(name, value);
      std::string reason;
      for (const auto& [name, values] : set.named)
        if (name == kStopReasonName) reason = StopReasonPhrase(values);
      for (size_t i = set.row.size() / 3; i-- > 0;) {
        double v = set.row[3 * i], e = set.row[3 * i + 1],
               n = set.row[3 * i + 2];
        if (v == DBL_MAX || e == DBL_MAX || n == DBL_MAX || e < 0 || n < 0)
          continue;
        s.AddPoint(v, static_cast<uint64_t>(e), static_cast<uint64_t>(n),
                   reason, std::move(outer));
        break;
      }
    }
    if (!s.points.empty()) out.push_back(std::move(s));
  }
  return out;
}

int RunDiagram(const RunArgs& a) {
  engine::RunOptions o;
  if (!ParseOverrides(a.sets, o.overrides)) return kExitUsage;
  LoadedDiagram l = LoadForRun(a.diagram, a.project);
  if (l.exitCode) return l.exitCode;
  o.projectFolder = l.projectFolder;
  o.maxPassesPerPoint = a.maxPasses;
  bool progress = isatty(STDERR_FILENO);
  bool progressShown = false;
  auto clearProgress = [&] {
    if (progressShown) std::fputs("\r\033[K", stderr);
    progressShown = false;
  };
  o.onText = [&](const std::string& t) {
    std::fputs(t.c_str(), stdout);
    std::fflush(stdout);
  };
  o.onMessage = [&](const engine::Message& m) {
    clearProgress();
    PrintMessage(m);
  };
  if (progress)
    o.onProgress = [&](const engine::Progress& p) {
      PrintProgress(p);
      progressShown = true;
    };
  engine::Simulator sim(std::move(*l.diagram), o);
  engine::RunResult r = sim.Run();
  clearProgress();
  if (r.status != engine::RunStatus::Ok) {
    std::fprintf(stderr, "zolsim: %s%s\n",
                 r.status == engine::RunStatus::Failed && !r.failedSettingUp
                     ? "the simulation failed: "
                     : "",
                 r.error.c_str());
  }
  if (r.status == engine::RunStatus::DiagramError || r.failedSettingUp)
    return ExitCodeOf(r);
  std::vector<report::ErrorRateSummary> meters = MeterSummaries(sim);
  for (const auto& s : meters)
    std::printf("\n%s", report::FormatTextTable(s).c_str());
  std::fflush(stdout);
  if (!a.out.empty()) {
    // Each file written is named on stderr, after the tables on stdout.
    std::string error;
    std::vector<std::string> written;
    bool ok = sim.WriteRegisterFiles(a.out, &error, &written);
    for (const auto& s : meters) {
      if (!ok) break;
      try {
        report::ReportFiles f = report::WriteErrorRateReport(a.out, s);
        written.insert(written.end(), {f.csv, f.json, f.svg});
      } catch (const std::exception& e) {
        error = e.what();
        ok = false;
      }
    }
    for (const auto& path : written)
      std::fprintf(stderr, "wrote %s\n", path.c_str());
    if (!ok) {
      std::fprintf(stderr, "zolsim: %s\n", error.c_str());
      return kExitFailed;
    }
  }
  return ExitCodeOf(r);
}

CommandRegistrar s_run{
    {"run", 30, [](CLI::App& app) {
       app.description("Run a diagram and write its results");
       app.footer(
           "The text window goes to stdout, warnings and errors to stderr as "
           "\"ID: message\", then each error-rate meter's summary table. With "
           "--out every data register is written as DIR/<ID>.register.csv and "
           "each meter's summary as DIR/<ID>.csv, .json and .svg; stderr "
           "names each file written.\nExit "
           "status: "
           "0 done, 1 the simulation failed, 2 the diagram or the command line "
           "is wrong.");
       auto a = std::make_shared<RunArgs>();
       app.add_option("DIAGRAM", a->diagram, "Diagram file (YAML)")->required();
       app.add_option("--out", a->out, "Folder for the result files");
       app.add_option(
              "--set", a->sets,
              "NAME=EXPR: replace a variable or system option (repeatable)")
           ->take_all()
           ->allow_extra_args(false);
       app.add_option(
           "--project", a->project,
           "Project folder ($PRJ and relative file names; default: the "
           "diagram's folder)");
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
       return std::function<int()>([a] { return RunDiagram(*a); });
     }}};

}  // namespace
}  // namespace zol::cli
