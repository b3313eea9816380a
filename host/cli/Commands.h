//===- Commands.h - The zolsim sub-commands ---------------------*- C++ -*-===//
//
// Each command lives in its own file and registers itself with a static
// CommandRegistrar; main() adds every registered command to the parser.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace zol::cli {

/// Exit status of zolsim.
enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

struct Command {
  std::string name;
  /// Lists order in `zolsim --help`; lower first.
  int order;
  /// Adds the sub-command and its options; returns the function that runs
  /// it once parsing succeeded (its result is the exit status).
  std::function<std::function<int()>(CLI::App& app)> add;
};

std::vector<Command>& RegisteredCommands();

struct CommandRegistrar {
  explicit CommandRegistrar(Command c) {
    RegisteredCommands().push_back(std::move(c));
  }
};

}  // namespace zol::cli
