//===- RunSupport.cpp - What `run` and `check` share ----------------------===//
#include "cli/RunSupport.h"

#include <cstdio>
#include <filesystem>

#include "cli/Commands.h"
#include "factory/common/AssertionLog.h"

namespace zol::cli {

// Turns a run's command-line arguments into a loaded diagram, parsed overrides and an optional
// results folder, and maps the finished run to an exit status. Failures are printed to stderr on
// the spot and handed back as a status or false, so a caller only stops and passes them on. Check
// exitCode before using what LoadForRun returns: after a failed load the diagram is still an empty
// optional.
LoadedDiagram LoadForRun(const std::string& path, const std::string& project) {
  LoadedDiagram l;
  try {
    l.plugin = std::make_unique<host::Plugin>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zolsim: cannot load the block library: %s\n",
                 e.what());
    l.exitCode = kExitFailed;
    return l;
  }
  try {
    l.diagram = diagram::LoadDiagram(path);
  } catch (const diagram::DiagramError& e) {
    std::fprintf(stderr, "zolsim: %s\n", e.what());
    l.exitCode = kExitUsage;
    return l;
  }
  std::filesystem::path folder = project.empty()
                                     ? std::filesystem::path(path).parent_path()
                                     : std::filesystem::path(project);
  std::error_code ec;
  // For a bare name such as "a.yaml" the parent path is empty, so "." stands in. The error_code
  // overload does not throw; on an error the folder is kept as given.
  std::filesystem::path abs = std::filesystem::absolute(
      folder.empty() ? std::filesystem::path(".") : folder, ec);
  l.projectFolder = (ec ? folder : abs.lexically_normal()).string();
  // Normalizing "/work/." leaves "/work/", so trailing slashes are cut; the size test keeps the
  // root "/" intact.
  while (l.projectFolder.size() > 1 && l.projectFolder.back() == '/')
    l.projectFolder.pop_back();
  common::SetProjectFolder(l.projectFolder);
  return l;
}

bool ParseOverrides(const std::vector<std::string>& items,
                    std::vector<std::pair<std::string, std::string>>& out) {
  for (const std::string& item : items) {
    // Only the first '=' splits: "r=a==b" gives "r" and "a==b", and "r=" gives an empty
    // expression. Items before a malformed one stay in `out`.
    size_t eq = item.find('=');
    if (eq == 0 || eq == std::string::npos) {
      std::fprintf(stderr,
                   "zolsim: --set takes NAME=EXPR, e.g. --set r=100 (got "
                   "\"%s\")\n",
                   item.c_str());
      return false;
    }
    out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
  }
  return true;
}

int ExitCodeOf(const engine::RunResult& r) {
  switch (r.status) {
    case engine::RunStatus::Ok:
      return kExitOk;
    case engine::RunStatus::DiagramError:
      return kExitUsage;
    default:
      // A run that failed while still setting up exits like a bad diagram, not like a failed run.
      return r.failedSettingUp ? kExitUsage : kExitFailed;
  }
}

void AddDiagramOptions(CLI::App& app, DiagramArgs& a,
                       const std::string& outHelp) {
  app.add_option("DIAGRAM", a.diagram, "Diagram file (YAML)")->required();
  app.add_option("--out", a.out, outHelp);
  // Each --set takes exactly one value, so a DIAGRAM written after it is not swallowed as a second
  // override.
  app.add_option("--set", a.sets,
                 "NAME=EXPR: replace a variable or system option (repeatable)")
      ->take_all()
      ->allow_extra_args(false);
  app.add_option("--project", a.project,
                 "Project folder ($PRJ and relative file names; default: the "
                 "diagram's folder)");
}

bool OpenResultsFolder(const std::string& path,
                       std::optional<report::ResultsFolder>& out) {
  // True with `out` left empty means no folder was asked for, so test `out` itself before writing.
  if (path.empty()) return true;
  try {
    out.emplace(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zolsim: %s\n", e.what());
    return false;
  }
  return true;
}

}  // namespace zol::cli
