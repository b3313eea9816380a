//===- RunMessages.h - Messages of a run on stderr --------------*- C++ -*-===//
//
// Prints the messages of a run as they arrive and the reason it failed, so
// that every error appears once: a block's error names where the block
// stands in the diagram ("zolsim: FILE:LINE:COL: block ID: text"), as the
// loader's refusals do; warnings stay "ID: text". A failure whose text was
// already printed as a block's error is not printed again.
//
// How to call:
//   RunMessages messages;
//   options.onMessage = [&](const engine::Message& m) { messages.Print(m); };
//   engine::Simulator sim(std::move(diagram), options);
//   messages.SetDiagram(&sim.GetDiagram());
//   engine::RunResult r = sim.Run();
//   messages.PrintFailure(r, "the simulation failed: ");
//
//===----------------------------------------------------------------------===//
#pragma once

#include <set>
#include <string>

#include "diagram/Diagram.h"
#include "engine/Simulator.h"

namespace zol::cli {

class RunMessages {
 public:
  /// The diagram whose blocks the messages name (null: none known), and
  /// the file name to show for it ("": the diagram's own).
  void SetDiagram(const diagram::Diagram* d, std::string file = {}) {
    m_diagram = d;
    m_file = file.empty() && d ? d->file : std::move(file);
  }

  /// One message on stderr.
  void Print(const engine::Message& m);

  /// The reason `r` failed ("zolsim: " + prefix + error), unless a block's
  /// error already said the same; nothing when `r` did not fail. `prefix`
  /// goes only before a block's or the engine's failure, and before one
  /// while setting up only when `prefixSetUp`.
  void PrintFailure(const engine::RunResult& r, const std::string& prefix,
                    bool prefixSetUp = false);

 private:
  const diagram::Diagram* m_diagram = nullptr;
  std::string m_file;
  std::set<std::string> m_printed;  // located errors shown so far
};

}  // namespace zol::cli
