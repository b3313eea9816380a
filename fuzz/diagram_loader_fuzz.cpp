//===- diagram_loader_fuzz.cpp - Fuzz target: the diagram loader ----------===//
//
// Reads the input as a diagram file against the block library: either a
// diagram or a DiagramError comes out. Anything else (a crash, another
// exception, an error without a message) is a finding.
//
//===----------------------------------------------------------------------===//
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "diagram/Diagram.h"
#include "plugin/Plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Loaded once: the records stay attached for the whole run.
  static const auto plugin = std::make_unique<zol::host::Plugin>();
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    zol::diagram::Diagram d = zol::diagram::ParseDiagram(text, "fuzz.yaml");
    if (d.blocks.empty()) __builtin_trap();  // a diagram has blocks
  } catch (const zol::diagram::DiagramError& e) {
    if (e.Message().empty()) __builtin_trap();  // an error says why
  }
  return 0;
}
