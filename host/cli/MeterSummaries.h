//===- MeterSummaries.h - Error-rate results read from registers -*- C++
//-*-===//
//
// The error-rate meters of a run report through their data registers;
// these functions turn the registers (of a whole run, or of the points
// finished so far) into one summary per meter.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <map>
#include <vector>

#include "diagram/Diagram.h"
#include "engine/Simulator.h"
#include "report/ErrorRateSummary.h"

namespace zol::cli {

/// The stop reasons of a point an interrupt ended, or --max-passes.
using report::kInterruptedReason;
using report::kPassLimitReason;

/// The property lists each sweep point's propagation left, by point (the
/// lists as a run ended may come last under a key past its points).
using PointPropertyLists =
    std::map<int, std::vector<engine::ConnectionProperties>>;

/// One summary per error-rate meter of `d` that measured a point: each data
/// set's row holds (swept value, errors, samples) triples, one per trial
/// block, the last complete one being the point's result; the seeds are
/// those the random sources upstream of the meter used in `pointLists`,
/// each source's in the order first used, without repeats. A point at
/// index `interruptedPoint`, or whose data set is marked kInterruptedName,
/// gets kInterruptedReason when its meter gave no stop reason, one the
/// pass limit ended kPassLimitReason.
std::vector<report::ErrorRateSummary> MeterSummaries(
    const diagram::Diagram& d,
    const std::vector<engine::RegisterData>& registers,
    const PointPropertyLists& pointLists, int interruptedPoint = -1);

}  // namespace zol::cli
