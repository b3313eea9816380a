//===- PointIndependence.h - Blocks that carry data across points -*- C++
//-*-===//
//
// A sweep can be split by point only when every block starts each point
// afresh. Blocks that keep something over the whole sweep cannot:
//   - sinks with a file-name parameter (captures: one file over the run),
//   - meters given an output file (OUTFL: one file over the run),
//   - script blocks with an ENDCMD (run once, at the end, on the session
//     that every point used). Their LOADCMD runs at the start of every
//     point, so without an ENDCMD each point starts the script afresh.
// Read from the block records and the diagram's parameter texts, so new
// blocks of these kinds are recognised without a list of types.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>

#include "diagram/Diagram.h"

namespace zol::parallel {

/// Why the first such block of `d` keeps data across sweep points
/// ("FILE1 writes one file (FILEN) over every sweep point"), or nullopt.
/// Needs the block library loaded.
std::optional<std::string> BlockKeepingDataAcrossPoints(
    const diagram::Diagram& d);

/// A source block of `d` that reads a file named by a file-name parameter
/// under a relative name, as "PLAY reads \"capture\" (FILEN)", or nullopt.
/// Such a name resolves in the run's --out folder: in a shard's folder for
/// a shard. Needs the block library loaded.
std::optional<std::string> SourceReadingARelativeFile(
    const diagram::Diagram& d);

}  // namespace zol::parallel
