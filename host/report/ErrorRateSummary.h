//===- ErrorRateSummary.h - Error-rate results of one meter -----*- C++ -*-===//
//
// The points one error-rate meter measured (one per sweep point) with their
// exact confidence intervals, and the CSV, JSON and text-table forms they
// are reported in.
//
// How to call:
//   zol::report::ErrorRateSummary summary;
//   summary.meterId = "BER1";
//   summary.kind = zol::report::MeterKind::kBit;
//   summary.sweptVariable = "r";
//   summary.seeds.push_back({"A1", {7}});
//   summary.AddPoint(1000, 100, 1000000, "enough errors");
//   summary.AddPoint(1000, 80, 1000000, "enough errors", {{"x", 2}});
//   std::cout << zol::report::FormatTextTable(summary);
//   zol::report::WriteCsvFile("out/BER1.csv", summary);    // atomic; throws
//   zol::report::WriteJsonFile("out/BER1.json", summary);  // atomic; throws
//
// CSV form: a header row
//   r,errors,samples,rate,upper_bound,ci_low,ci_high,stop_reason
// whose first column is named after the swept variable ("swept_value"
// when the meter sweeps none), then one row per point; with a reference
// curve a "theory" column comes before stop_reason, as in the table. Every
// field but stop_reason is a number or empty, in its shortest exact decimal
// form. A point without errors has no rate estimate: its rate is empty and
// upper_bound holds the upper bound of the rate (the same number as
// ci_high), ci_low is 0; a point with errors has an empty upper_bound. A
// point without samples has empty rate, upper_bound, ci_low and ci_high. A
// stored rate without counts has empty errors, samples, upper_bound, ci_low
// and ci_high.
// stop_reason is quoted when it holds a comma, a quote or a line break
// (RFC 4180).
//
// Outer sweeps: when the meter's own sweep runs inside other swept
// variables (OuterVariables() not empty), each of them gets one leading
// column, named after the variable, before the swept column:
//   x,y,r,errors,samples,rate,upper_bound,ci_low,ci_high,stop_reason
// holding the variable's value at the point (empty when the point lacks
// it). Without outer variables the columns are exactly those above.
//
// JSON form: {"meter", "diagram": {"file", "digest"} (when known), "kind"
// ("BER"/"SER"/"FER"), "rate_name", "swept_variable" (null when none),
// "confidence_level", "interval" ("Clopper-Pearson"), "seeds": [{"block",
// "seeds": [...]}], "points": [{"swept_value", "errors", "samples", "rate",
// "upper_bound", "ci_low", "ci_high", "stop_reason"}]}. As in the CSV, a
// point without errors has "rate": null and its upper bound in
// "upper_bound" (the same number as "ci_high"); a point with errors has
// "upper_bound": null; one without samples has null rate and bounds; a
// stored rate without counts has null errors, samples and bounds.
// With outer variables the document also holds "outer_variables" (their
// names, in order) after "swept_variable", and every point an "outer"
// object {name: value} first, holding the values the point has.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/ReferenceCurve.h"

namespace zol::report {

/// What a meter counts.
enum class MeterKind { kBit, kSymbol, kFrame };

/// "BER", "SER" or "FER".
const char* MeterKindCode(MeterKind kind);
/// "bit error rate", "symbol error rate" or "frame error rate".
const char* MeterKindRateName(MeterKind kind);
/// The kind a meter block type measures: BER and BER_EXT count bits (and
/// BER_FL publishes a stored curve of bit errors), SER and SER_EXT
/// symbols, FER_EXT frames; nothing for other types.
std::optional<MeterKind> MeterKindOfBlockType(std::string_view blockType);

/// The seeds one random source of the run used.
struct SeedUse {
  std::string blockId;
  std::vector<int64_t> seeds;
};

/// The values of the swept variables a meter's own sweep runs inside, in
/// sweep order: name, value.
using OuterValues = std::vector<std::pair<std::string, double>>;

/// One measured point: the swept value with the errors and samples (bits,
/// symbols or frames) counted there.
struct ErrorRatePoint {
  double sweptValue = 0.0;
  /// The outer swept variables at this point; empty without outer sweeps.
  OuterValues outer;
  uint64_t errors = 0;
  uint64_t samples = 0;
  /// errors / samples; 0 when there are no samples.
  double rate = 0.0;
  /// The interval at the summary's confidence level; [0, 1] when there are
  /// no samples.
  double ciLow = 0.0;
  double ciHigh = 1.0;
  /// No errors: only ciHigh is meaningful, as an upper bound of the rate.
  bool upperBound = false;
  /// Why counting ended at this point, as a short phrase ("enough errors",
  /// "trial limit", "stop time"); may be empty.
  std::string stopReason;
  /// False for a stored rate without its counts (a BER_FL curve of two
  /// columns): errors and samples are unknown, the rate has no interval.
  bool counted = true;

