//===- SampleProbe.h - Test blocks that feed and capture samples -*- C++
//-*-===//
//
// Two blocks on the model base, registered with the element factory when the
// test program starts, for diagrams that check a block's samples:
//
//   SMPFEED   source: VAL (values, cycled) on an output of any data type
//             (a complex sample takes two values), BLKSZ samples per pass,
//             RATE (Hz, as `_TSTEP`), M (when given, `_ALPHSZ`)
//   SMPPROBE  FIFO input of any data type; keeps every sample it receives,
//             per sweep point; NSMP > 0 takes control of each sweep point
//             and asks for the next one once NSMP samples have arrived
//
// LoadBlockLibrary() loads the plug-in once for the test program.
// ForwardProperty() reads a property a block wrote on its output.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>

#include "engine/Simulator.h"

namespace zol::test {

/// Loads libzolblocks.so for the rest of the program (once).
void LoadBlockLibrary();

/// The samples probe `id` received in the last run, per sweep point (each
/// sample as its values: two for complex data).
const std::vector<std::vector<double>>& ProbeSamples(const std::string& id);
/// All sweep points of probe `id` joined.
std::vector<double> AllProbeSamples(const std::string& id);
void ClearProbes();

/// Property `name` of the forward list on the connection that leaves
/// block `from` after the last propagation; null when it is not there.
const engine::ConnectionProperties::Property* ForwardProperty(
    const engine::Simulator& sim, const std::string& from,
    const std::string& name);

/// Texts of the errors (or warnings) block `id` reported in a run.
std::vector<std::string> Reported(const engine::RunResult& r,
                                  const std::string& id, bool warnings);

}  // namespace zol::test
