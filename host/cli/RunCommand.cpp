//===- RunCommand.cpp - zolsim run: one simulation ------------------------===//
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <memory>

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
    for (const auto& set : reg.sets) {
      if (s.sweptVariable.empty() && !set.sweep.empty())
        s.sweptVariable = set.sweep.back().first;
      for (const auto& [name, values] : set.named) {
        const std::string suffix = "._RNDSD";
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix))
          continue;
        std::string block = name.substr(0, name.size() - suffix.size());
        bool known = false;
        for (const auto& u : s.seeds) known = known || u.blockId == block;
        if (known) continue;
        report::SeedUse use{block, {}};
        for (double v : values) use.seeds.push_back(static_cast<int64_t>(v));
        s.seeds.push_back(std::move(use));
      }
      for (size_t i = set.row.size() / 3; i-- > 0;) {
        double v = set.row[3 * i], e = set.row[3 * i + 1],
               n = set.row[3 * i + 2];
        if (v == DBL_MAX || e == DBL_MAX || n == DBL_MAX || e < 0 || n < 0)
          continue;
        s.AddPoint(v, static_cast<uint64_t>(e), static_cast<uint64_t>(n));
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
    std::fprintf(
        stderr, "zolsim: %s%s\n",
        r.status == engine::RunStatus::Failed ? "the simulation failed: " : "",
        r.error.c_str());
  }
  if (r.status == engine::RunStatus::DiagramError) return ExitCodeOf(r);
  std::vector<report::ErrorRateSummary> meters = MeterSummaries(sim);
  for (const auto& s : meters)
    std::printf("\n%s", report::FormatTextTable(s).c_str());
  std::fflush(stdout);
  if (!a.out.empty()) {
    std::string error;
    if (!sim.WriteRegisterFiles(a.out, &error)) {
      std::fprintf(stderr, "zolsim: %s\n", error.c_str());
      return kExitFailed;
    }
    for (const auto& s : meters) {
      try {
        report::WriteErrorRateReport(a.out, s);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "zolsim: %s\n", e.what());
        return kExitFailed;
      }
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
           "each meter's summary as DIR/<ID>.csv, .json and .svg.\nExit "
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
       app.add_option(
           "--max-passes", a->maxPasses,
           "End each sweep point after this many passes (0: no limit)");
       return std::function<int()>([a] { return RunDiagram(*a); });
     }}};

}  // namespace
}  // namespace zol::cli
