//===- main.cpp - zolsim: the command-line host ---------------------------===//
#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <string>

#include "cli/Commands.h"
#include "factory/common/AssertionLog.h"

namespace zol::cli {
// Holds the command registry and the program's entry point, which builds one subcommand per entry,
// parses the arguments and runs the chosen one. The list is a function-local static, created on
// first call, so it is usable even while other files' static objects are still being initialized.
std::vector<Command>& RegisteredCommands() {
  static std::vector<Command> commands;
  return commands;
}
}  // namespace zol::cli

int main(int argc, char** argv) {
  using namespace zol::cli;
  CLI::App app{
      "zolsim: a sample-based communication-system simulator.\n"
      "Runs diagrams of blocks from the zolsim block library and reports "
      "error rates, registers and plots.",
      "zolsim"};
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "Help for every command");
  app.set_version_flag("--version", "zolsim " ZOLSIM_VERSION);
  zol::common::SetPrintAssertions(true);

  // Sorting works on a copy; commands with equal `order` come in no guaranteed sequence.
  auto commands = RegisteredCommands();
  std::sort(
      commands.begin(), commands.end(),
      [](const Command& a, const Command& b) { return a.order < b.order; });
  std::map<CLI::App*, std::function<int()>> runners;
  for (const Command& c : commands) {
    CLI::App* sub = app.add_subcommand(c.name);
    // `add` declares the options now and returns the action, which must wait until the parse has
    // filled them in.
    runners[sub] = c.add(*sub);
  }

  if (argc < 2) {
    std::fputs(app.help().c_str(), stderr);
    return kExitUsage;
  }
  bool known = false;
  for (const Command& c : commands) known = known || c.name == argv[1];
  // Checked ahead of the parse to list the commands in the message. An empty first argument also
  // lands here, since its first character is the terminator, not '-'.
  if (argv[1][0] != '-' && !known) {
    std::string names;
    for (const Command& c : commands)
      names += (names.empty() ? "" : ", ") + c.name;
    std::fprintf(
        stderr, "zolsim: no command \"%s\" (commands: %s; see zolsim --help)\n",
        argv[1], names.c_str());
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end the parse too.
    if (e.get_exit_code() == 0) return app.exit(e), kExitOk;
    std::fprintf(stderr, "zolsim: %s (see zolsim %s--help)\n", e.what(),
                 known ? (std::string(argv[1]) + " ").c_str() : "");
    return kExitUsage;
  }
  try {
    // The map is ordered by pointer, which does not matter: require_subcommand(1) lets exactly one
    // subcommand through.
    for (auto& [sub, run] : runners)
      if (sub->parsed()) return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zolsim: %s\n", e.what());
    return kExitFailed;
  }
  return kExitUsage;
}