  bool HasSamples() const { return samples > 0; }
  /// A rate to show: counted samples, or a stored rate.
  bool HasRate() const { return counted ? samples > 0 : true; }
};

/// The stop reasons of a point whose counting the host ended before the
/// meter's own rule did: an interrupt, or the pass limit of the run.
inline constexpr const char kInterruptedReason[] = "interrupted";
inline constexpr const char kPassLimitReason[] = "pass limit";

/// Whether the point ended with kInterruptedReason or kPassLimitReason.
inline bool EndedEarly(const ErrorRatePoint& point) {
  return point.stopReason == kInterruptedReason ||
         point.stopReason == kPassLimitReason;
}

/// Builds a point with its rate and Clopper-Pearson interval at `level`.
/// Throws std::invalid_argument when errors > samples or the level is not
/// inside (0, 1).
ErrorRatePoint MakeErrorRatePoint(double sweptValue, uint64_t errors,
                                  uint64_t samples, std::string stopReason,
                                  double level = 0.95);

struct ErrorRateSummary {
  std::string meterId;
  MeterKind kind = MeterKind::kBit;
  /// The swept variable's name; empty when the meter sweeps none.
  std::string sweptVariable;
  /// Confidence level of every point's interval.
  double confidenceLevel = 0.95;
  /// A theoretical curve shown beside the points (a "theory" column in
  /// the table and the CSV, "reference" and per-point "theory" in the
  /// JSON, a line in the plot); null for none.
  const ReferenceCurve* reference = nullptr;
  std::vector<SeedUse> seeds;
  std::vector<ErrorRatePoint> points;
  /// The diagram file the run read and a digest of its bytes; in the JSON
  /// when set.
  std::string diagramFile, diagramDigest;

  /// Appends MakeErrorRatePoint(..., confidenceLevel) with `outer` as the
  /// point's outer swept values.
  void AddPoint(double sweptValue, uint64_t errors, uint64_t samples,
                std::string stopReason = {}, OuterValues outer = {});
  /// Appends a stored `rate` without counts (`counted` false).
  void AddRatePoint(double sweptValue, double rate, std::string stopReason = {},
                    OuterValues outer = {});
};

/// The names of the outer swept variables of all points, each once, in the
/// order they first appear.
std::vector<std::string> OuterVariables(const ErrorRateSummary& summary);

/// The value of outer variable `name` at `point`, if the point has it.
std::optional<double> OuterValue(const ErrorRatePoint& point,
                                 std::string_view name);

std::string FormatCsv(const ErrorRateSummary& summary);
std::string FormatJson(const ErrorRateSummary& summary);

/// A fixed-width table for a terminal: a title line naming the meter, the
/// rate, the outer variables ("for each x, y") and the interval, a header
/// line, one aligned line per point (outer values first) with
/// rates as "1.234e-04", a zero-error rate as "<3.689e-06" and "-" where a
/// point has no samples. Names are shown with control characters as '?'.
std::string FormatTextTable(const ErrorRateSummary& summary);

/// FormatCsv / FormatJson written with WriteFileAtomically.
void WriteCsvFile(const std::string& path, const ErrorRateSummary& summary);
void WriteJsonFile(const std::string& path, const ErrorRateSummary& summary);

}  // namespace zol::report
