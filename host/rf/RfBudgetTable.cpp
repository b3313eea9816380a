//===- RfBudgetTable.cpp - The RF budget as a table and as CSV ------------===//
#include "rf/RfBudgetTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "report/AtomicFile.h"

namespace zol::rf {

namespace {

// Turns budget rows into text in two forms: an aligned table with rounded numbers, and CSV with 17
// significant digits, enough to read a double back unchanged. Both print magnitudes of voltage and
// current and get their dBm text from Dbm, which relies on PowerDbm. WriteBudgetCsv alone touches
// the disk; the other functions only build strings.
std::string Format(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string CsvField(const std::string& text) {
  // Plain names pass through untouched; otherwise the field is wrapped in quotes and inner quotes
  // are doubled, so a"b becomes "a""b".
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

/// The power in dBm: to 4 decimals for the table, exact for the CSV.
std::string Dbm(double watts, const char* format = "%.4f") {
  const double dbm = PowerDbm(watts);
  // Spelled out by hand because printf may print infinity as either "-inf" or "-infinity".
  return std::isinf(dbm) ? "-inf" : Format(format, dbm);
}

}  // namespace

double PowerDbm(double watts) {
  // The negated comparison also catches NaN, which fails every comparison, along with zero and
  // negative power.
  if (!(watts > 0.0)) return -std::numeric_limits<double>::infinity();
  // Relative to 1 mW: 0.001 W gives 0 dBm and 2 W gives about 33.01 dBm.
  return 10.0 * std::log10(watts / 1e-3);
}

std::string BudgetTable(const std::vector<RfBudgetRow>& rows) {
  const std::vector<std::string> head = {
      "NODE", "FREQUENCY (Hz)", "VOLTAGE (V)", "CURRENT (A)", "POWER (dBm)"};
  std::vector<std::vector<std::string>> cells;
  for (const RfBudgetRow& r : rows)
    cells.push_back({r.node, Format("%.6g", r.frequency),
                     Format("%.6g", std::abs(r.voltage)),
                     Format("%.6g", std::abs(r.current)), Dbm(r.power)});
  std::vector<size_t> width(head.size());
  for (size_t c = 0; c < head.size(); ++c) {
    // Starting from the heading keeps every cell, headings included, no longer than width[c]; the
    // unsigned subtraction that sizes the padding in line would otherwise wrap around.
    width[c] = head[c].size();
    for (const auto& row : cells) width[c] = std::max(width[c], row[c].size());
  }
  auto line = [&](const std::vector<std::string>& row) {
    std::string out;
    for (size_t c = 0; c < row.size(); ++c) {
      std::string cell = row[c];
      const std::string pad(width[c] - cell.size(), ' ');
      out += c == 0 ? cell + pad : pad + cell;  // numbers right-aligned
      out += c + 1 < row.size() ? "  " : "\n";
    }
    return out;
  };
  std::string out = line(head);
  for (const auto& row : cells) out += line(row);
  return out;
}

std::string BudgetCsv(const std::vector<RfBudgetRow>& rows) {
  std::string out = "node,frequency_hz,voltage_v,current_a,power_w,power_dbm\n";
  for (const RfBudgetRow& r : rows)
    out += CsvField(r.node) + "," + Format("%.17g", r.frequency) + "," +
           Format("%.17g", std::abs(r.voltage)) + "," +
           Format("%.17g", std::abs(r.current)) + "," +
           Format("%.17g", r.power) + "," + Dbm(r.power, "%.17g") + "\n";
  return out;
}

std::string WriteBudgetCsv(const std::string& dir,
                           const std::vector<RfBudgetRow>& rows) {
  // Without the "." an empty dir would yield "/rf-budget.csv", a file in the root directory.
  const std::string path =
      (dir.empty() ? std::string(".") : dir) + "/rf-budget.csv";
  report::WriteFileAtomically(path, BudgetCsv(rows));
  return path;
}

}  // namespace zol::rf
