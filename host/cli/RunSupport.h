//===- RunSupport.h - What `run` and `check` share --------------*- C++ -*-===//
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "diagram/Diagram.h"
#include "engine/Simulator.h"
#include "plugin/Plugin.h"
#include "report/ResultsFolder.h"

namespace zol::cli {

/// A diagram ready to run: the block library loaded, the file read and
/// checked. On failure the reason is printed and `exitCode` set.
struct LoadedDiagram {
  std::unique_ptr<host::Plugin> plugin;
  std::optional<diagram::Diagram> diagram;
  std::string projectFolder;
  int exitCode = 0;
};

/// Loads the block library and the diagram at `path`; the project folder
/// is `project` or, when empty, the diagram's folder.
LoadedDiagram LoadForRun(const std::string& path, const std::string& project);

/// Splits "NAME=EXPR" items; false (with the bad item printed) on a
/// malformed one.
bool ParseOverrides(const std::vector<std::string>& items,
                    std::vector<std::pair<std::string, std::string>>& out);

/// The command line `run` and `rf` share: the diagram, its results folder,
/// the overrides and the project folder.
struct DiagramArgs {
  std::string diagram, out, project;
  std::vector<std::string> sets;
};

/// Adds DIAGRAM, --out (described by `outHelp`), --set and --project.
void AddDiagramOptions(CLI::App& app, DiagramArgs& a,
                       const std::string& outHelp);

/// Opens the results folder `path`, nothing when it is empty; false (with
/// the reason printed) when it cannot be used.
bool OpenResultsFolder(const std::string& path,
                       std::optional<report::ResultsFolder>& out);

/// The exit status of a finished run.
int ExitCodeOf(const engine::RunResult& r);

}  // namespace zol::cli
