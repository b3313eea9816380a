//===- SvgPlot.h - Error rate against the swept value as SVG ----*- C++ -*-===//
//
// A self-contained SVG 1.1 picture (no scripts, no external fonts or
// images) of one meter's summary: the rate on a logarithmic axis against
// the swept value, each point with its confidence interval as an error
// bar, points without errors as a downward arrow from their upper bound.
// A point whose counting ended early (stop reason "interrupted" or "pass
// limit") is drawn open with a dashed bar or arrow, left out of the line
// that joins the others, in a <g class="ended-early"> group, and the key
// below the plot says so.
//
// Axes: the rate axis spans whole decades, from the decade below the
// lowest interval end (for an upper bound, one decade below the bound, so
// the arrow fits) up to the decade above the highest, at most 1; each
// decade has a labelled grid line and lighter lines at 2..9. The swept
// axis is logarithmic when every swept value is positive and they span
// two decades or more (max / min >= 100), linear otherwise, with ticks at
// 1, 2 or 5 times a power of ten. Points without samples or with a swept
// value that is not finite or beyond +-1e300 (where the meters' "undefined"
// lies) are left out; with none left the axes are drawn with a "no data"
// note.
//
// Outer sweeps: when the points carry outer swept values, each combination
// of them is a series of its own (in the order the points were measured)
// with its own colour and marker, joined by its own line and drawn in a
// <g class="series"> group. A legend right of the plot lists the series as
// "x = 1" or "x = 1, y = 2" (one <g class="legend-entry"> each, at most 12,
// saying how many more there are); past 8 series colours and markers
// repeat, which the legend says too.
//
// How to call:
//   std::string svg = zol::report::RenderErrorRateSvg(summary);
//   zol::report::WriteSvgFile("out/BER1.svg", summary);  // atomic; throws
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>

#include "report/ErrorRateSummary.h"

namespace zol::report {

std::string RenderErrorRateSvg(const ErrorRateSummary& summary);

/// RenderErrorRateSvg written with WriteFileAtomically.
void WriteSvgFile(const std::string& path, const ErrorRateSummary& summary);

}  // namespace zol::report
