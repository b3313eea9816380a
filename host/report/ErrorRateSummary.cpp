//===- ErrorRateSummary.cpp -----------------------------------------------===//
#include "report/ErrorRateSummary.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "report/AtomicFile.h"
#include "report/ConfidenceInterval.h"
#include "report/ReportText.h"

namespace zol::report {
namespace {

// Builds measured points with their intervals and renders a summary of them as CSV, JSON or a
// terminal table. AddPoint and AddRatePoint append the points; the formatters then read them,
// taking their outer columns from OuterVariables. All three formatters split points into the same
// cases (stored rate, no samples, no errors, plain estimate), so a change to one case has to be
// made in each. The confidence level is used when a point is added and printed again when the
// summary is formatted, so it must be set before the first AddPoint and left unchanged afterwards.
std::string CsvField(const std::string& text) {
  const std::string valid = ValidUtf8(text);
  if (valid.find_first_of(",\"\r\n") == std::string::npos) return valid;
  std::string quoted = "\"";
  for (char c : valid) {
    // A quote inside a quoted field is doubled: a"b comes out as "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The format must consume exactly one double. Text beyond 63 characters would be cut by snprintf,
// not overflow the buffer.
std::string Printf(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string Digits(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  return buffer;
}

/// Significant digits (6 or more) at which values that differ print
/// differently.
int DistinctDigits(const std::vector<double>& values) {
  // Tries ever more digits until no two different values share a text. 1000000 and 1000001 both
  // print as 1e+06 with 6 digits and separate at 7. 17 digits tell any two finite doubles apart,
  // so that count needs no trial.
  for (int digits = 6; digits < 17; ++digits) {
    std::map<std::string, double> seen;
    bool clash = false;
    for (double v : values) {
      auto [it, fresh] = seen.emplace(Digits(v, digits), v);
      // A repeated value finds its own entry and is no clash; without the comparison, an outer
      // value shared by many points would force 17 digits.
      if (!fresh && it->second != v) {
        clash = true;
        break;
      }
    }
    if (!clash) return digits;
  }
  return 17;
}

/// Columns a text takes in a terminal: its code points (wide characters
/// are not told apart).
size_t DisplayWidth(const std::string& text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter adds
  // one column, not two.
  size_t points = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++points;
  return points;
}

/// "95" for 0.95, "99.9" for 0.999.
std::string LevelPercent(double level) {
  // Ten digits hide the binary rounding error that the multiplication can leave.
  return Printf("%.10g", level * 100.0);
}

}  // namespace

const char* MeterKindCode(MeterKind kind) {
  switch (kind) {
    case MeterKind::kBit:
      return "BER";
    case MeterKind::kSymbol:
      return "SER";
    case MeterKind::kFrame:
      return "FER";
  }
  // Reached only by a value outside the enumerators.
  return "BER";
}

const char* MeterKindRateName(MeterKind kind) {
  switch (kind) {
    case MeterKind::kBit:
      return "bit error rate";
    case MeterKind::kSymbol:
      return "symbol error rate";
    case MeterKind::kFrame:
      return "frame error rate";
  }
  return "bit error rate";
}

std::optional<MeterKind> MeterKindOfBlockType(std::string_view blockType) {
  if (blockType == "BER" || blockType == "BER_EXT" || blockType == "BER_FL")
    return MeterKind::kBit;
  if (blockType == "SER" || blockType == "SER_EXT") return MeterKind::kSymbol;
  if (blockType == "FER_EXT") return MeterKind::kFrame;
  return std::nullopt;
}

ErrorRatePoint MakeErrorRatePoint(double sweptValue, uint64_t errors,
                                  uint64_t samples, std::string stopReason,
                                  double level) {
  // With no samples this also forces errors to be 0, so an empty point cannot carry a count.
  if (errors > samples)
    throw std::invalid_argument("a point cannot have more errors (" +
                                std::to_string(errors) + ") than samples (" +
                                std::to_string(samples) + ")");
  // Written as a negated range so that NaN is refused too. It runs even for a point without
  // samples, where ClopperPearson is not called.
  if (!(level > 0.0 && level < 1.0))
    throw std::invalid_argument("confidence level must lie inside (0, 1)");
  ErrorRatePoint point;
  point.sweptValue = sweptValue;
  point.errors = errors;
  point.samples = samples;
  point.stopReason = std::move(stopReason);
  // ClopperPearson throws on zero trials, so an empty point keeps its defaults: rate 0 and
  // interval [0, 1]. For 100 errors in 1000000 samples the rate is 1e-4 and the interval about
  // 8.14e-5 to 1.22e-4.
  if (samples > 0) {
    point.rate = static_cast<double>(errors) / static_cast<double>(samples);
    const RateInterval interval = ClopperPearson(errors, samples, level);
    point.ciLow = interval.low;
    point.ciHigh = interval.high;
    point.upperBound = interval.upperBoundOnly;
  }
  return point;
}

void ErrorRateSummary::AddPoint(double sweptValue, uint64_t errors,
                                uint64_t samples, std::string stopReason,
                                OuterValues outer) {
  // If the counts or the level are refused, the exception leaves before push_back and the list of
  // points is unchanged.
  points.push_back(MakeErrorRatePoint(sweptValue, errors, samples,
                                      std::move(stopReason), confidenceLevel));
  points.back().outer = std::move(outer);
}

void ErrorRateSummary::AddRatePoint(double sweptValue, double rate,
                                    std::string stopReason, OuterValues outer) {
  ErrorRatePoint point;
  point.sweptValue = sweptValue;
  point.rate = rate;
  point.ciLow = point.ciHigh = rate;
  // errors and samples stay 0 here, so HasSamples() is false for a stored rate. The formatters
  // therefore have to test `counted` first, or the rate would be shown as missing.
  point.counted = false;
  point.stopReason = std::move(stopReason);
  point.outer = std::move(outer);
  points.push_back(std::move(point));
}

std::vector<std::string> OuterVariables(const ErrorRateSummary& summary) {
  std::vector<std::string> names;
  // The linear search keeps first-seen order, which fixes the column order: points holding {x} and
  // then {y, x} give x, y.
  for (const ErrorRatePoint& point : summary.points)
    for (const auto& entry : point.outer)
      if (std::find(names.begin(), names.end(), entry.first) == names.end())
        names.push_back(entry.first);
  return names;
}

std::optional<double> OuterValue(const ErrorRatePoint& point,
                                 std::string_view name) {
  for (const auto& [entryName, value] : point.outer)
    if (entryName == name) return value;
  return std::nullopt;
}

std::string FormatCsv(const ErrorRateSummary& summary) {
  const std::vector<std::string> outer = OuterVariables(summary);
  std::string out;
  for (const std::string& name : outer) out += CsvField(name) + ',';
  out += (summary.sweptVariable.empty() ? std::string("swept_value")
                                        : CsvField(summary.sweptVariable)) +
         ",errors,samples,rate,upper_bound,ci_low,ci_high" +
         (summary.reference ? ",theory" : "") + ",stop_reason\n";
  for (const ErrorRatePoint& point : summary.points) {
    for (const std::string& name : outer) {
      const std::optional<double> value = OuterValue(point, name);
      // A missing value still writes its comma, which keeps the later fields under their headers.
      out += (value ? ShortestNumber(*value) : std::string()) + ',';
    }
    out += ShortestNumber(point.sweptValue) + ',';
    if (point.counted)
      out += std::to_string(point.errors) + ',' +
             std::to_string(point.samples) + ',';
    else
      out += ",,";
    // Each branch writes four fields (rate, upper_bound, ci_low, ci_high) with three commas and
    // none at the end, since the next field brings its own. No errors in 1000000 samples gives an
    // empty rate, then about 3.689e-06, 0 and 3.689e-06.
    if (!point.counted)
      out += ShortestNumber(point.rate) + ",,,";
    else if (!point.HasSamples())
      out += ",,,";
    else if (point.upperBound)
      out += ',' + ShortestNumber(point.ciHigh) + ",0," +
             ShortestNumber(point.ciHigh);
    else
      out += ShortestNumber(point.rate) + ",," + ShortestNumber(point.ciLow) +
             ',' + ShortestNumber(point.ciHigh);
    // The curve is not owned by the summary, so it must still exist whenever a formatter runs. It
    // is evaluated for points without samples as well.
    if (summary.reference)
      out += ',' + ShortestNumber(summary.reference->rate(point.sweptValue));
    out += ',' + CsvField(point.stopReason) + '\n';
  }
  return out;
}

std::string FormatJson(const ErrorRateSummary& summary) {
  using json = nlohmann::ordered_json;
  // ordered_json keeps keys in insertion order, so the order of the assignments below is the order
  // in the output.
  json seeds = json::array();
  for (const SeedUse& use : summary.seeds)
    seeds.push_back({{"block", use.blockId}, {"seeds", use.seeds}});
  const std::vector<std::string> outer = OuterVariables(summary);
  json points = json::array();
  for (const ErrorRatePoint& point : summary.points) {
    json entry = json::object();
    if (!outer.empty()) {
      // Starting from an explicit object makes a point without outer values show {} instead of
      // null.
      json values = json::object();
      for (const auto& [name, value] : point.outer) values[name] = value;
      entry["outer"] = std::move(values);
    }
    entry["swept_value"] = point.sweptValue;
    entry["errors"] = point.counted ? json(point.errors) : json(nullptr);
    entry["samples"] = point.counted ? json(point.samples) : json(nullptr);
    // A stored rate is an estimate without an interval; a point with samples but no errors has an
    // interval without an estimate. That is why the two flags are separate.
    const bool estimate = point.HasRate() && !point.upperBound;
    const bool interval = point.counted && point.HasSamples();
    entry["rate"] = estimate ? json(point.rate) : json(nullptr);
    entry["upper_bound"] =
        interval && point.upperBound ? json(point.ciHigh) : json(nullptr);
    entry["ci_low"] = interval ? json(point.ciLow) : json(nullptr);
    entry["ci_high"] = interval ? json(point.ciHigh) : json(nullptr);
    entry["stop_reason"] = point.stopReason;
    if (summary.reference)
      entry["theory"] = summary.reference->rate(point.sweptValue);
    points.push_back(std::move(entry));
  }
  json document = {
      {"meter", summary.meterId},
      {"diagram",
       {{"file", summary.diagramFile}, {"digest", summary.diagramDigest}}},
      {"kind", MeterKindCode(summary.kind)},
      {"rate_name", MeterKindRateName(summary.kind)},
      {"swept_variable", summary.sweptVariable.empty()
                             ? json(nullptr)
                             : json(summary.sweptVariable)},
      {"outer_variables", outer},
      {"confidence_level", summary.confidenceLevel},
      {"interval", "Clopper-Pearson"},
      {"seeds", std::move(seeds)},
      {"points", std::move(points)}};
  // The optional keys are listed in the literal and erased when empty, so that they keep their
  // place in the middle when present.
  if (outer.empty()) document.erase("outer_variables");
  if (summary.diagramFile.empty()) document.erase("diagram");
  if (summary.reference)
    document["reference"] = {{"name", summary.reference->name},
                             {"formula", summary.reference->formula}};
  // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw on
  // such an ID or stop reason.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string FormatTextTable(const ErrorRateSummary& summary) {
  const std::string swept = summary.sweptVariable.empty()
                                ? std::string("swept value")
                                : PrintableText(summary.sweptVariable);
  const std::vector<std::string> outer = OuterVariables(summary);
  std::vector<std::vector<std::string>> rows;
  // Row 0 is the header. It goes through the same width and padding steps as the points, so cells
  // must be added in the same order in both.
  rows.emplace_back();
  for (const std::string& name : outer)
    rows.back().push_back(PrintableText(name));
  rows.back().insert(rows.back().end(),
                     {swept, "errors", "samples", "rate", "ci_low", "ci_high"});
  if (summary.reference) rows.back().push_back("theory");
  rows.back().push_back("stop reason");
  // Swept and outer values with the digits that tell the points apart.
  std::vector<int> outerDigits;
  for (const std::string& name : outer) {
    std::vector<double> values;
    for (const ErrorRatePoint& point : summary.points)
      if (std::optional<double> value = OuterValue(point, name))
        values.push_back(*value);
    // Stays parallel to `outer`: entry i holds the digits for column i. Each column is judged
    // alone, so one finely stepped variable does not lengthen the others.
    outerDigits.push_back(DistinctDigits(values));
  }
  std::vector<double> sweptValues;
  for (const ErrorRatePoint& point : summary.points)
    sweptValues.push_back(point.sweptValue);
  const int sweptDigits = DistinctDigits(sweptValues);
  for (const ErrorRatePoint& point : summary.points) {
    std::vector<std::string> row;
    for (size_t i = 0; i < outer.size(); ++i) {
      const std::optional<double> value = OuterValue(point, outer[i]);
      row.push_back(value ? Digits(*value, outerDigits[i]) : "-");
    }
    row.push_back(Digits(point.sweptValue, sweptDigits));
    if (point.counted)
      row.insert(row.end(),
                 {std::to_string(point.errors), std::to_string(point.samples)});
    else
      row.insert(row.end(), {"-", "-"});
    // Each branch adds exactly three cells, because the width loop indexes every row up to the
    // same column.
    if (!point.counted)
      row.insert(row.end(), {Printf("%.3e", point.rate), "-", "-"});
    else if (!point.HasSamples())
      row.insert(row.end(), {"-", "-", "-"});
    else if (point.upperBound)
      row.insert(row.end(), {"<" + Printf("%.3e", point.ciHigh), "0",
                             Printf("%.3e", point.ciHigh)});
    else
      row.insert(row.end(),
                 {Printf("%.3e", point.rate), Printf("%.3e", point.ciLow),
                  Printf("%.3e", point.ciHigh)});
    if (summary.reference)
      row.push_back(Printf("%.3e", summary.reference->rate(point.sweptValue)));
    row.push_back(PrintableText(point.stopReason));
    rows.push_back(std::move(row));
  }
  // Outer values and numbers right-aligned; the stop reason runs on.
  const size_t aligned = outer.size() + 6 + (summary.reference ? 1 : 0);
  // `aligned` is also the index of the stop reason, the one cell after the padded ones. Two outer
  // variables and a reference give 2 + 6 + 1 = 9, so the reason is row[9].
  std::vector<size_t> width(aligned, 0);
  for (const auto& row : rows)
    for (size_t c = 0; c < aligned; ++c)
      width[c] = std::max(width[c], DisplayWidth(row[c]));

  std::string out =
      PrintableText(summary.meterId) + ": " + MeterKindRateName(summary.kind);
  if (!summary.sweptVariable.empty()) out += " against " + swept;
  // With outer variables x and y the title reads "BER1: bit error rate against r for each x, y",
  // followed by the interval note.
  for (size_t i = 0; i < outer.size(); ++i)
    out += (i ? ", " : " for each ") + PrintableText(outer[i]);
  // A stored curve of rates alone has no intervals.
  const bool counted =
      std::any_of(summary.points.begin(), summary.points.end(),
                  [](const ErrorRatePoint& p) { return p.counted; });
  out += counted ? ", " + LevelPercent(summary.confidenceLevel) +
                       "% Clopper-Pearson intervals\n"
                 : ", stored rates\n";
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < aligned; ++c) {
      // The width is the maximum over all rows, so the subtraction cannot wrap below zero. In a
      // column 7 wide, "100" gets 4 blanks, plus 2 as a gap unless it is the first column.
      line += std::string(width[c] - DisplayWidth(row[c]) + (c ? 2 : 0), ' ');
      line += row[c];
    }
    // An empty reason adds nothing, so the line has no trailing blanks.
    if (!row[aligned].empty()) line += "  " + row[aligned];
    out += line + '\n';
  }
  if (summary.reference)
    out += std::string("theory: ") + summary.reference->formula + '\n';
  if (!summary.seeds.empty()) {
    out += "seeds:";
    // Sources are separated by blanks and their seeds by commas, as in "seeds: A1=7 B1=1,2".
    for (const SeedUse& use : summary.seeds) {
      out += ' ' + PrintableText(use.blockId) + '=';
      for (size_t i = 0; i < use.seeds.size(); ++i)
        out += (i ? "," : "") + std::to_string(use.seeds[i]);
    }
    out += '\n';
  }
  return out;
}

void WriteCsvFile(const std::string& path, const ErrorRateSummary& summary) {
  // The text is complete before the write begins, so an exception while formatting leaves the file
  // at `path` untouched.
  WriteFileAtomically(path, FormatCsv(summary));
}

void WriteJsonFile(const std::string& path, const ErrorRateSummary& summary) {
  WriteFileAtomically(path, FormatJson(summary));
}

}  // namespace zol::report
