//===- RfCommand.cpp - zolsim rf: the RF budget of a diagram --------------===//
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/Commands.h"
#include "cli/RunMessages.h"
#include "cli/RunSupport.h"
#include "report/ResultsFolder.h"
#include "rf/RfBudget.h"
#include "rf/RfBudgetTable.h"

namespace zol::cli {
namespace {

using RfArgs = DiagramArgs;

// Computes an RF budget by setting a diagram up with Check() instead of running it. The simulator
// passes its RF block views to onPropagated, which feeds budget.Analyse, and the rows are then
// read for the stdout table and the optional CSV. The callbacks hold references to budget and
// messages, so both are declared before the simulator and outlive it.
int RfDiagram(const RfArgs& a) {
  engine::RunOptions o;
  if (!ParseOverrides(a.sets, o.overrides)) return kExitUsage;
  LoadedDiagram l = LoadForRun(a.diagram, a.project);
  if (l.exitCode) return l.exitCode;
  std::optional<report::ResultsFolder> out;
  if (!OpenResultsFolder(a.out, out)) return kExitUsage;
  o.projectFolder = l.projectFolder;
  o.onText = [](const std::string& t) { std::fputs(t.c_str(), stdout); };
  RunMessages messages;
  o.onMessage = [&](const engine::Message& m) { messages.Print(m); };
  rf::RfBudget budget;
  o.rfMode = 1;
  o.rfBudget = &budget;
  o.onPropagated = [&](const std::vector<engine::RfBlockView>& blocks) {
    budget.Analyse(blocks);
  };
  engine::Simulator sim(std::move(*l.diagram), o);
  // The diagram was moved into the simulator, so block positions come from its copy; until this
  // call, messages print without a file position.
  messages.SetDiagram(&sim.GetDiagram());
  engine::RunResult r = sim.Check();
  if (r.status != engine::RunStatus::Ok) {
    // Passing true puts the prefix before failures during setup too; a DiagramError still prints
    // without it.
    messages.PrintFailure(r, "the RF budget analysis failed: ", true);
    if (out) out->RemoveIfUnused();
    return ExitCodeOf(r);
  }
  // An empty budget is not a failure: with --out the CSV is still written, and the exit status
  // stays 0 if that succeeds.
  if (budget.Rows().empty())
    std::fprintf(stderr,
                 "zolsim: no RF source in the diagram: the budget is empty\n");
  else
    std::fputs(rf::BudgetTable(budget.Rows()).c_str(), stdout);
  // Flushing puts the table ahead of the "wrote" line when stdout and stderr share a destination.
  std::fflush(stdout);
  if (out) {
    try {
      std::fprintf(stderr, "wrote %s\n",
                   rf::WriteBudgetCsv(out->Path(), budget.Rows()).c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zolsim: %s\n", e.what());
      return kExitFailed;
    }
  }
  return kExitOk;
}

CommandRegistrar s_rf{
    {"rf", 35, [](CLI::App& app) {
       app.description("The RF budget of a diagram");
       app.footer(
           "Sets the diagram up in RF budget mode, propagates its properties "
           "and solves the RF blocks' network at the frequencies of its RF "
           "sources. Prints, per connection and frequency, the peak voltage "
           "and current and the power into the blocks it feeds; with --out "
           "also writes DIR/rf-budget.csv.\nExit status: 0 done, 1 the "
           "analysis failed, 2 the diagram or the command line is wrong.");
       auto a = std::make_shared<RfArgs>();
       AddDiagramOptions(app, *a, "Folder for rf-budget.csv");
       // The lambda's copy of the shared pointer keeps the parsed options alive after this setup
       // function returns.
       return std::function<int()>([a] { return RfDiagram(*a); });
     }}};

}  // namespace
}  // namespace zol::cli
