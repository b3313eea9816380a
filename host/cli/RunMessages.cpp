//===- RunMessages.cpp ----------------------------------------------------===//
#include "cli/RunMessages.h"

#include <cstdio>

namespace zol::cli {

// Formats messages for stderr and keeps the text of each located error, which PrintFailure later
// compares with the run's final error. Warnings, and errors whose block is unnamed or not found,
// print without a position and are not remembered.
void RunMessages::Print(const engine::Message& m) {
  int b = m_diagram && !m.block.empty() ? m_diagram->FindBlock(m.block) : -1;
  if (m.warning || b < 0) {
    if (m.block.empty())
      std::fprintf(stderr, "zolsim: %s%s\n", m.warning ? "warning: " : "",
                   m.text.c_str());
    else
      std::fprintf(stderr, "%s\n", m.Line().c_str());
    return;
  }
  const std::string located =
      diagram::DiagramError(m_file, m_diagram->blocks[b].pos, m.block, m.text)
          .what();
  // Stored without the "zolsim: " lead, because PrintFailure looks for an exact match with
  // r.error.
  m_printed.insert(located);
  std::fprintf(stderr, "zolsim: %s\n", located.c_str());
}

void RunMessages::PrintFailure(const engine::RunResult& r,
                               const std::string& prefix, bool prefixSetUp) {
  if (r.status != engine::RunStatus::DiagramError &&
      r.status != engine::RunStatus::Failed)
    return;
  if (m_printed.count(r.error)) return;
  // A setup failure with prefixSetUp false prints just "zolsim: " and the error.
  const bool prefixed = r.status == engine::RunStatus::Failed &&
                        (prefixSetUp || !r.failedSettingUp);
  std::fprintf(stderr, "zolsim: %s%s\n", prefixed ? prefix.c_str() : "",
               r.error.c_str());
}

}  // namespace zol::cli
