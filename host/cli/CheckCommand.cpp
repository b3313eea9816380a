//===- CheckCommand.cpp - zolsim check: propagation only ------------------===//
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "cli/Commands.h"
#include "cli/RunMessages.h"
#include "cli/RunSupport.h"

namespace zol::cli {
namespace {

// Sets a diagram up, propagates its properties and prints what each connection carries, without
// running a simulation. CheckDiagram parses the overrides, loads the diagram, hands it to a
// Simulator and calls Check, while messages pass through RunMessages as they arise. The property
// lists are then printed even if propagation failed, since they show how far it got; only a
// diagram refused before set-up skips them. The exit status comes from the run result.
const char* TypeWord(int32_t t) {
  switch (t) {
    case 1:
      return "real";
    case 2:
      return "digital";
    case 3:
      return "complex";
    default:
      return "undetermined";
  }
}

// Prints one direction's properties under a title that is marked when the list is incomplete. An
// empty list prints "(none)" and then falls through the remaining steps, which do nothing for it.
void PrintList(const char* title, bool complete,
               const std::vector<engine::ConnectionProperties::Property>& l) {
  std::printf("  %s%s\n", title, complete ? "" : " (incomplete)");
  if (l.empty()) std::printf("    (none)\n");
  // By name, so that every connection lists its properties alike.
  std::vector<engine::ConnectionProperties::Property> sorted = l;
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [](const auto& x, const auto& y) { return x.name < y.name; });
  // The longest name sets the column, so the values line up within one list; the width can differ
  // from one list to the next.
  size_t width = 0;
  for (const auto& p : sorted) width = std::max(width, p.name.size());
  for (const auto& p : sorted)
    std::printf("    %-*s  %s\n", static_cast<int>(width), p.name.c_str(),
                engine::PropertyText(p).c_str());
}

int CheckDiagram(const std::string& path, const std::string& project,
                 const std::vector<std::string>& sets) {
  engine::RunOptions o;
  // Overrides are parsed before the diagram is loaded, so a bad --set ends the command without
  // touching the file.
  if (!ParseOverrides(sets, o.overrides)) return kExitUsage;
  LoadedDiagram l = LoadForRun(path, project);
  if (l.exitCode) return l.exitCode;
  o.projectFolder = l.projectFolder;
  o.onText = [](const std::string& t) { std::fputs(t.c_str(), stdout); };
  // Declared ahead of the simulator because the callback below captures it by reference: it is
  // then destroyed after the simulator that may call it.
  RunMessages messages;
  o.onMessage = [&](const engine::Message& m) { messages.Print(m); };
  // The callbacks and the project folder must be in the options by now, as they are passed here.
  // The diagram is moved out of l, so later code has to reach it through the simulator.
  engine::Simulator sim(std::move(*l.diagram), o);
  // Points at the simulator's own diagram, the one that received the moved contents.
  messages.SetDiagram(&sim.GetDiagram());
  engine::RunResult r = sim.Check();
  // A diagram refused before set-up has no lists to show.
  if (r.status == engine::RunStatus::DiagramError) {
    messages.PrintFailure(r, "");
    return ExitCodeOf(r);
  }
  for (const auto& c : sim.Connections()) {
    std::printf("%s \"%s\" -> %s \"%s\" (%s)\n", c.from.c_str(),
                c.fromNode.c_str(), c.to.c_str(), c.toNode.c_str(),
                TypeWord(c.dataType));
    PrintList("forward", c.forwardComplete, c.forward);
    PrintList("backward", c.backwardComplete, c.backward);
  }
  // Called whatever the status is; the prefix tells a propagation failure from the refusal handled
  // above, which passes an empty one.
  messages.PrintFailure(r, "propagation failed: ");
  return ExitCodeOf(r);
}

CommandRegistrar s_check{
    {"check", 25, [](CLI::App& app) {
       app.description("Propagate a diagram's properties without running it");
       app.footer(
           "Sets the diagram up, propagates its properties and prints each "
           "connection's forward and backward properties.\nExit status: 0 "
           "complete, 2 the diagram or the command line is wrong (a block "
           "refused its set-up or propagation did not complete).");
       // The options write into these after this function has returned, so the strings are shared
       // with the returned lambda instead of living on the stack.
       auto path = std::make_shared<std::string>();
       auto project = std::make_shared<std::string>();
       auto sets = std::make_shared<std::vector<std::string>>();
       app.add_option("DIAGRAM", *path, "Diagram file (YAML)")->required();
       app.add_option("--set", *sets,
                      "NAME=EXPR: replace a variable or option");
       app.add_option("--project", *project, "Project folder");
       return std::function<int()>([path, project, sets] {
         return CheckDiagram(*path, *project, *sets);
       });
     }}};

}  // namespace
}  // namespace zol::cli
